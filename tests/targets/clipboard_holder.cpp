// clipboard-holder: an X client that takes the CLIPBOARD and then either never
// answers a request for it, as a hung program that still owns the clipboard does,
// or serves a file's bytes as one target, large ones in pieces (INCR).
//
//   clipboard-holder                                      never answers
//   clipboard-holder --serve FILE TARGET PIECE_BYTES      serves FILE as TARGET
//
// Prints "holding" once it owns the selection and "request <target>" for every
// SelectionRequest. Serving, it answers TARGETS with TARGETS and TARGET, TARGET
// with the file (in pieces of PIECE_BYTES when larger), refuses other targets,
// and prints "served <target>" once an answer is complete. Runs until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Piecewise {
    Window requestor = None;
    Atom property = None;
    Atom target = None;
    std::size_t sent = 0;
};

void say(Display* display, const char* what, Atom target) {
    char* name = XGetAtomName(display, target);
    std::printf("%s %s\n", what, name ? name : "?");
    std::fflush(stdout);
    XFree(name);
}

void put(Display* display, Window window, Atom property, Atom type, int format, const void* data,
         std::size_t items) {
    XChangeProperty(display, window, property, type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), static_cast<int>(items));
}

} // namespace

int main(int argc, char** argv) {
    const bool serving = argc == 5 && std::strcmp(argv[1], "--serve") == 0;
    if (argc != 1 && !serving) {
        std::fprintf(stderr, "usage: clipboard-holder [--serve FILE TARGET PIECE_BYTES]\n");
        return 2;
    }
    std::string data;
    std::size_t piece = 0;
    if (serving) {
        std::ifstream in(argv[2], std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), {});
        piece = std::strtoul(argv[4], nullptr, 10);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "clipboard-holder: cannot open the display\n");
        return 2;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    const Atom served = serving ? XInternAtom(display, argv[3], False) : None;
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
    Piecewise transfer;
    for (;;) {
        XNextEvent(display, &event);
        if (event.type == PropertyNotify && event.xproperty.window == transfer.requestor &&
            event.xproperty.atom == transfer.property && event.xproperty.state == PropertyDelete) {
            // The requestor took the last piece: the next one, or an empty one to end.
            const std::size_t n = std::min(piece, data.size() - transfer.sent);
            put(display, transfer.requestor, transfer.property, transfer.target, 8,
                data.data() + transfer.sent, n);
            transfer.sent += n;
            if (n == 0) {
                XSelectInput(display, transfer.requestor, NoEventMask);
                say(display, "served", transfer.target);
                transfer = {};
            }
            XFlush(display);
            continue;
        }
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        say(display, "request", request.target);
        if (!serving)
            continue; // hung: never answers
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = request.property;
        bool done = true;
        if (request.target == targets) {
            const Atom offered[] = {targets, served};
            put(display, request.requestor, request.property, XA_ATOM, 32, offered, 2);
        } else if (request.target == served && data.size() > piece && transfer.requestor == None) {
            // In pieces: announce the size, then a piece after each deletion.
            const long size = static_cast<long>(data.size());
            XSelectInput(display, request.requestor, PropertyChangeMask);
            put(display, request.requestor, request.property, incr, 32, &size, 1);
            transfer = {request.requestor, request.property, served, 0};
            done = false;
        } else if (request.target == served) {
            put(display, request.requestor, request.property, served, 8, data.data(), data.size());
        } else {
            reply.property = None;
        }
        XSendEvent(display, request.requestor, False, NoEventMask,
                   reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
        if (done && reply.property != None)
            say(display, "served", request.target);
    }
}
