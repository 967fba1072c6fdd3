#include "platform/window_system.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tail {

std::string handlerFailureMessage(std::string_view what) {
    return "程序遇到内部错误，即将退出。\n\n" + std::string(what);
}

Window::Window(WindowSystem& system, const WindowDef& def, WindowHandler& handler)
    : system_(system), def_(def), handler_(handler), enabled_(def.controls.size(), true),
      greyed_(def.controls.size(), false) {
    ++system_.loadedWindows_;
    // A timer of interval 0 is stopped; the others start once the load is done.
    for (const ControlDef& c : def.controls)
        if (c.kind == ControlKind::Timer)
            enabled_[indexOf(c)] = c.interval > 0;
    holdsBrowser_ = std::any_of(def.controls.begin(), def.controls.end(),
                                [](const ControlDef& c) { return c.kind == ControlKind::Browser; });
}

Window::~Window() {
    // A window whose load failed, or one still loaded when the program ends.
    if (!closed_)
        --system_.loadedWindows_;
}

const ControlDef& Window::at(std::string_view control) const {
    if (const ControlDef* c = def_.find(control))
        return *c;
    throw std::out_of_range("no control " + std::string(control) + " in " + std::string(def_.name));
}

// `property` picks one column of kKindTraits: &KindTraits::value accepts a check box and makes a
// label throw.
const ControlDef& Window::with(std::string_view control, bool KindTraits::*property,
                               const char* what, bool evenInAnother) const {
    const ControlDef& c = at(control);
    if (!(traitsOf(c.kind).*property))
        throw std::out_of_range(std::string(control) + " has no " + what);
    if (!evenInAnother)
        reach(control, what);
    return c;
}

void Window::reach(std::string_view control, const char* what) const {
    if (holdsBrowser_)
        throw std::logic_error(std::string(def_.name) +
                               " holds a browser: its controls are out of reach but for the "
                               "page, not the " +
                               what + " of " + std::string(control));
}

std::vector<const ControlDef*> Window::tabOrder() const {
    std::vector<const ControlDef*> order;
    for (const ControlDef& c : def_.controls)
        if (c.tabIndex >= 0 && takesFocus(c.kind))
            order.push_back(&c);
    std::stable_sort(order.begin(), order.end(),
                     [](auto* a, auto* b) { return a->tabIndex < b->tabIndex; });
    return order;
}

std::string Window::text(std::string_view control) const {
    return controlText(with(control, &KindTraits::text, "text"));
}

void Window::setText(std::string_view control, std::string_view text) {
    const ControlDef& c = with(control, &KindTraits::text, "text");
    // No window text holds a NUL: Windows would end it there, and a tail file with
    // one could not be read back.
    std::string kept(text);
    std::erase(kept, '\0');
    settingText_ = true; // a desktop that tells of the change is not heard: this does
    setControlText(c, kept);
    settingText_ = false;
    if (c.kind == ControlKind::TextBox)
        runHandler([&] { handler_.onChange(c.name); });
}

int Window::value(std::string_view control) const {
    return checkValue(with(control, &KindTraits::value, "value"));
}

void Window::setValue(std::string_view control, int value) {
    const ControlDef& c = with(control, &KindTraits::value, "value");
    if (value < 0 || value > 2)
        throw std::out_of_range(std::string(control) + " has no value " + std::to_string(value));
    greyed_[indexOf(c)] = value == 2;
    setCheckValue(c, value);
}

void Window::setEnabled(std::string_view control, bool enabled) {
    const ControlDef& c = at(control);
    reach(control, "enabled state");
    const bool was = enabled_[indexOf(c)];
    enabled_[indexOf(c)] = enabled;
    if (c.kind != ControlKind::Timer)
        enableControl(c, enabled);
    else if (!enabled)
        stopTimer(c);
    else if (loaded_ && !was)
        startTimer(c);
}

bool Window::timerRunning(const ControlDef& timer) const {
    return loaded_ && enabled(timer);
}

void Window::loaded() {
    loaded_ = true;
    // A browser's window has its controls elsewhere, its timers too.
    if (holdsBrowser_)
        return;
    for (const ControlDef& c : def_.controls)
        if (c.kind == ControlKind::Timer && enabled(c))
            startTimer(c);
}

void Window::setReadOnly(std::string_view control, bool readOnly) {
    setTextReadOnly(with(control, &KindTraits::readOnly, "read-only flag"), readOnly);
}

void Window::setFocus(std::string_view control) {
    if (control == def_.name) {
        focusWindow();
        return;
    }
    const ControlDef& c = with(control, &KindTraits::focus, "focus");
    if (enabled(c))
        focusControl(c);
}

template <class F> void Window::changeState(F&& change, bool tell) {
    // A desktop may tell of a state before it shows it, or more than once: what it
    // says meanwhile is not heard, and the handler hears of the outcome once.
    const bool nested = std::exchange(changingState_, true);
    change();
    changingState_ = nested;
    // A browser window tells of its state when it reports it.
    if (tell && !holdsBrowser_)
        stateMaybeChanged();
}

void Window::show() {
    const bool first = !shown_;
    changeState([&] { showWindow(first); }, !first);
    if (!first)
        return;
    shown_ = true;
    for (const ControlDef* c : tabOrder())
        if (enabled(*c)) {
            focusControl(*c);
            break;
        }
    if (holdsBrowser_)
        return;
    toldState_ = true;
    lastState_ = windowState();
    runHandler([this] { handler_.onResize(); });
}

void Window::hide() {
    changeState([this] { hideWindow(); }, false);
}

void Window::close() {
    // Set before onUnload runs, so a close() from inside it returns here instead of destroying the
    // window twice.
    if (std::exchange(closed_, true))
        return;
    runHandler([this] { handler_.onUnload(); });
    destroyWindow();
    // This object is still read after destroyWindow(), so a backend must not free it in there.
    system_.windowClosed();
}

WindowState Window::state() const {
    return windowState();
}

void Window::minimise() {
    changeState([this] { minimiseWindow(); });
}

void Window::restore() {
    changeState([this] { restoreWindow(); });
}

TwipsPoint Window::position() const {
    return windowPosition();
}

void Window::move(TwipsPoint to) {
    moveWindow(to);
}

void Window::navigate(std::string_view control, const WebAddress& url) {
    navigateBrowser(with(control, &KindTraits::page, "page", true), url.text());
}

void Window::showHandCursor() {
    if (holdsBrowser_ || !pointer_)
        return;
    handAsked_ = true;
    if (handOn_ && handOn_ != pointer_)
        usualCursor(*handOn_);
    handOn_ = pointer_;
    setHandCursor(*pointer_);
}

void Window::popupMenu(std::string_view menu) {
    const ControlDef& c = at(menu);
    if (c.kind != ControlKind::Menu || !c.parent.empty())
        throw std::out_of_range(std::string(menu) + " has no pop-up menu");
    reach(menu, "menu");
    popUp(c);
}

bool Window::addTrayIcon(std::string_view tip) {
    if (holdsBrowser_)
        return false;
    if (!trayShown_) // never a second icon
        trayShown_ = showTrayIcon(tip);
    return trayShown_;
}

void Window::removeTrayIcon() {
    if (std::exchange(trayShown_, false))
        hideTrayIcon();
}

void Window::clicked(const ControlDef& c) {
    if (!isClickable(c.kind) || !enabled(c))
        return;
    // Whatever the desktop made of a click on a greyed box (Windows unticks it),
    // it is ticked, and has two states from then on.
    if (c.kind == ControlKind::CheckBox && greyed_[indexOf(c)]) {
        greyed_[indexOf(c)] = false;
        setCheckValue(c, 1);
    }
    runHandler([&] { handler_.onClick(c.name); });
}

void Window::textEdited(const ControlDef& box) {
    if (box.kind == ControlKind::TextBox && !settingText_)
        runHandler([&] { handler_.onChange(box.name); });
}

void Window::stateMaybeChanged() {
    if (!shown_ || changingState_ || closed_)
        return;
    const WindowState now = windowState();
    if (toldState_ && lastState_ == now)
        return; // a desktop may report one change more than once
    toldState_ = true;
    lastState_ = now;
    runHandler([this] { handler_.onResize(); });
}

void Window::mousePressed(const ControlDef& c, int button) {
    if (!hasMouseEvents(c.kind) || !enabled(c))
        return;
    pointer_ = &c;
    runHandler([&] { handler_.onMouseDown(c.name, button); });
}

void Window::mouseMoved(const ControlDef& c, int buttons) {
    if (!hasMouseEvents(c.kind) || !enabled(c))
        return;
    pointer_ = &c;
    // The hand lasts until the next move: this one keeps it only if its handler asks.
    handAsked_ = false;
    runHandler([&] { handler_.onMouseMove(c.name, buttons); });
    if (!handAsked_ && handOn_)
        usualCursor(*std::exchange(handOn_, nullptr));
}

void Window::trayEvent(TrayMouse event) {
    if (trayShown_)
        runHandler([&] { handler_.onTrayIcon(event); });
}

void Window::timerTicked(const ControlDef& timer) {
    if (timer.kind == ControlKind::Timer && timerRunning(timer))
        runHandler([&] { handler_.onTimer(timer.name); });
}

Window& WindowSystem::load(const WindowDef& def, WindowHandler& handler) {
    Window& window = build(def, handler);
    handler.onLoad(window);
    window.loaded();
    return window;
}

void WindowSystem::exit(int code) {
    if (exitCode_)
        return;
    exitCode_ = code;
    quit(code);
}

void WindowSystem::windowClosed() {
    --loadedWindows_;
    windowWent_ = true;
    // Inside a handler the decision waits: closing the only window takes the count from 1 to 0,
    // loading another brings it back to 1, and once the handler returns the program goes on.
    if (handlerDepth_ == 0)
        endIfNoWindow();
}

void WindowSystem::endIfNoWindow() {
    windowWent_ = false;
    if (loadedWindows_ == 0)
        exit(0);
}

void WindowSystem::fail(std::string_view what) {
    if (exitCode_)
        return;
    // No handler runs from here on, also not from the message's own loop.
    exitCode_ = 1;
    showFailure(what, handlerFailureMessage(what));
    // Called directly because exit() returns at once when exitCode_ is set. It follows the
    // message, since on Windows a quit already posted would close the message box early.
    quit(1);
}

} // namespace tail
