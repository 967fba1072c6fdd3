// clipboard-holder: an X client that takes the CLIPBOARD and then never answers a
// request for it, as a hung program that still owns the clipboard does.
//
//   clipboard-holder
//
// Prints "holding" once it owns the selection; every SelectionRequest it gets is
// reported on stdout ("request <target>") and left unanswered. Runs until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "clipboard-holder: cannot open the display\n");
        return 2;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    // A real timestamp: a PropertyNotify on our own window gives the server's time.
    XSelectInput(display, window, PropertyChangeMask);
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("clipboard-holder"), 16);
    XEvent event;
    do
        XNextEvent(display, &event);
    while (event.type != PropertyNotify);
    XSetSelectionOwner(display, clipboard, window, event.xproperty.time);
    if (XGetSelectionOwner(display, clipboard) != window) {
        std::fprintf(stderr, "clipboard-holder: cannot take the clipboard\n");
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    for (;;) {
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            char* name = XGetAtomName(display, event.xselectionrequest.target);
            std::printf("request %s\n", name ? name : "?");
            std::fflush(stdout);
            XFree(name);
        }
    }
}
