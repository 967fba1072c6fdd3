// The fake window system against the cases every window system passes: it is
// the reference the desktops' window systems are held to.
#include "conformance/window_system_cases.h"
#include "platform/fake/fake_window_system.h"

namespace tail::conformance {
namespace {

// Puts FakeWindowSystem behind the Harness interface, so that the conformance cases can click,
// type, move the mouse and wait without a real desktop. The harness owns the window system; the
// other members either call it or reach into a window through fake(). Pending work runs where
// settle, programEnd and waitUntil advance the clock.
struct FakeHarness : Harness {
    FakeWindowSystem windows;
    WindowSystem& system() override { return windows; }
    // Advancing by 0 ms runs what is already due and leaves the clock where it is.
    void settle() override { windows.advance(0); }
    // The cast is unchecked, so the window must be one that this harness's own system loaded.
    FakeWindow& fake(Window& w) { return static_cast<FakeWindow&>(w); }
    void click(Window& w, std::string_view control) override { fake(w).click(control); }
    bool timerRunning(Window& w, std::string_view timer) override {
        return fake(w).timerRunning(timer);
    }
    Rect placeOf(Window& w, std::string_view control) override {
        // The fake lays nothing out: the table's twips at 96 dpi, inside the panel.
        const WindowDef& def = fake(w).def();
        const ControlDef* c = def.find(control);
        // At 96 dpi a pixel is 15 twips, so a left of 150 gives 10. The size is held to at least 1
        // pixel, because a horizontal or vertical line has no height or no width in the table.
        Rect r{twipsToPixels(c->rect.left, 96), twipsToPixels(c->rect.top, 96),
               std::max(1, twipsToPixels(c->rect.width, 96)),
               std::max(1, twipsToPixels(c->rect.height, 96))};
        // A control's place in the table counts from its parent's corner. One step up is enough,
        // as a picture box that holds controls must itself be top-level.
        if (!c->parent.empty()) {
            const ControlDef* panel = def.find(c->parent);
            r.left += twipsToPixels(panel->rect.left, 96);
            r.top += twipsToPixels(panel->rect.top, 96);
        }
        return r;
    }
    void mouseDown(Window& w, std::string_view control, int button) override {
        fake(w).mouseDown(control, button);
    }
    void mouseMove(Window& w, std::string_view control, int buttons) override {
        // Buttons and the like have no mouse events: a move over one reaches no handler.
        if (hasMouseEvents(fake(w).control(control).def->kind))
            fake(w).mouseMove(control, buttons);
        else
            fake(w).handCursor = false;
    }
    bool handCursor(Window& w) override { return fake(w).handCursor; }
    void type(Window& w, std::string_view control, std::string_view keys) override {
        fake(w).type(control, keys);
    }
    std::optional<std::pair<std::string, int>> failure() override {
        if (windows.failure.empty())
            return std::nullopt;
        return std::pair{windows.failure, windows.exitCode().value_or(0)};
    }
    std::string focused(Window& w) override { return fake(w).focus; }
    void pressTab(Window& w) override { fake(w).pressTab(); }
    std::optional<int> exitCode() override { return windows.exitCode(); }
    // What is due runs first, since it may be what ends the program; -1 means that no exit code
    // was set.
    int programEnd() override {
        windows.advance(0);
        return windows.exitCode().value_or(-1);
    }
    int trayIcons(Window& w) override {
        const std::string added = "tray add " + std::string(fake(w).def().name);
        return static_cast<int>(std::count_if(windows.log.begin(), windows.log.end(),
                                              [&](auto& l) { return l.starts_with(added); }));
    }
    bool breakBrowsers() override {
        windows.canCreateBrowser = false;
        return true;
    }
    bool browserWindows() override { return true; }
    // Nothing is polled in a loop: the clock moves 100 ms once and the condition is asked once, so
    // what takes longer in the fake's time counts as not happening.
    bool waitUntil(const std::function<bool()>& done) override {
        windows.advance(100);
        return done();
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, WindowSystemCases, FakeHarness);

// Each table breaks one rule and is otherwise valid, which the count of exactly one fault checks.
// The last line turns it round: the conformance window has no fault at all.
TEST(WindowDefinitions, EveryFaultIsNamed) {
    using K = ControlKind;
    // The default tab index -1 stands for no place in the tab order, so several controls may share
    // it without counting as used twice.
    auto c = [](K kind, std::string_view name, std::string_view parent = "", int tab = -1) {
        ControlDef d{};
        d.kind = kind;
        d.name = name;
        d.parent = parent;
        d.tabIndex = tab;
        return d;
    };
    ControlDef diagonal = c(K::Line, "Line1");
    diagonal.rect = {0, 0, 100, 100};
    struct Case {
        const char* fault;
        std::vector<ControlDef> controls;
    } cases[] = {
        {"name empty or used twice", {c(K::Button, "A"), c(K::Label, "A")}},
        {"tab index 3 used twice", {c(K::Button, "A", "", 3), c(K::Button, "B", "", 3)}},
        {"a line must be horizontal or vertical", {diagonal}},
        {"parent P is not a top-level picture box before it",
         {c(K::Button, "A", "P"), c(K::PictureBox, "P")}},
        {"parent L is not a top-level picture box before it",
         {c(K::Label, "L"), c(K::Button, "A", "L")}},
        {"parent P is not a top-level menu before it",
         {c(K::PictureBox, "P"), c(K::Menu, "M", "P")}},
    };
    for (const auto& k : cases) {
        WindowDef def{};
        def.name = "W";
        def.controls = k.controls;
        const auto faults = checkWindowDef(def);
        ASSERT_EQ(faults.size(), 1u) << k.fault;
        EXPECT_NE(faults[0].find(k.fault), std::string::npos) << faults[0];
    }
    EXPECT_EQ(checkWindowDef(conformance::kTestWindow), std::vector<std::string>{});
}

// The poller's tests run the clock with runFor: its window timers must tick as the
// desktops' do, every interval from their start.
TEST(FakeClock, WindowTimersTickEveryIntervalFromTheirStart) {
    ControlDef timer{};
    timer.kind = ControlKind::Timer;
    timer.name = "T";
    timer.interval = 500;
    timer.tabIndex = -1;
    const std::vector<ControlDef> controls{timer};
    WindowDef def{};
    def.name = "W";
    def.controls = controls;
    // Notes the clock's reading at each tick. It is declared before the window system so that it
    // is destroyed after it, as the window is given a reference to the handler.
    struct Ticks : WindowHandler {
        FakeWindowSystem* windows = nullptr;
        std::vector<long long> at;
        void onTimer(std::string_view) override { at.push_back(windows->monotonicMs()); }
    } handler;
    FakeWindowSystem windows;
    handler.windows = &windows;
    // Loading at 100 rather than 0 shows that the ticks count from the load: 600 and 1100, not 500
    // and 1000.
    windows.advance(100);
    Window& w = windows.load(def, handler);
    // The steps share one clock. It stands at 1200 after the first, at 2200 after the second, and
    // at 4200 when the timer starts again, hence 4700 and 5200. The stall then lasts from 5200 to
    // 7000, past 5700, 6200 and 6700, which together give the single tick at 7000.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<long long> ticks; // those the step adds
    } steps[] = {
        {"started at the load (100)", [&] { windows.runFor(1100); }, {600, 1100}},
        {"advance leaves it to the test", [&] { windows.advance(1000); }, {}},
        {"a tick due meanwhile comes at once, late", [&] { windows.runFor(0); }, {2200}},
        {"stopped",
         [&] {
             w.setEnabled("T", false);
             windows.runFor(2000);
         },
         {}},
        {"started again (4200)",
         [&] {
             w.setEnabled("T", true);
             windows.runFor(1000);
         },
         {4700, 5200}},
        {"held up past its tick: once, late, then on from there",
         [&] {
             windows.stall(1800);
             windows.runFor(600);
         },
         {7000, 7500}},
    };
    std::vector<long long> expected;
    for (const Step& step : steps) {
        step.act();
        expected.insert(expected.end(), step.ticks.begin(), step.ticks.end());
        EXPECT_EQ(handler.at, expected) << step.what;
    }
}

} // namespace
} // namespace tail::conformance
