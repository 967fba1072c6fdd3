// key-grabber: an X client that grabs a key on the root window, plain and with
// CapsLock or NumLock on, as a program that binds it globally does.
//
//   key-grabber KEYSYM        e.g. key-grabber F10
//
// Prints "holding" once the server has granted the grabs (or "refused" and ends
// with code 1) and "<KEYSYM> pressed" for every press it receives. Runs until killed.
#include <X11/Xlib.h>
#include <cstdio>
#include <initializer_list>

namespace {

bool refused = false;

int onError(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess)
        refused = true;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: key-grabber KEYSYM\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "key-grabber: no display\n");
        return 2;
    }
    const KeySym sym = XStringToKeysym(argv[1]);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) {
        std::fprintf(stderr, "key-grabber: no key %s\n", argv[1]);
        return 2;
    }
    XSetErrorHandler(onError);
    const Window root = DefaultRootWindow(display);
    for (unsigned mods :
         {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(display, code, mods, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    std::puts(refused ? "refused" : "holding");
    std::fflush(stdout);
    if (refused)
        return 1;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress) {
            std::printf("%s pressed\n", argv[1]);
            std::fflush(stdout);
        }
    }
}
