#include "platform/x11/x11_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <array>
#include <cstdlib>
#include <utility>

namespace tail {

namespace {

// Short taps fall between two polls, so presses are latched from XInput2 raw
// events, which arrive whatever window has the focus and whoever else grabs the
// keyboard. A key the program grabs itself (see take) comes as core key events
// instead while its grab is active: the server sends a grabbing client no raw
// events, not even the key's release.
struct KeyLatch {
    KeyCode code = 0;
    bool down = false;
    bool pressedSince = false;
    bool taken = false;
};

// Set by onGrabError while take() waits for the server's answer to its grabs.
bool grabRefused = false;

int onGrabError(Display*, XErrorEvent* error) {
    if (error->request_code == X_GrabKey && error->error_code == BadAccess)
        grabRefused = true;
    return 0;
}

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
    std::function<void()> pressed;

    KeyLatch* find(int keycode) {
        for (auto& k : keys)
            if (k.code == keycode)
                return &k;
        return nullptr;
    }

    void onKey(int keycode, bool press) {
        KeyLatch* key = find(keycode);
        if (!key)
            return;
        key->down = press;
        if (!press)
            return;
        key->pressedSince = true;
        if (pressed)
            pressed();
    }

    void onRawEvent(XGenericEventCookie& cookie) {
        const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
        if (cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawKeyRelease)
            onKey(raw->detail, cookie.evtype == XI_RawKeyPress);
    }

    // The modifier sets a grab of a plain key is made for: none, CapsLock, NumLock
    // and both, as the server matches a grab's modifiers exactly.
    std::array<unsigned, 4> plainModifiers() const {
        unsigned numLock = Mod2Mask; // where it usually is, if the map does not say
        if (XModifierKeymap* map = XGetModifierMapping(display)) {
            const KeyCode code = XKeysymToKeycode(display, XK_Num_Lock);
            for (int mod = 0; code != 0 && mod < 8; ++mod)
                for (int i = 0; i < map->max_keypermod; ++i)
                    if (map->modifiermap[mod * map->max_keypermod + i] == code)
                        numLock = 1u << mod;
            XFreeModifiermap(map);
        }
        return {0, LockMask, numLock, LockMask | numLock};
    }

    bool anyTaken() const {
        for (const auto& k : keys)
            if (k.taken)
                return true;
        return false;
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
        if (event.type == KeyPress || event.type == KeyRelease) {
            // Only a grab of the program's brings core key events here.
            d_->onKey(static_cast<int>(event.xkey.keycode), event.type == KeyPress);
            continue;
        }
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

void X11Keyboard::onKeyDown(std::function<void()> pressed) {
    d_->pressed = std::move(pressed);
}

void X11Keyboard::send(Chord chord) {
    if (!ok())
        return;
    Display* dpy = d_->display;
    const KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L);
    const KeyCode key = XKeysymToKeycode(dpy, chord == Chord::CtrlV ? XK_v : XK_Return);
    if (ctrl == 0 || key == 0)
        return;
    // While a taken key is held its grab is active, and the chord would come to
    // this program instead of the focused window: let the grab go first. The key's
    // next press grabs it again.
    if (d_->anyTaken())
        XUngrabKeyboard(dpy, CurrentTime);
    XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
    XFlush(dpy); // a write that would block reads what has arrived meanwhile
    drain();
}

bool X11Keyboard::take(HotKey hotKey, bool take) {
    if (!ok())
        return false;
    KeyLatch* key = nullptr;
    for (std::size_t i = 0; i < kHotKeySyms.size(); ++i)
        if (kHotKeySyms[i].first == hotKey)
            key = &d_->keys[i];
    if (!key || key->code == 0)
        return false;
    if (key->taken == take)
        return true;
    Display* dpy = d_->display;
    const ::Window root = DefaultRootWindow(dpy);
    const auto modifiers = d_->plainModifiers();
    auto ungrab = [&] {
        for (unsigned mods : modifiers)
            XUngrabKey(dpy, key->code, mods, root);
        // A grab the key's press made active lasts until its release otherwise.
        XUngrabKeyboard(dpy, CurrentTime);
    };
    if (!take) {
        ungrab();
        XFlush(dpy);
        key->taken = false;
        return true;
    }
    // Another client's grab is refused with BadAccess, which arrives later: wait for
    // the server's answer, with a handler that notes it (Xlib's own would end the
    // program, Qt's ignores it).
    XSync(dpy, False);
    grabRefused = false;
    const XErrorHandler previous = XSetErrorHandler(onGrabError);
    for (unsigned mods : modifiers)
        XGrabKey(dpy, key->code, mods, root, False, GrabModeAsync, GrabModeAsync);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    if (grabRefused)
        ungrab(); // the modifier sets that were granted
    key->taken = !grabRefused;
    drain(); // the round trips read events off the socket into Xlib's queue
    return key->taken;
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
