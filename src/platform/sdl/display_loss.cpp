// SPDX-License-Identifier: MIT
#include "platform/sdl/display_loss.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>

namespace tumbrill {
namespace {

// Xlib's own types, as far as the handler needs them: SDL opens libX11
// itself, so the game links nothing of X and takes the call from there.
struct XDisplay;
using IoErrorHandler = int (*)(XDisplay*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

std::function<void()> saveOnLoss;

extern "C" int onDisplayLost(XDisplay*) {
    try {
        if (saveOnLoss) saveOnLoss();
    } catch (const std::exception& failed) {  // the program ends all the same
        std::fprintf(stderr, "tumbrill: %s\n", failed.what());
    }
    std::fputs("tumbrill: the display went away (the X server closed the connection); the game ends\n", stderr);
    std::fflush(nullptr);
    _exit(1);
}

SetIoErrorHandler xSetIoErrorHandler() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return nullptr;
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return x11 ? reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler")) : nullptr;
}

}  // namespace

DisplayLossWatch::DisplayLossWatch(std::function<void()> save) {
    saveOnLoss = std::move(save);
    if (SetIoErrorHandler set = xSetIoErrorHandler()) previous_ = reinterpret_cast<void*>(set(onDisplayLost));
}

DisplayLossWatch::~DisplayLossWatch() {
    if (SetIoErrorHandler set = xSetIoErrorHandler(); set && previous_)
        set(reinterpret_cast<IoErrorHandler>(previous_));
    saveOnLoss = nullptr;
}

}  // namespace tumbrill
