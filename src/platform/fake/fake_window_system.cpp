#include "platform/fake/fake_window_system.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tail {

namespace {

[[noreturn]] void lacks(const FakeControl& c, const char* property) {
    throw std::out_of_range(std::string(c.def->name) + " has no " + property);
}

} // namespace

FakeWindow::FakeWindow(FakeWindowSystem& system, const WindowDef& d, WindowHandler& handler)
    : def(d), system_(system), handler_(handler) {
    for (const auto& c : def.controls) {
        FakeControl& control = controls_[std::string(c.name)];
        control.def = &c;
        control.text = std::string(c.caption);
        if (c.kind == ControlKind::Timer)
            control.enabled = c.interval > 0;
    }
}

FakeControl& FakeWindow::at(std::string_view name) {
    auto it = controls_.find(name);
    if (it == controls_.end())
        throw std::out_of_range("no control " + std::string(name) + " in " + std::string(def.name));
    return it->second;
}

const FakeControl& FakeWindow::control(std::string_view name) const {
    return const_cast<FakeWindow*>(this)->at(name);
}

void FakeWindow::record(std::string line) {
    system_.log.push_back(std::move(line));
}

template <class F> void FakeWindow::handle(F&& f) {
    FakeWindowSystem& system = system_; // the window may close itself in `f`
    try {
        f();
    } catch (const std::exception& e) {
        system.failure = handlerFailureMessage(e.what());
        system.exit(1);
    }
    system.endIfNoWindow();
}

std::string FakeWindow::text(std::string_view c) const {
    const FakeControl& control = this->control(c);
    if (!hasText(control.def->kind))
        lacks(control, "text");
    return control.text;
}

void FakeWindow::setText(std::string_view c, std::string_view text) {
    FakeControl& control = at(c);
    if (!hasText(control.def->kind))
        lacks(control, "text");
    control.text = std::string(text);
    if (control.def->kind == ControlKind::TextBox) {
        std::erase(control.text, '\0');
        handler_.onChange(c);
    }
}

int FakeWindow::value(std::string_view c) const {
    const FakeControl& control = this->control(c);
    if (control.def->kind != ControlKind::CheckBox)
        lacks(control, "value");
    return control.value;
}

void FakeWindow::setValue(std::string_view c, int value) {
    FakeControl& control = at(c);
    if (control.def->kind != ControlKind::CheckBox)
        lacks(control, "value");
    control.value = value;
}

void FakeWindow::setEnabled(std::string_view c, bool enabled) {
    at(c).enabled = enabled;
}

void FakeWindow::setReadOnly(std::string_view c, bool readOnly) {
    FakeControl& control = at(c);
    if (control.def->kind != ControlKind::TextBox)
        lacks(control, "read-only flag");
    control.readOnly = readOnly;
}

void FakeWindow::setFocus(std::string_view c) {
    if (c == def.name) {
        record("focus " + std::string(def.name));
        return;
    }
    const FakeControl& control = at(c);
    if (!takesFocus(control.def->kind))
        lacks(control, "focus");
    if (control.enabled)
        focus = std::string(c);
}

void FakeWindow::show() {
    visible_ = true;
    if (shownOnce_) {
        record("raise " + std::string(def.name));
        return;
    }
    shownOnce_ = true;
    const ControlDef* first = nullptr;
    for (const auto& c : def.controls)
        if (c.tabIndex >= 0 && takesFocus(c.kind) && (!first || c.tabIndex < first->tabIndex))
            first = &c;
    if (first)
        focus = std::string(first->name);
    handler_.onResize();
}

void FakeWindow::hide() {
    visible_ = false;
    record("hide " + std::string(def.name));
}

void FakeWindow::close() {
    handler_.onUnload();
    record("close " + std::string(def.name));
    auto& all = system_.windows_;
    auto it = std::find_if(all.begin(), all.end(), [this](auto& w) { return w.get() == this; });
    system_.closed_.push_back(std::move(*it));
    all.erase(it);
}

WindowState FakeWindow::state() const {
    if (!visible_)
        return WindowState::Hidden;
    return iconic_ ? WindowState::Minimised : WindowState::Normal;
}

void FakeWindow::minimise() {
    visible_ = true;
    if (iconic_)
        return;
    iconic_ = true;
    record("minimise " + std::string(def.name));
    handler_.onResize();
}

void FakeWindow::restore() {
    visible_ = true;
    record("restore " + std::string(def.name));
    if (std::exchange(iconic_, false))
        handler_.onResize();
}

TwipsPoint FakeWindow::position() const {
    return iconic_ ? kMinimisedPosition : position_;
}

void FakeWindow::move(TwipsPoint to) {
    position_ = to;
    record("move " + std::string(def.name) + " " + std::to_string(to.left) + "," +
           std::to_string(to.top));
}

void FakeWindow::navigate(std::string_view c, std::string_view url) {
    const FakeControl& control = at(c);
    if (control.def->kind != ControlKind::Browser)
        lacks(control, "page");
    page = std::string(url);
    // The address itself stays out of the log: it may carry a user's token.
    record("navigate " + std::string(def.name) + "." + std::string(c));
}

void FakeWindow::showHandCursor() {
    handCursor = true;
}

void FakeWindow::popupMenu(std::string_view menu) {
    const FakeControl& control = at(menu);
    if (control.def->kind != ControlKind::Menu || !control.def->parent.empty())
        lacks(control, "pop-up menu");
    poppedUp = std::string(menu);
    record("popup " + poppedUp);
}

bool FakeWindow::addTrayIcon(std::string_view tip) {
    if (!system_.hasTray)
        return false;
    if (!trayTip) {
        trayTip = std::string(tip);
        record("tray add " + std::string(def.name) + " '" + *trayTip + "'");
    }
    return true;
}

void FakeWindow::removeTrayIcon() {
    if (std::exchange(trayTip, std::nullopt))
        record("tray remove " + std::string(def.name));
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
    if (control.def->kind == ControlKind::CheckBox)
        at(c).value = control.value == 1 ? 0 : 1;
    handle([&] { handler_.onClick(c); });
}

void FakeWindow::tick(std::string_view timer) {
    if (timerRunning(timer))
        handle([&] { handler_.onTimer(timer); });
}

void FakeWindow::type(std::string_view c, std::string_view keys) {
    FakeControl& box = at(c);
    if (box.def->kind != ControlKind::TextBox)
        lacks(box, "keyboard input");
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
        handle([&] { handler_.onChange(c); });
    }
}

bool FakeWindow::timerRunning(std::string_view timer) const {
    const FakeControl& control = this->control(timer);
    if (control.def->kind != ControlKind::Timer)
        throw std::logic_error(std::string(timer) + " is no timer");
    return loaded_ && control.enabled;
}

void FakeWindow::trayMouse(TrayMouse event) {
    if (trayTip)
        handle([&] { handler_.onTrayIcon(event); });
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
    if (!down)
        handCursor = false;
    handle([&] {
        if (down)
            handler_.onMouseDown(c, buttons);
        else
            handler_.onMouseMove(c, buttons);
    });
}

void FakeWindow::mouseDown(std::string_view c, int buttons) {
    mouse(c, buttons, true);
}

void FakeWindow::mouseMove(std::string_view c, int buttons) {
    mouse(c, buttons, false);
}

void FakeWindow::userMinimise() {
    handle([&] { minimise(); });
}

void FakeWindow::userClose() {
    handle([&] { close(); });
}

Window& FakeWindowSystem::load(const WindowDef& def, WindowHandler& handler) {
    for (const ControlDef& c : def.controls)
        if (c.kind == ControlKind::Browser && !canCreateBrowser)
            throw std::runtime_error("the desktop has no web browser control");
    windows_.push_back(std::make_unique<FakeWindow>(*this, def, handler));
    hadWindow_ = true;
    FakeWindow& window = *windows_.back();
    log.push_back("load " + std::string(def.name));
    handler.onLoad(window);
    window.loaded_ = true;
    return window;
}

void FakeWindowSystem::endIfNoWindow() {
    closed_.clear();
    if (hadWindow_ && windows_.empty() && !exitCode)
        exit(0);
}

void FakeWindowSystem::singleShot(int ms, std::function<void()> fn) {
    timers_.push_back({now_ + ms, std::move(fn)});
}

void FakeWindowSystem::exit(int code) {
    if (!exitCode)
        exitCode = code;
    log.push_back("exit " + std::to_string(code));
}

FakeWindow* FakeWindowSystem::find(std::string_view name) {
    for (auto& w : windows_)
        if (w->def.name == name)
            return w.get();
    return nullptr;
}

void FakeWindowSystem::advance(int ms) {
    const long long until = now_ + ms;
    // A program that is ending runs no more handlers.
    while (!exitCode) {
        auto due = std::min_element(timers_.begin(), timers_.end(),
                                    [](auto& a, auto& b) { return a.due < b.due; });
        if (due == timers_.end() || due->due > until)
            break;
        now_ = std::max(now_, due->due); // one overdue after a stall runs late
        auto fn = std::move(due->fn);
        timers_.erase(due);
        try {
            fn();
        } catch (const std::exception& e) {
            failure = handlerFailureMessage(e.what());
            exit(1);
        }
        endIfNoWindow();
    }
    now_ = until;
}

} // namespace tail
