#include "platform/x11/x11_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <array>
#include <cstdlib>

namespace tail {

namespace {

// Short taps fall between two polls, so presses are latched from XInput2 raw
// events, which arrive whatever window has the focus and whoever grabs the
// keyboard. Nothing is grabbed: the focused application still gets the key.
struct KeyLatch {
    KeyCode code = 0;
    bool down = false;
    bool pressedSince = false;
};

void (*displayLostHandler)() = nullptr;

int onIoError(Display*) {
    if (displayLostHandler)
        displayLostHandler();
    std::_Exit(1); // Xlib would exit() if this returned
}

constexpr std::array<std::pair<HotKey, KeySym>, 3> kHotKeySyms{{
    {HotKey::F8, XK_F8},
    {HotKey::F9, XK_F9},
    {HotKey::F10, XK_F10},
}};

} // namespace

struct X11Keyboard::Impl {
    Display* display = nullptr;
    int xiOpcode = 0;
    std::array<KeyLatch, 3> keys{};
    std::string error;

    KeyLatch* find(int keycode) {
        for (auto& k : keys)
            if (k.code == keycode)
                return &k;
        return nullptr;
    }

    void onRawEvent(XGenericEventCookie& cookie) {
        const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
        KeyLatch* key = find(raw->detail);
        if (!key)
            return;
        if (cookie.evtype == XI_RawKeyPress) {
            key->down = true;
            key->pressedSince = true;
        } else if (cookie.evtype == XI_RawKeyRelease) {
            key->down = false;
        }
    }
};

X11Keyboard::X11Keyboard() : d_(std::make_unique<Impl>()) {
    d_->display = XOpenDisplay(nullptr);
    if (!d_->display) {
        d_->error = "无法连接到 X 显示服务器。";
        return;
    }
    int event = 0, err = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(d_->display, "XInputExtension", &d_->xiOpcode, &event, &err) ||
        XIQueryVersion(d_->display, &major, &minor) != Success) {
        d_->error = "X 服务器不支持 XInput 2.2，无法监视 F8、F9、F10。";
        return;
    }
    int xtestEvent = 0, xtestError = 0, xtestMajor = 0, xtestMinor = 0;
    if (!XTestQueryExtension(d_->display, &xtestEvent, &xtestError, &xtestMajor, &xtestMinor)) {
        d_->error = "X 服务器不支持 XTest，无法发送粘贴按键。";
        return;
    }
    for (std::size_t i = 0; i < kHotKeySyms.size(); ++i)
        d_->keys[i].code = XKeysymToKeycode(d_->display, kHotKeySyms[i].second);

    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawKeyPress);
    XISetMask(mask, XI_RawKeyRelease);
    // Master devices only: all devices would deliver every key twice.
    XIEventMask eventMask{XIAllMasterDevices, sizeof mask, mask};
    XISelectEvents(d_->display, DefaultRootWindow(d_->display), &eventMask, 1);
    XFlush(d_->display);
}

X11Keyboard::~X11Keyboard() {
    if (d_->display)
        XCloseDisplay(d_->display);
}

bool X11Keyboard::ok() const {
    return d_->display && d_->error.empty();
}

const std::string& X11Keyboard::error() const {
    return d_->error;
}

int X11Keyboard::fd() const {
    return d_->display ? ConnectionNumber(d_->display) : -1;
}

void X11Keyboard::drain() {
    if (!ok())
        return;
    // Xlib may have read events into its queue during a round trip, so the
    // queue is emptied here and not only when the socket turns readable.
    while (XPending(d_->display) > 0) {
        XEvent event;
        XNextEvent(d_->display, &event);
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != d_->xiOpcode)
            continue;
        if (XGetEventData(d_->display, &cookie)) {
            d_->onRawEvent(cookie);
            XFreeEventData(d_->display, &cookie);
        }
    }
}

std::uint16_t X11Keyboard::keyState(HotKey key) {
    // No drain here: the notifier drains whenever the socket turns readable, and
    // send() and focusWindow() drain after their own requests, the only moments
    // Xlib reads events off the socket into its queue. An idle tick then costs no
    // system call (it made six reads of an empty socket, twice a second).
    for (std::size_t i = 0; i < kHotKeySyms.size(); ++i) {
        if (kHotKeySyms[i].first != key)
            continue;
        KeyLatch& k = d_->keys[i];
        std::uint16_t word = k.down ? 0x8000 : 0;
        if (k.pressedSince)
            word |= 0x0001;
        k.pressedSince = false;
        return word;
    }
    return 0;
}

void X11Keyboard::send(Chord chord) {
    if (!ok())
        return;
    Display* dpy = d_->display;
    const KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L);
    const KeyCode key = XKeysymToKeycode(dpy, chord == Chord::CtrlV ? XK_v : XK_Return);
    if (ctrl == 0 || key == 0)
        return;
    XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
    XFlush(dpy); // a write that would block reads what has arrived meanwhile
    drain();
}

std::uint32_t X11Keyboard::focusWindow() {
    if (!ok())
        return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d_->display, &focus, &revert);
    drain(); // events that came before the reply are queued now, the socket read
    if (focus == PointerRoot || focus == None)
        return 0;
    return static_cast<std::uint32_t>(focus);
}

unsigned long X11Keyboard::requestsSent() const {
    return d_->display ? NextRequest(d_->display) - 1 : 0;
}

void X11Keyboard::onDisplayLost(void (*handler)()) {
    displayLostHandler = handler;
    XSetIOErrorHandler(onIoError);
}

} // namespace tail
