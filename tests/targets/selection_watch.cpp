// selection-watch: tells of every change of the CLIPBOARD's owner, without reading it.
//
//   selection-watch
//
// Prints "watching" once the server tells it of changes, then "owner <window>" each
// time a client takes the selection, the same client again too (a program that puts a
// new text there takes it anew). Runs until killed.
//
// A test that must know that a program has put a text on the clipboard cannot always
// read it to find out: under Wine a read opens the Windows clipboard for a moment, and
// a paste that comes then finds it held and does nothing.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "selection-watch: no display\n");
        return 2;
    }
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "selection-watch: no XFIXES extension\n");
        return 2;
    }
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), clipboard,
                               XFixesSetSelectionOwnerNotifyMask);
    XSync(display, False);
    std::puts("watching");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == eventBase + XFixesSelectionNotify) {
            const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
            std::printf("owner 0x%lx\n", static_cast<unsigned long>(notify.owner));
            std::fflush(stdout);
        }
    }
}
