#include "platform/fake/fake_window_system.h"

#include <algorithm>
#include <stdexcept>

namespace tail {

FakeWindow::FakeWindow(FakeWindowSystem& system, const WindowDef& d, WindowHandler& handler)
    : def(d), system_(system), handler_(handler) {
    for (const auto& c : def.controls)
        controls_[std::string(c.name)].text = std::string(c.caption);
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

std::string FakeWindow::text(std::string_view c) const {
    return control(c).text;
}
void FakeWindow::setText(std::string_view c, std::string_view text) {
    at(c).text = std::string(text);
}
int FakeWindow::value(std::string_view c) const {
    return control(c).value;
}
void FakeWindow::setValue(std::string_view c, int value) {
    at(c).value = value;
}
void FakeWindow::setEnabled(std::string_view c, bool enabled) {
    at(c).enabled = enabled;
}
void FakeWindow::setReadOnly(std::string_view c, bool readOnly) {
    at(c).readOnly = readOnly;
}
void FakeWindow::setFocus(std::string_view c) {
    at(c);
    focus = std::string(c);
}

void FakeWindow::close() {
    handler_.onUnload();
    auto& all = system_.windows_;
    all.erase(std::find_if(all.begin(), all.end(), [this](auto& w) { return w.get() == this; }));
}

Window& FakeWindowSystem::load(const WindowDef& def, WindowHandler& handler) {
    windows_.push_back(std::make_unique<FakeWindow>(*this, def, handler));
    FakeWindow& window = *windows_.back();
    handler.onLoad(window);
    return window;
}

void FakeWindowSystem::singleShot(int ms, std::function<void()> fn) {
    timers_.push_back({now_ + ms, std::move(fn)});
}

FakeWindow* FakeWindowSystem::find(std::string_view name) {
    for (auto& w : windows_)
        if (w->def.name == name)
            return w.get();
    return nullptr;
}

void FakeWindowSystem::advance(int ms) {
    const long long until = now_ + ms;
    for (;;) {
        auto due = std::min_element(timers_.begin(), timers_.end(),
                                    [](auto& a, auto& b) { return a.due < b.due; });
        if (due == timers_.end() || due->due > until)
            break;
        now_ = due->due;
        auto fn = std::move(due->fn);
        timers_.erase(due);
        fn();
    }
    now_ = until;
}

} // namespace tail
