/*
 * Splits the hotkeys, the paste chord and the paste notice between the desktop portals and X11,
 * choosing anew at each call by what the portals have granted so far. Nothing is asked until the
 * keys in use are first told; then a chain of callbacks runs: are the portals there, the
 * explaining box if some consent is lacking, binding the keys, then remote interaction. Each step
 * starts from the answer to the one before, so the desktop's two questions do not overlap. What
 * was granted is kept in grants_ and saved along the way, which is what spares the questions at
 * the next start.
 */
#include "platform/portal/wayland_desktop.h"

#include "app_title.h"
#include "base/tail_slot.h"
#include "platform/x11/linux_clock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace tail {

namespace {

// X keysyms: the layout's own keys, whatever the layout.
constexpr int kControlL = 0xffe3;
// The lower-case v: a Latin keysym equals its character code, and an upper-case one would stand
// for the key with Shift.
constexpr int kV = 0x0076;
constexpr int kReturn = 0xff0d;

// F8 and F9 give "F8、F9"; an empty list gives an empty string.
std::string keyList(const std::vector<HotKey>& keys) {
    std::string list;
    for (HotKey key : keys)
        list += (list.empty() ? "" : "、") + std::string(hotKeyName(key));
    return list;
}

// The desktop the session says it is ($XDG_CURRENT_DESKTOP, a list such as
// "ubuntu:GNOME").
bool currentDesktopIs(std::string_view name) {
    const char* list = std::getenv("XDG_CURRENT_DESKTOP");
    // With "ubuntu:GNOME" the first round compares "ubuntu" and leaves "GNOME"; the second finds
    // no colon, so substr takes the whole rest and matches. Names are compared whole, so
    // "GNOME-Classic" is not "GNOME". An unset variable skips the loop.
    for (std::string_view rest = list ? list : ""; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        if (rest.substr(0, colon) == name)
            return true;
        rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
    }
    return false;
}

// In the order of kTailSlots, which matters where usePortal compares whole lists.
std::vector<HotKey> allKeys() {
    std::vector<HotKey> keys;
    for (const TailSlot& slot : kTailSlots)
        keys.push_back(slot.hotkey);
    return keys;
}

// The keys are spelled out in this text and the next three, not built from kTailSlots: change them
// together.
constexpr const char* kAsking =
    "这是 Wayland 桌面：别的程序的按键和窗口，本程序只有得到你的许可才能用。"
    "为了在所有窗口里按 F8、F9、F10 粘贴小尾巴，接下来系统会问你两件事：\n\n"
    "1. “添加键盘快捷键”：F8、F9、F10 由本程序接收，请点“添加”。"
    "本程序运行时，其他程序收不到这几个键。\n"
    "2. “远程桌面”：本程序只用它按下 Ctrl+V（粘贴）和 Ctrl+Enter（回帖），"
    "请打开“允许远程交互”，再点“分享”。\n\n"
    "只问这一次，以后启动不再询问。";
constexpr const char* kNoPortals =
    "当前是 Wayland 会话，但桌面没有提供全局快捷键和远程桌面的门户（xdg-desktop-portal）："
    "F8、F9、F10 只在通过 XWayland 运行的 X 窗口里按下时才会粘贴，在 Wayland 窗口里不起作用。";
constexpr const char* kKeysRefused =
    "没有得到添加键盘快捷键的许可：在 Wayland 窗口里按 F8、F9、F10 不会粘贴，"
    "只在通过 XWayland 运行的 X 窗口里按下时才粘贴。下次启动时会再问一次。";
constexpr const char* kRemoteRefused =
    "没有得到远程交互的许可：本程序不能往 Wayland 窗口里按 Ctrl+V。"
    "在 Wayland 窗口里按 F8、F9、F10 时，小尾巴只会放到剪贴板上，请自己按 Ctrl+V 粘贴；"
    "通过 XWayland 运行的 X 窗口照常粘贴。下次启动时会再问一次。";
constexpr const char* kRemoteStopped =
    "远程交互已被停止：本程序不能再往 Wayland 窗口里按 Ctrl+V，小尾巴只会放到剪贴板上。"
    "重新启动本程序即可恢复。";

} // namespace

// All keys count as in use until keysInUse says otherwise. The sleep counter starts at its present
// value, so that the first portal press is not aged by sleep from before the program ran.
WaylandKeys::WaylandKeys(X11Keys& x11, bool givesBack, std::function<void()> firstUse)
    : x11_(x11), givesBack_(givesBack), firstUse_(std::move(firstUse)), inUse_(allKeys()),
      asleepAtLastKey_(asleepMs()) {}

// states_ runs parallel to kTailSlots, index by index. The key must be a slot's: any other would
// land on the first slot's state.
WaylandKeys::State& WaylandKeys::state(HotKey key) {
    for (std::size_t i = 0; i < kTailSlots.size(); ++i)
        if (kTailSlots[i].hotkey == key)
            return states_[i];
    return states_[0];
}

bool WaylandKeys::anyBound() const {
    return std::any_of(states_.begin(), states_.end(), [](const State& s) { return s.bound; });
}

std::uint16_t WaylandKeys::keyState(HotKey key) {
    State& s = state(key);
    if (!s.bound)
        return x11_.keyState(key);
    // The high bit says held now, the low bit pressed since the last call. A key pressed and still
    // held reads 0x8001, then 0x8000 on the next call; one tapped between two calls reads 0x0001
    // once. Asking clears the low bit, so two pollers would take presses from each other.
    const auto word = static_cast<std::uint16_t>((s.down ? 0x8000 : 0) | (s.pressedSince ? 1 : 0));
    s.pressedSince = false;
    return word;
}

// An empty callback stops both sources: X11 is told to stop, and portalKey finds pressed_ empty.
bool WaylandKeys::onHotKeyDown(std::function<void(const HotKeyPress&)> pressed) {
    pressed_ = std::move(pressed);
    if (!pressed_)
        return x11_.onHotKeyDown({});
    // A key the portal has bound never reaches an X window; one it has not is heard
    // through X11, and goes wherever the focus is, as the portal's keys do.
    x11_.onHotKeyDown([this](const HotKeyPress& press) {
        // Looked up at each press, so a key moves between X11 and the portal as bindings change,
        // without registering again.
        if (state(press.key).bound || !pressed_)
            return;
        HotKeyPress heard = press;
        if (anyBound())
            heard.window = 0;
        pressed_(heard);
    });
    return true;
}

WindowId WaylandKeys::focusedWindow() {
    return anyBound() ? 0 : x11_.focusedWindow();
}

bool WaylandKeys::takeKey(HotKey key, bool take) {
    // Taken from X windows too until the portal binds it.
    const bool x11 = x11_.takeKey(key, take);
    // For a key the portal holds, taking succeeds even when x11_ answers false; giving back
    // reports x11_'s answer alone.
    return x11 || (take && state(key).bound);
}

void WaylandKeys::keysInUse(const std::vector<HotKey>& keys) {
    inUse_ = keys;
    // The exchange leaves firstUse_ empty, so later calls, one for each change of the slots, do
    // not start the asking again.
    if (firstUse_)
        QTimer::singleShot(0, QCoreApplication::instance(), std::exchange(firstUse_, nullptr));
    if (givesBack_ && shortcuts_ && anyBound())
        bindInUse();
}

// With askAll, inUse_ is compared when the answer comes, not when the question is put, so slots
// changed while the desktop's dialog was open are taken into account. `shortcuts` is kept by
// pointer and must outlive its use here.
void WaylandKeys::usePortal(PortalShortcuts& shortcuts, bool askAll, Bound done) {
    shortcuts_ = &shortcuts;
    shortcuts.bind(askAll || !givesBack_ ? allKeys() : inUse_,
                   [this, askAll, done](PortalAnswer answer, const std::vector<HotKey>& keys,
                                        const QString& error) {
                       bound(keys);
                       done(answer, keys, error);
                       // Narrowed to the keys in use once the user let it have them;
                       // refused, it asks no more this run.
                       if (givesBack_ && askAll && !keys.empty() && keys != inUse_)
                           bindInUse();
                   });
}

void WaylandKeys::bindInUse() {
    shortcuts_->bind(inUse_, [this](PortalAnswer, const std::vector<HotKey>& keys, const QString&) {
        bound(keys);
    });
}

// Replaces the whole binding: a key not in `keys` becomes unbound. Its held state is cleared too,
// since its release would no longer be accepted by portalKey and it would seem held for good if
// bound again. Keys that stay bound keep theirs.
void WaylandKeys::bound(const std::vector<HotKey>& keys) {
    for (const TailSlot& slot : kTailSlots) {
        State& s = state(slot.hotkey);
        s.bound = std::find(keys.begin(), keys.end(), slot.hotkey) != keys.end();
        if (!s.bound)
            s.down = s.pressedSince = false;
    }
}

void WaylandKeys::portalKey(HotKey key, bool down, long long timestampMs) {
    State& s = state(key);
    if (!s.bound)
        return;
    // A press told after the machine slept may have been made before: its age counts
    // the sleep since the last key event, as on X11.
    const long long asleep = asleepMs();
    // If the counter stood at 5000 at the last event and is 65000 now, 60000 ms are added to this
    // press's age. Releases move the mark as well, so a sleep is counted once.
    const long long slept = asleep - std::exchange(asleepAtLastKey_, asleep);
    s.down = down;
    if (!down)
        return;
    // A release leaves this set, so that keyState still reports a tap that began and ended between
    // two calls.
    s.pressedSince = true;
    if (pressed_) {
        // The compositor's stamp and this clock are the same monotonic clock (KDE
        // stamps none: 0).
        const long long age = (timestampMs > 0 ? monotonicMs() - timestampMs : 0) + slept;
        // A press stamped 1000 and handled at 1040, with no sleep between, is 40 ms old. The floor
        // of 0 covers a stamp ahead of this clock.
        pressed_({.key = key, .ageMs = std::max(0LL, age), .window = 0, .withModifier = false});
    }
}

// The key goes down and up inside Control's press, and Control is let go last, so none stays held.
// On the portal's path true means only that the four events were handed over.
bool WaylandInjection::sendChord(Chord chord) {
    if (!portal_.ready())
        return x11_.sendChord(chord);
    const int key = chord == Chord::CtrlV ? kV : kReturn;
    portal_.sendKeysym(kControlL, true);
    portal_.sendKeysym(key, true);
    portal_.sendKeysym(key, false);
    portal_.sendKeysym(kControlL, false);
    return true;
}

// False tells the caller that no notice will come. The X11 callback is cleared first, so that one
// set before the portal was ready cannot fire for a later paste.
bool BridgedClipboard::onPasteFetched(std::function<void()> fetched) {
    if (!portal_.ready())
        return x11_.onPasteFetched(std::move(fetched));
    x11_.onPasteFetched({});
    return false;
}

// Members are built in the header's order, not this one. The callbacks hold only `this` and reach
// `keys` when an event comes, which lets `shortcuts` be built before it.
WaylandDesktop::WaylandDesktop(X11Keyboard& keyboard)
    : x11Keys(keyboard), x11Injection(keyboard, x11Clipboard),
      shortcuts(kDesktopEntryId,
                [this](HotKey key, bool down, long long ms) { keys.portalKey(key, down, ms); }),
      remote([this] { remoteClosed(); }),
      keys(x11Keys, !currentDesktopIs("GNOME"), [this] { start(); }),
      clipboard(x11Clipboard, remote), injection(x11Injection, remote),
      grants_(loadPortalGrants()) {}

void WaylandDesktop::start() {
    // No session bus, no portals (and a call on no bus is never answered).
    if (!QDBusConnection::sessionBus().isConnected()) {
        portalsOffered(false);
        return;
    }
    // Whether the portals are there: each one's version, asked without waiting.
    auto pending = std::make_shared<int>(2);
    // Shared by the two replies, which come after start has returned and in either order.
    auto offered = std::make_shared<bool>(true);
    for (const char* interface :
         {"org.freedesktop.portal.GlobalShortcuts", "org.freedesktop.portal.RemoteDesktop"}) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get.setArguments({QString::fromLatin1(interface), QStringLiteral("version")});
        // Owned by `shortcuts`, so a watcher still unanswered goes with it.
        auto* watcher =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), &shortcuts);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &shortcuts,
                         [this, pending, offered](QDBusPendingCallWatcher* w) {
                             w->deleteLater();
                             *offered = *offered && !w->isError();
                             // Two replies count 2 to 1 to 0, so portalsOffered runs once, after
                             // the later one; an error in either makes it false.
                             if (--*pending == 0)
                                 portalsOffered(*offered);
                         });
    }
}

void WaylandDesktop::portalsOffered(bool offered) {
    if (!offered) {
        shell.note("the desktop portals offer no global shortcuts or remote desktop: the keys "
                   "work in X windows only");
        // The flag is kept with the grants, so the user is told once and not at every start.
        if (!grants_.toldX11Only) {
            grants_.toldX11Only = true;
            save();
            shell.notice(kNoPortals, kAppTitle);
        }
        return;
    }
    // Both consents are needed to skip the box: a token without all keys approved, or the reverse,
    // still leaves a question for the desktop to put.
    if (!grants_.restoreToken.empty() && grants_.approvedAll()) {
        askPortals();
        return;
    }
    // The desktop's own questions come after the program has said what for.
    shell.note("asking the desktop for the keys and for remote interaction");
    auto* box = new QMessageBox(QMessageBox::Information, QString::fromUtf8(kAppTitle.data()),
                                QString::fromUtf8(kAsking), QMessageBox::Ok);
    // Nothing waits for the box: it frees itself on closing, and `finished` carries the sequence
    // on however it was closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QObject::connect(box, &QMessageBox::finished, &shortcuts, [this] { askPortals(); });
    box->show();
    // The user's next step: the keyboard's too.
    box->activateWindow();
}

void WaylandDesktop::askPortals() {
    keys.usePortal(shortcuts, !grants_.approvedAll(),
                   [this](PortalAnswer answer, const std::vector<HotKey>& bound,
                          const QString& error) { shortcutsBound(answer, bound, error); });
}

void WaylandDesktop::shortcutsBound(PortalAnswer answer, const std::vector<HotKey>& bound,
                                    const QString& error) {
    for (HotKey key : bound)
        if (!grants_.approved(key))
            grants_.approvedKeys.push_back(key);
    // If the user takes F10 out of the three, F8 and F9 are bound, F10 is missing and approval is
    // incomplete, so the next start asks for all again. If all were approved earlier and only F8
    // is in use, F9 and F10 are missing here too, but that is no refusal and is merely noted.
    std::vector<HotKey> missing;
    for (HotKey key : allKeys())
        if (std::find(bound.begin(), bound.end(), key) == bound.end())
            missing.push_back(key);
    if (bound.empty()) {
        tell(kKeysRefused,
             "the desktop bound no keys (" +
                 std::string(answer == PortalAnswer::Cancelled ? "refused" : "failed") +
                 (error.isEmpty() ? "" : ": " + error.toStdString()) +
                 "): the keys work in X windows only, in no Wayland window");
    } else if (!missing.empty() && !grants_.approvedAll()) {
        // Taken out in the dialog: asked again at the next start.
        grants_.approvedKeys = bound;
        tell("没有得到 " + keyList(missing) + " 作为键盘快捷键的许可：在 Wayland 窗口里按 " +
                 keyList(missing) +
                 " 不会粘贴，只在通过 XWayland 运行的 X 窗口里按下时才粘贴。下次启动时会再问一次。",
             "the desktop bound " + keyList(bound) + " only");
    } else {
        shell.note("the desktop binds " + keyList(bound));
    }
    // Saved before the second question, so the keys' approval is kept even if the program ends
    // while that one is open.
    save();
    // Asked whatever became of the keys; the token of an earlier grant lets the desktop restore it
    // without a dialog.
    remote.start(QString::fromStdString(grants_.restoreToken),
                 [this](PortalAnswer answer, const QString& token, const QString& error) {
                     remoteStarted(answer, token, error);
                 });
}

void WaylandDesktop::remoteStarted(PortalAnswer answer, const QString& token,
                                   const QString& error) {
    if (answer == PortalAnswer::Granted) {
        grants_.restoreToken = token.toStdString();
        shell.note("remote interaction granted: pastes go to Wayland windows too");
    } else {
        // Without a token the next start shows the box and asks again.
        grants_.restoreToken.clear();
        tell(kRemoteRefused, std::string("remote interaction ") +
                                 (answer == PortalAnswer::Cancelled ? "refused" : "failed") +
                                 (error.isEmpty() ? "" : ": " + error.toStdString()) +
                                 ": pastes reach X windows only, no Wayland window");
    }
    save();
}

// grants_ is left alone: the kept token is tried at the next start.
void WaylandDesktop::remoteClosed() {
    tell(kRemoteStopped,
         "the desktop ended remote interaction: pastes reach X windows only, no Wayland window");
}

// A failed save is only noted; this run goes on with the grants in memory.
void WaylandDesktop::save() {
    if (auto problem = savePortalGrants(grants_))
        shell.note("cannot keep what the desktop granted: " + *problem);
}

// The note is written at every call, even when the notice, already told this run, is not shown
// again.
void WaylandDesktop::tell(const std::string& text, const std::string& note) {
    shell.note(note);
    shell.notice(text, kAppTitle);
}

} // namespace tail
