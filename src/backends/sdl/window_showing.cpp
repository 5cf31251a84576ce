// SPDX-License-Identifier: MIT
#include "backends/sdl/window_showing.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/translate.h"

namespace tumbrill {
namespace {

// The few calls of Xlib that end SDL's wait. SDL opens libX11 itself and
// makes Xlib safe for threads, so the game links nothing of X and takes the
// calls from there.
struct Xlib {
    decltype(&XOpenDisplay) openDisplay;
    decltype(&XDisplayString) displayString;
    decltype(&XSendEvent) sendEvent;
    decltype(&XCloseDisplay) closeDisplay;

    // Sends `window` the MapNotify SDL waits for, from a connection of its own.
    bool endWait(const std::string& display, Window window) const {
        Display* own = openDisplay(display.c_str());
        if (!own) return false;
        XEvent event{};
        event.xmap.type = MapNotify;
        event.xmap.event = window;
        event.xmap.window = window;
        sendEvent(own, window, False, StructureNotifyMask, &event);
        closeDisplay(own);  // sends it and waits for the server to take it
        return true;
    }
};

std::optional<Xlib> xlib() {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return std::nullopt;
    Xlib calls{reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(x11, "XOpenDisplay")),
               reinterpret_cast<decltype(&XDisplayString)>(dlsym(x11, "XDisplayString")),
               reinterpret_cast<decltype(&XSendEvent)>(dlsym(x11, "XSendEvent")),
               reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(x11, "XCloseDisplay"))};
    if (!calls.openDisplay || !calls.displayString || !calls.sendEvent || !calls.closeDisplay) return std::nullopt;
    return calls;
}

// One request to show the window; false when it was answered within
// SHOW_WAIT, true when the wait was ended instead.
bool showOnce(SDL_Window* window, const Xlib& x, const std::string& display, Window xWindow) {
    std::mutex mutex;
    std::condition_variable told;
    bool answered = false, ended = false;
    std::thread watch([&] {
        std::unique_lock lock(mutex);
        if (told.wait_for(lock, SHOW_WAIT, [&] { return answered; })) return;
        ended = x.endWait(display, xWindow);
    });
    SDL_ShowWindow(window);
    {
        std::lock_guard lock(mutex);
        answered = true;
    }
    told.notify_one();
    watch.join();
    return ended;
}

}  // namespace

void showWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    std::optional<Xlib> x;
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) x = xlib();
    if (!x) {
        SDL_ShowWindow(window);
        return;
    }
    const std::string display = x->displayString(info.info.x11.display);
    for (int request = 1; showOnce(window, *x, display, info.info.x11.window); ++request) {
        if (request == SHOW_REQUESTS) {
            std::fprintf(stderr, "tumbrill: %s\n",
                         fill("the window manager has not shown the window in {1} s; the game goes on",
                              {std::to_string(SHOW_WAIT.count() * SHOW_REQUESTS / 1000)})
                             .c_str());
            return;
        }
        SDL_HideWindow(window);  // SDL counts it shown: asked again, it asks X again
    }
}

}  // namespace tumbrill
