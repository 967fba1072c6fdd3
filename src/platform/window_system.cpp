#include "platform/window_system.h"

#include <algorithm>
#include <stdexcept>

namespace tail {

std::string handlerFailureMessage(std::string_view what) {
    return "程序遇到内部错误，即将退出。\n\n" + std::string(what);
}

Window::Window(WindowSystem& system, const WindowDef& def, WindowHandler& handler)
    : system_(system), def_(def), handler_(handler), enabled_(def.controls.size(), true) {
    ++system_.loadedWindows_;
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
    setControlText(c, kept);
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
    setCheckValue(c, value);
}

void Window::setEnabled(std::string_view control, bool enabled) {
    const ControlDef& c = at(control);
    reach(control, "enabled state");
    enabled_[static_cast<std::size_t>(&c - def_.controls.data())] = enabled;
    enableControl(c, enabled);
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
    if (enabled_[static_cast<std::size_t>(&c - def_.controls.data())])
        focusControl(c);
}

void Window::show() {
    const bool first = !std::exchange(shown_, true);
    showWindow(first);
    if (!first)
        return;
    for (const ControlDef* c : tabOrder())
        if (enabled_[static_cast<std::size_t>(c - def_.controls.data())]) {
            focusControl(*c);
            break;
        }
    if (!holdsBrowser_) // a browser window tells of its state when it reports it
        runHandler([this] { handler_.onResize(); });
}

void Window::hide() {
    hideWindow();
}

void Window::close() {
    if (std::exchange(closed_, true))
        return;
    runHandler([this] { handler_.onUnload(); });
    destroyWindow();
    system_.windowClosed();
}

WindowState Window::state() const {
    return windowState();
}

void Window::minimise() {
    minimiseWindow();
}

void Window::restore() {
    restoreWindow();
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
    if (!holdsBrowser_)
        setHandCursor();
}

void Window::popupMenu(std::string_view menu) {
    const ControlDef& c = at(menu);
    if (c.kind != ControlKind::Menu || !c.parent.empty())
        throw std::out_of_range(std::string(menu) + " has no pop-up menu");
    reach(menu, "menu");
    popUp(c);
}

bool Window::addTrayIcon(std::string_view tip) {
    return !holdsBrowser_ && showTrayIcon(tip);
}

void Window::removeTrayIcon() {
    if (!holdsBrowser_)
        hideTrayIcon();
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
    quit(1);
}

} // namespace tail
