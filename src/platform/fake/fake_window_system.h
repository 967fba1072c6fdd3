#pragma once
// Windows held as plain records of their controls' state, and timers that a
// test fires by hand.
#include "platform/window_system.h"
#include "windows/window_def.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tail {

struct FakeControl {
    std::string text;
    int value = 0;
    bool enabled = true;
    bool readOnly = false;
};

class FakeWindowSystem;

class FakeWindow : public Window {
  public:
    FakeWindow(FakeWindowSystem& system, const WindowDef& def, WindowHandler& handler);

    std::string text(std::string_view control) const override;
    void setText(std::string_view control, std::string_view text) override;
    int value(std::string_view control) const override;
    void setValue(std::string_view control, int value) override;
    void setEnabled(std::string_view control, bool enabled) override;
    void setReadOnly(std::string_view control, bool readOnly) override;
    void setFocus(std::string_view control) override;
    void show() override { shown = true; }
    void hide() override { shown = false; }
    void close() override;

    // What a user does.
    void click(std::string_view control) { handler_.onClick(control); }
    void tick(std::string_view timer) { handler_.onTimer(timer); }

    const FakeControl& control(std::string_view name) const;
    const WindowDef& def;
    bool shown = false;
    std::string focus;

  private:
    FakeControl& at(std::string_view name);
    FakeWindowSystem& system_;
    WindowHandler& handler_;
    std::map<std::string, FakeControl, std::less<>> controls_;
};

class FakeWindowSystem : public WindowSystem {
  public:
    Window& load(const WindowDef& def, WindowHandler& handler) override;
    void singleShot(int ms, std::function<void()> fn) override;
    void exit(int code) override { exitCode = code; }
    std::optional<int> exitCode;

    // The loaded window of that name, or nullptr.
    FakeWindow* find(std::string_view name);
    // Runs the single-shot timers due within `ms` milliseconds from now.
    void advance(int ms);
    std::size_t pendingTimers() const { return timers_.size(); }

  private:
    friend class FakeWindow;
    struct Pending {
        long long due;
        std::function<void()> fn;
    };
    std::vector<std::unique_ptr<FakeWindow>> windows_;
    std::vector<Pending> timers_;
    long long now_ = 0;
};

} // namespace tail
