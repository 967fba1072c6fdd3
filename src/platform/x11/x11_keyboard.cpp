#include "platform/x11/x11_keyboard.h"

#include "platform/x11/linux_clock.h"
#include "platform/x11/x11_modifier_map.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <array>
#include <bitset>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

namespace tail {

namespace {

// Short taps fall between two reads, so presses are latched from XInput2 raw
// events, which arrive whatever window has the focus and whoever else grabs the
// keyboard. A key the program grabs itself (see take) comes as core key events
// instead while its grab is active: the server sends a grabbing client no raw
// events, not even the key's release.
struct KeyLatch {
    HotKey hotKey;
    KeyCode code = 0;
    bool down = false;
    bool pressedSince = false;
    bool taken = false;
    Time releasedAt = 0;
    Time lastAt = 0; // its last press or release
    // What take() grabbed, given back exactly so even after the map changed.
    KeyCode grabbedCode = 0;
    std::vector<unsigned> grabbedModifiers;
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

// Longer than a held key takes to repeat.
constexpr Time kRepeatGapMs = 1500;

} // namespace

struct X11Keyboard::Impl {
    Display* display = nullptr;
    ::Window root = 0;
    int xiOpcode = 0;
    std::array<KeyLatch, 3> keys{};
    std::string error;
    std::function<void(const HotKeyPress&)> pressed;
    std::vector<HotKeyPress> heard; // read by the current drain, told once it is done
    X11ModifierMap modifiers;
    std::bitset<256> chordKeysDown;
    std::array<Time, 256> chordKeyDownAt{};
    // The window manager's word on the focused top-level window, followed in the
    // order of events, so that a press read late still names the window it was made in.
    Atom activeAtom = 0;
    bool managed = false; // a window manager keeps _NET_ACTIVE_WINDOW
    ::Window active = 0;
    // The server's clock against CLOCK_MONOTONIC (milliseconds, modulo 2^32), and the
    // time asleep when the events were read last.
    std::uint32_t serverOffset = 0;
    long long asleepAtLastRead = asleepMs();

    KeyLatch* find(int keycode) {
        for (auto& k : keys)
            if (k.code == keycode)
                return &k;
        return nullptr;
    }

    long long ageOf(Time time) const {
        const auto serverNow = static_cast<std::uint32_t>(monotonicMs()) + serverOffset;
        const auto age = static_cast<std::int32_t>(serverNow - static_cast<std::uint32_t>(time));
        return age > 0 ? age : 0;
    }

    void onKey(int keycode, bool press, Time time) {
        if (keycode >= 0 && keycode < 256 && modifiers.chordKeys.test(std::size_t(keycode))) {
            chordKeysDown.set(std::size_t(keycode), press);
            chordKeyDownAt[std::size_t(keycode)] = time;
        }
        KeyLatch* key = find(keycode);
        if (!key)
            return;
        const Time lastAt = std::exchange(key->lastAt, time);
        if (!press) {
            key->down = false;
            key->releasedAt = time;
            return;
        }
        // A key held repeats: presses while down, or (core events without detectable
        // repeat) a release and a press at the same moment. A key not heard of for
        // longer than a repeat takes was let go unseen (on another virtual terminal).
        const bool repeat =
            (key->down && time - lastAt <= kRepeatGapMs) || (time != 0 && time == key->releasedAt);
        key->down = true;
        if (repeat)
            return;
        key->pressedSince = true;
        heard.push_back({key->hotKey, ageOf(time), managed ? active : 0, chordKeyHeld(time)});
    }

    // A modifier's release may never come (made on another virtual terminal): a
    // modifier counts while the server still has it down, or when it went down a
    // moment before the key, a chord let go by the time its events are read.
    bool chordKeyHeld(Time at) {
        if (chordKeysDown.none())
            return false;
        char state[32] = {};
        XQueryKeymap(display, state);
        for (std::size_t code = 0; code < 256; ++code)
            if (chordKeysDown.test(code) && !(state[code / 8] >> (code % 8) & 1) &&
                at - chordKeyDownAt[code] > kRepeatGapMs)
                chordKeysDown.reset(code);
        return chordKeysDown.any();
    }

    void onRawEvent(XGenericEventCookie& cookie) {
        const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
        if (cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawKeyRelease)
            onKey(raw->detail, cookie.evtype == XI_RawKeyPress, raw->time);
    }

    ::Window readActive() {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ::Window window = 0;
        if (XGetWindowProperty(display, root, activeAtom, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success) {
            managed = type == XA_WINDOW;
            if (type == XA_WINDOW && format == 32 && count == 1)
                window = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
            if (data)
                XFree(data);
        }
        return window;
    }

    ::Window inputFocus() {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus == PointerRoot ? 0 : focus;
    }

    // Sets the offset from the time of a property change the server stamps.
    void readServerClock() {
        const ::Window probe = XCreateWindow(display, root, -1, -1, 1, 1, 0, CopyFromParent,
                                             InputOnly, CopyFromParent, 0, nullptr);
        XSelectInput(display, probe, PropertyChangeMask);
        const long long before = monotonicMs();
        XChangeProperty(display, probe, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XSync(display, False);
        const long long after = monotonicMs();
        XEvent event;
        if (XCheckTypedWindowEvent(display, probe, PropertyNotify, &event))
            serverOffset = static_cast<std::uint32_t>(event.xproperty.time) -
                           static_cast<std::uint32_t>((before + after) / 2);
        XDestroyWindow(display, probe);
    }

    void readKeyMap() {
        for (std::size_t i = 0; i < kHotKeySyms.size(); ++i) {
            keys[i].hotKey = kHotKeySyms[i].first;
            keys[i].code = XKeysymToKeycode(display, kHotKeySyms[i].second);
        }
        modifiers = X11ModifierMap::read(display);
        chordKeysDown.reset();
        char state[32] = {};
        XQueryKeymap(display, state);
        for (std::size_t code = 0; code < 256; ++code)
            if (modifiers.chordKeys.test(code) && (state[code / 8] >> (code % 8) & 1))
                chordKeysDown.set(code);
    }

    void ungrab(KeyLatch& key) {
        for (unsigned mods : key.grabbedModifiers)
            XUngrabKey(display, key.grabbedCode, mods, root);
        key.grabbedModifiers.clear();
        // A grab the key's press made active lasts until its release otherwise.
        XUngrabKeyboard(display, CurrentTime);
    }

    // Grabs the plain key under every combination of the lock modifiers. Another
    // client's grab is refused with BadAccess, which arrives later: wait for the
    // server's answer, with a handler that notes it (Xlib's own would end the
    // program, Qt's ignores it).
    bool grab(KeyLatch& key) {
        if (key.code == 0)
            return false;
        XSync(display, False);
        grabRefused = false;
        const XErrorHandler previous = XSetErrorHandler(onGrabError);
        key.grabbedCode = key.code;
        key.grabbedModifiers = modifiers.lockCombinations;
        for (unsigned mods : key.grabbedModifiers)
            XGrabKey(display, key.code, mods, root, False, GrabModeAsync, GrabModeAsync);
        XSync(display, False);
        XSetErrorHandler(previous);
        if (grabRefused)
            ungrab(key); // the combinations that were granted
        return !grabRefused;
    }

    void mapChanged(XMappingEvent& event) {
        XRefreshKeyboardMapping(&event);
        if (event.request == MappingPointer)
            return;
        readKeyMap();
        // The lock modifiers may have moved, or the key itself: taken anew.
        for (auto& key : keys)
            if (key.taken) {
                ungrab(key);
                key.taken = grab(key);
            }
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
    Display* dpy = d_->display;
    d_->root = DefaultRootWindow(dpy);
    d_->readKeyMap();
    // A held key taken by the program repeats as presses alone, not as releases and
    // presses that would read as new presses.
    XkbSetDetectableAutoRepeat(dpy, True, nullptr);
    d_->readServerClock();
    d_->activeAtom = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    XSelectInput(dpy, d_->root, PropertyChangeMask);
    d_->active = d_->readActive();

    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawKeyPress);
    XISetMask(mask, XI_RawKeyRelease);
    // Master devices only: all devices would deliver every key twice.
    XIEventMask eventMask{XIAllMasterDevices, sizeof mask, mask};
    XISelectEvents(dpy, d_->root, &eventMask, 1);
    XFlush(dpy);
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
    Display* dpy = d_->display;
    // A press read after the machine slept may have been made before: its age
    // counts the sleep, so that only a key still held pastes.
    const long long asleep = asleepMs();
    const long long slept = asleep - std::exchange(d_->asleepAtLastRead, asleep);
    // Xlib may have read events into its queue during a round trip, so the
    // queue is emptied here and not only when the socket turns readable.
    for (;;) {
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == KeyPress || event.type == KeyRelease) {
                // Only a grab of the program's brings core key events here.
                d_->onKey(static_cast<int>(event.xkey.keycode), event.type == KeyPress,
                          event.xkey.time);
                continue;
            }
            if (event.type == PropertyNotify && event.xproperty.atom == d_->activeAtom) {
                d_->active = d_->readActive();
                continue;
            }
            if (event.type == MappingNotify) {
                d_->mapChanged(event.xmapping);
                continue;
            }
            XGenericEventCookie& cookie = event.xcookie;
            if (cookie.type != GenericEvent || cookie.extension != d_->xiOpcode)
                continue;
            if (XGetEventData(dpy, &cookie)) {
                d_->onRawEvent(cookie);
                XFreeEventData(dpy, &cookie);
            }
        }
        if (d_->heard.empty())
            return;
        std::vector<HotKeyPress> presses = std::exchange(d_->heard, {});
        const ::Window focus = d_->managed ? 0 : d_->inputFocus();
        for (HotKeyPress& press : presses) {
            if (!d_->managed)
                press.window = focus;
            if (slept > 1000)
                press.ageMs += slept;
            if (d_->pressed)
                d_->pressed(press);
        }
        // The focus look-up may have queued more events.
    }
}

std::uint16_t X11Keyboard::keyState(HotKey key) {
    // No drain here: the notifier drains whenever the socket turns readable, and the
    // calls that make round trips drain after them, the only moments Xlib reads
    // events off the socket into its queue.
    for (KeyLatch& k : d_->keys) {
        if (k.hotKey != key)
            continue;
        std::uint16_t word = k.down ? 0x8000 : 0;
        if (k.pressedSince)
            word |= 0x0001;
        k.pressedSince = false;
        return word;
    }
    return 0;
}

void X11Keyboard::onKeyDown(std::function<void(const HotKeyPress&)> pressed) {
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
    for (KeyLatch& k : d_->keys)
        if (k.hotKey == hotKey)
            key = &k;
    if (!key || key->code == 0)
        return false;
    if (key->taken == take)
        return true;
    if (take) {
        key->taken = d_->grab(*key);
    } else {
        d_->ungrab(*key);
        XFlush(d_->display);
        key->taken = false;
    }
    drain(); // the round trips read events off the socket into Xlib's queue
    return key->taken || !take;
}

std::uint32_t X11Keyboard::focusWindow() {
    if (!ok())
        return 0;
    const ::Window focus = d_->inputFocus();
    drain(); // events that came before the reply are queued now, the socket read
    return static_cast<std::uint32_t>(focus);
}

std::uint32_t X11Keyboard::activeWindow() {
    if (!ok())
        return 0;
    const ::Window active = d_->readActive();
    const ::Window window = d_->managed ? active : d_->inputFocus();
    drain();
    return static_cast<std::uint32_t>(window);
}

unsigned long X11Keyboard::requestsSent() const {
    return d_->display ? NextRequest(d_->display) - 1 : 0;
}

void X11Keyboard::onDisplayLost(void (*handler)()) {
    displayLostHandler = handler;
    XSetIOErrorHandler(onIoError);
}

} // namespace tail
