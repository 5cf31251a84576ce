// SPDX-License-Identifier: MIT
// Window managers that do at a bad moment what real ones do:
//   lose-first-map  loses the first request to map a window, as openbox does
//                   while it is still starting, and maps every later one;
//                   it names itself on the root window first, as window
//                   managers do.
//   take-back       manages nothing, but takes each window back the moment
//                   it is first mapped and maps it again 0.3 s later, as a
//                   window manager that starts just then does to frame it; a
//                   window given the focus in between cannot take it.
// Prints "ready" once it watches the screen.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>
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

}  // namespace

int main(int argc, char** argv) {
    const bool loseFirstMap = argc == 2 && std::strcmp(argv[1], "lose-first-map") == 0;
    const bool takeBack = argc == 2 && std::strcmp(argv[1], "take-back") == 0;
    if (!loseFirstMap && !takeBack) {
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
    XSelectInput(display, root, SubstructureNotifyMask | (loseFirstMap ? SubstructureRedirectMask : 0));
    if (loseFirstMap) nameItself(display, root);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);
    bool lostOne = false;
    std::set<Window> takenBack;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
            if (lostOne) XMapWindow(display, event.xmaprequest.window);
            lostOne = true;
        } else if (event.type == ConfigureRequest) {
            passOn(display, event.xconfigurerequest);
        } else if (event.type == MapNotify && takeBack && !event.xmap.override_redirect &&
                   takenBack.insert(event.xmap.window).second) {
            XUnmapWindow(display, event.xmap.window);
            XFlush(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // building the frame
            XMapWindow(display, event.xmap.window);
            XFlush(display);
        }
    }
}
