#include "platform/fake/fake_window_system.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tail {

FakeWindow::FakeWindow(FakeWindowSystem& system, const WindowDef& d, WindowHandler& handler)
    : Window(system, d, handler), system_(system) {
    for (const auto& c : d.controls) {
        FakeControl& control = controls_.emplace_back();
        control.def = &c;
        control.text = std::string(c.caption);
    }
}

FakeControl& FakeWindow::at(std::string_view name) {
    if (const ControlDef* c = def().find(name))
        return at(*c);
    throw std::out_of_range("no control " + std::string(name) + " in " + std::string(def().name));
}

const FakeControl& FakeWindow::control(std::string_view name) const {
    return const_cast<FakeWindow*>(this)->at(name);
}

void FakeWindow::record(std::string line) {
    system_.log.push_back(std::move(line));
}

std::string FakeWindow::controlText(const ControlDef& c) const {
    return at(c).text;
}

void FakeWindow::setControlText(const ControlDef& c, std::string_view text) {
    at(c).text = std::string(text);
}

int FakeWindow::checkValue(const ControlDef& c) const {
    return at(c).value;
}

void FakeWindow::setCheckValue(const ControlDef& c, int value) {
    at(c).value = value;
}

void FakeWindow::enableControl(const ControlDef& c, bool enabled) {
    at(c).enabled = enabled;
}

void FakeWindow::startTimer(const ControlDef& timer) {
    at(timer).due = system_.now_ + timer.interval;
}

void FakeWindow::stopTimer(const ControlDef& timer) {
    at(timer).due = -1;
}

void FakeWindow::setTextReadOnly(const ControlDef& c, bool readOnly) {
    at(c).readOnly = readOnly;
}

void FakeWindow::focusControl(const ControlDef& c) {
    focus = std::string(c.name);
}

void FakeWindow::focusWindow() {
    record("focus " + std::string(def().name));
}

void FakeWindow::showWindow(bool first) {
    visible_ = true;
    if (!first)
        record("raise " + std::string(def().name));
}

void FakeWindow::hideWindow() {
    visible_ = false;
    record("hide " + std::string(def().name));
}

void FakeWindow::destroyWindow() {
    record("close " + std::string(def().name));
    auto& all = system_.windows_;
    auto it = std::find_if(all.begin(), all.end(), [this](auto& w) { return w.get() == this; });
    system_.closed_.push_back(std::move(*it));
    all.erase(it);
}

WindowState FakeWindow::windowState() const {
    if (!visible_)
        return WindowState::Hidden;
    return iconic_ ? WindowState::Minimised : WindowState::Normal;
}

void FakeWindow::minimiseWindow() {
    visible_ = true;
    if (iconic_)
        return;
    iconic_ = true;
    record("minimise " + std::string(def().name));
}

void FakeWindow::restoreWindow() {
    visible_ = true;
    record("restore " + std::string(def().name));
    iconic_ = false;
}

TwipsPoint FakeWindow::windowPosition() const {
    return iconic_ ? kMinimisedPosition : position_;
}

void FakeWindow::moveWindow(TwipsPoint to) {
    position_ = to;
    record("move " + std::string(def().name) + " " + std::to_string(to.left) + "," +
           std::to_string(to.top));
}

void FakeWindow::navigateBrowser(const ControlDef& c, std::string_view url) {
    page = std::string(url);
    // The address itself stays out of the log: it may carry a user's token.
    record("navigate " + std::string(def().name) + "." + std::string(c.name));
}

void FakeWindow::popUp(const ControlDef& menu) {
    poppedUp = std::string(menu.name);
    record("popup " + poppedUp);
}

bool FakeWindow::showTrayIcon(std::string_view tip) {
    if (!system_.hasTray)
        return false;
    trayTip = std::string(tip);
    record("tray add " + std::string(def().name) + " '" + *trayTip + "'");
    return true;
}

void FakeWindow::hideTrayIcon() {
    trayTip.reset();
    record("tray remove " + std::string(def().name));
}

void FakeWindow::click(std::string_view c) {
    const FakeControl& control = at(c);
    if (!isClickable(control.def->kind))
        throw std::logic_error(std::string(c) + " cannot be clicked");
    if (!control.enabled) {
        // The desktops hand a disabled control's click to the panel that holds it.
        if (!control.def->parent.empty() && control.def->kind != ControlKind::Menu)
            click(control.def->parent);
        return;
    }
    // As Windows toggles a box: a greyed one goes to unticked.
    if (control.def->kind == ControlKind::CheckBox)
        at(c).value = control.value == 0 ? 1 : 0;
    clicked(*control.def);
}

void FakeWindow::tick(std::string_view timer) {
    if (timerRunning(timer))
        timerTicked(*control(timer).def);
}

void FakeWindow::type(std::string_view c, std::string_view keys) {
    FakeControl& box = at(c);
    if (box.def->kind != ControlKind::TextBox)
        throw std::out_of_range(std::string(c) + " has no keyboard input");
    if (!box.enabled || box.readOnly)
        return;
    auto continuation = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t end = i + 1;
        while (end < keys.size() && continuation(keys[end]))
            ++end;
        const std::string_view key = keys.substr(i, end - i);
        i = end;
        if (key == "\b" && !box.text.empty()) {
            while (continuation(box.text.back()))
                box.text.pop_back();
            box.text.pop_back();
        } else if (key != "\b" && key != std::string_view("\0", 1)) {
            box.text.append(key);
        } else {
            continue; // changes nothing: Backspace in an empty box, a NUL
        }
        textEdited(*box.def);
    }
}

bool FakeWindow::timerRunning(std::string_view timer) const {
    const FakeControl& control = this->control(timer);
    if (control.def->kind != ControlKind::Timer)
        throw std::logic_error(std::string(timer) + " is no timer");
    return Window::timerRunning(*control.def);
}

void FakeWindow::pressTab() {
    const std::vector<const ControlDef*> order = tabOrder();
    auto from = std::find_if(order.begin(), order.end(),
                             [&](const ControlDef* c) { return c->name == focus; });
    const std::size_t start = from == order.end() ? order.size() - 1 : from - order.begin();
    for (std::size_t i = 1; i <= order.size(); ++i)
        if (const ControlDef* next = order[(start + i) % order.size()];
            control(next->name).enabled) {
            focus = std::string(next->name);
            return;
        }
}

void FakeWindow::trayMouse(TrayMouse event) {
    trayEvent(event);
}

void FakeWindow::mouse(std::string_view c, int buttons, bool down) {
    const FakeControl& control = at(c);
    if (!hasMouseEvents(control.def->kind))
        throw std::logic_error(std::string(c) + " has no mouse events");
    if (!control.enabled) {
        if (!control.def->parent.empty())
            mouse(control.def->parent, buttons, down);
        return;
    }
    if (down)
        mousePressed(*control.def, buttons);
    else
        mouseMoved(*control.def, buttons);
}

void FakeWindow::mouseDown(std::string_view c, int buttons) {
    mouse(c, buttons, true);
}

void FakeWindow::mouseMove(std::string_view c, int buttons) {
    mouse(c, buttons, false);
}

void FakeWindow::userMinimise() {
    // The desktop minimises the window, then tells of it.
    visible_ = true;
    if (!std::exchange(iconic_, true))
        record("minimise " + std::string(def().name));
    stateMaybeChanged();
}

void FakeWindow::userClose() {
    runHandler([&] { close(); });
}

Window& FakeWindowSystem::build(const WindowDef& def, WindowHandler& handler) {
    for (const ControlDef& c : def.controls)
        if (c.kind == ControlKind::Browser && !canCreateBrowser)
            throw std::runtime_error("the desktop has no web browser control");
    windows_.push_back(std::make_unique<FakeWindow>(*this, def, handler));
    FakeWindow& window = *windows_.back();
    log.push_back("load " + std::string(def.name));
    return window;
}

void FakeWindowSystem::singleShot(int ms, std::function<void()> fn) {
    timers_.push_back({now_ + ms, std::move(fn)});
}

void FakeWindowSystem::quit(int code) {
    log.push_back("exit " + std::to_string(code));
}

FakeWindow* FakeWindowSystem::find(std::string_view name) {
    for (auto& w : windows_)
        if (w->def().name == name)
            return w.get();
    return nullptr;
}

void FakeWindowSystem::advance(int ms) {
    runUntil(now_ + ms, false);
}

void FakeWindowSystem::runFor(int ms) {
    runUntil(now_ + ms, true);
}

void FakeWindowSystem::runUntil(long long until, bool windowTimers) {
    // A program that is ending runs no more handlers.
    while (!exitCode()) {
        auto shot = std::min_element(timers_.begin(), timers_.end(),
                                     [](auto& a, auto& b) { return a.due < b.due; });
        // The window timer due first; a single-shot due at the same moment runs before it.
        FakeWindow* window = nullptr;
        FakeControl* timer = nullptr;
        for (auto& w : windows_)
            for (auto& c : w->controls_)
                if (windowTimers && c.due >= 0 && (!timer || c.due < timer->due) &&
                    (shot == timers_.end() || c.due < shot->due)) {
                    window = w.get();
                    timer = &c;
                }
        if (timer && timer->due <= until) {
            now_ = std::max(now_, timer->due);
            // As Qt's timers: one that fell a whole interval behind goes on from now.
            timer->due += timer->def->interval;
            if (timer->due < now_)
                timer->due = now_ + timer->def->interval;
            window->tick(timer->def->name);
            continue;
        }
        if (shot == timers_.end() || shot->due > until)
            break;
        now_ = std::max(now_, shot->due); // one overdue after a stall runs late
        auto fn = std::move(shot->fn);
        timers_.erase(shot);
        runHandler(fn);
    }
    now_ = until;
}

} // namespace tail
