// SPDX-License-Identifier: MIT
// Window managers that do at a bad moment what real ones do:
//   lose-first-map  loses the first request to map a window, as openbox does
//                   while it is still starting, and maps every later one. It
//                   names itself on the root window, as window managers do.
//   take-back       maps a window when asked, takes it back at once and maps
//                   it again 0.3 s later, as a window manager that starts just
//                   then does to frame it. It does not name itself, so SDL,
//                   seeing no window manager, gives the window the focus,
//                   which the server refuses while the window is taken back.
// Prints "ready" once every request to map a window comes to it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <thread>

namespace {

void nameItself(Display* display, Window root) {
    Window check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    Atom supporting = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    for (Window on : {root, check})
        XChangeProperty(display, on, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&check), 1);
}

void passOn(Display* display, const XConfigureRequestEvent& asked) {
    XWindowChanges changes{asked.x, asked.y, asked.width, asked.height, asked.border_width, asked.above, asked.detail};
    XConfigureWindow(display, asked.window, static_cast<unsigned>(asked.value_mask), &changes);
}

void takeBack(Display* display, Window window) {
    XMapWindow(display, window);
    XUnmapWindow(display, window);  // in the same flush: before the window's owner can answer the map
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // building the frame
    XMapWindow(display, window);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    const bool loseFirstMap = argc == 2 && std::strcmp(argv[1], "lose-first-map") == 0;
    const bool takesBack = argc == 2 && std::strcmp(argv[1], "take-back") == 0;
    if (!loseFirstMap && !takesBack) {
        std::fputs("usage: unruly_window_manager lose-first-map|take-back\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("unruly_window_manager: no display\n", stderr);
        return 1;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // a window may go before it is mapped again
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    if (loseFirstMap) nameItself(display, root);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);
    bool lostOne = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest && takesBack) {
            takeBack(display, event.xmaprequest.window);
        } else if (event.type == MapRequest) {
            if (lostOne) XMapWindow(display, event.xmaprequest.window);
            lostOne = true;
        } else if (event.type == ConfigureRequest) {
            passOn(display, event.xconfigurerequest);
        }
    }
}
