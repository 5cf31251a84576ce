// SPDX-License-Identifier: MIT
#include "backends/sdl/display_loss.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/translate.h"

namespace tumbrill {
namespace {

// SDL opens libX11 itself, so the game links nothing of X and takes the
// calls from there.
using SetIoErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
using SetErrorHandler = XErrorHandler (*)(XErrorHandler);

std::function<void()> saveOnLoss;
int refusalsTold = 0;
constexpr int REFUSALS_TOLD = 10;  // then the rest pass without a word

extern "C" int onDisplayLost(Display*) {
    try {
        if (saveOnLoss) saveOnLoss();
    } catch (const std::exception& failed) {  // the program ends all the same
        std::fprintf(stderr, "tumbrill: %s\n", failed.what());
    }
    std::fprintf(stderr, "tumbrill: %s\n",
                 _("the display went away (the X server closed the connection); the game ends"));
    std::fflush(nullptr);
    _exit(1);
}

// A request the server refused: one of SDL's calls that came at a bad
// moment, such as giving the focus to a window the window manager has just
// taken back to frame it. The connection is sound and the game goes on.
extern "C" int onRequestRefused(Display*, XErrorEvent* error) {
    if (refusalsTold++ < REFUSALS_TOLD)
        std::fprintf(stderr, "tumbrill: %s\n",
                     fill("the X server refused a request (error {1}, request {2}.{3}); the game goes on",
                          {std::to_string(error->error_code), std::to_string(error->request_code),
                           std::to_string(error->minor_code)})
                         .c_str());
    return 0;
}

struct Handlers {
    SetIoErrorHandler display = nullptr;
    SetErrorHandler requests = nullptr;
};

// Xlib's setters of its handlers, where SDL's video driver is X11's.
Handlers xlibHandlers() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return {};
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return {};
    return {reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler")),
            reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))};
}

}  // namespace

DisplayLossWatch::DisplayLossWatch(std::function<void()> save) {
    saveOnLoss = std::move(save);
    Handlers set = xlibHandlers();
    if (set.display) previousDisplay_ = reinterpret_cast<void*>(set.display(onDisplayLost));
    if (set.requests) previousRequests_ = reinterpret_cast<void*>(set.requests(onRequestRefused));
}

DisplayLossWatch::~DisplayLossWatch() {
    Handlers set = xlibHandlers();
    if (set.display && previousDisplay_) set.display(reinterpret_cast<XIOErrorHandler>(previousDisplay_));
    if (set.requests && previousRequests_) set.requests(reinterpret_cast<XErrorHandler>(previousRequests_));
    saveOnLoss = nullptr;
}

}  // namespace tumbrill
