// The Win32 window system against the cases every window system passes (Windows
// build only, run under Wine). Clicks are a user's: the mouse pointer is moved
// over the control and its button pressed with SendInput, so the system decides
// which window takes the click; a menu entry is chosen with the keyboard in the
// real pop-up menu.
#include "conformance/window_system_cases.h"
#include "forms/form1_def.h"
#include "forms/secondary_defs.h"
#include "platform/win32/dpi.h"
#include "platform/win32/picture.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_window.h"
#include "platform/win32/win32_window_system.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <ole2.h>
#include <set>
#include <shellapi.h>
#include <utility>
#include <vector>

namespace tail::conformance {
namespace {

using Clock = std::chrono::steady_clock;

// Dispatches messages until `done(msg)` held for one dispatched, or `bound` ms
// passed; then everything still queued. True when `done` held.
template <class F> bool pumpUntil(F done, int bound) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(bound);
    bool seen = false;
    MSG msg;
    for (;;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                continue; // the window system keeps the exit code
            const bool hit = done(msg);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            seen = seen || hit;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (seen || left.count() <= 0)
            return seen;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
    }
}

void pressKey(HWND hwnd, WPARAM key) {
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    PostMessageW(hwnd, WM_KEYDOWN, key, static_cast<LPARAM>(1 | (scan << 16)));
    PostMessageW(hwnd, WM_KEYUP, key, static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
}

struct Win32Harness : Harness {
    // A browser needs OLE on the thread: started for browser windows only, and
    // ended after the windows have gone.
    struct Ole {
        bool started = false;
        ~Ole() {
            if (started)
                OleUninitialize();
        }
    } ole;
    Win32WindowSystem windows{GetModuleHandleW(nullptr), "window system cases"};
    std::optional<std::string> reported;

    Win32Harness() {
        windows.reportFailure = [this](const std::string& message) { reported = message; };
    }
    WindowSystem& system() override { return windows; }
    Win32Window& win32(Window& w) { return static_cast<Win32Window&>(w); }

    void settle() override {
        pumpUntil([](const MSG&) { return false; }, 0);
    }

    void click(Window& w, std::string_view control) override {
        Win32Window& window = win32(w);
        const ControlDef* def = window.def().find(control);
        if (def->kind == ControlKind::Menu)
            return choose(window, *def);
        // On top of everything, where the pointer goes.
        SetWindowPos(window.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        RECT r{};
        GetWindowRect(window.controlWindow(control), &r);
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        INPUT press[2]{};
        press[0].type = press[1].type = INPUT_MOUSE;
        press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, press, sizeof(INPUT));
        ASSERT_TRUE(pumpUntil([](const MSG& m) { return m.message == WM_LBUTTONUP; }, 2000))
            << "the click on " << control << " arrived";
        // Two clicks on one spot within the double-click time would make the
        // second a double click.
        SetCursorPos(0, 0);
    }

    // Pops up the entry's menu and picks the entry with the arrow keys and Enter.
    void choose(Win32Window& window, const ControlDef& entry) {
        int index = 0;
        for (const auto& c : window.def().controls) {
            if (&c == &entry)
                break;
            if (c.parent == entry.parent)
                ++index;
        }
        window.popupMenu(entry.parent);
        for (int i = 0; i <= index; ++i)
            pressKey(window.hwnd(), VK_DOWN);
        pressKey(window.hwnd(), VK_RETURN);
        // The menu's window posts WM_NULL once its loop has ended.
        const HWND form = window.hwnd();
        ASSERT_TRUE(pumpUntil(
            [form](const MSG& m) { return m.message == WM_NULL && m.hwnd == form; }, 3000))
            << "the menu closed";
    }

    bool timerRunning(Window& w, std::string_view timer) override {
        Win32Window& window = win32(w);
        const UINT_PTR id = window.timerId(timer);
        const int interval = window.def().find(timer)->interval;
        const HWND form = window.hwnd();
        return pumpUntil(
            [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == form && m.wParam == id; },
            interval + 500);
    }

    Rect placeOf(Window& w, std::string_view control) override {
        Win32Window& window = win32(w);
        RECT r{};
        GetWindowRect(window.controlWindow(control), &r);
        MapWindowPoints(HWND_DESKTOP, window.hwnd(), reinterpret_cast<POINT*>(&r), 2);
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }

    // The user presses the button over the control's centre and lets it go.
    void mouseDown(Window& w, std::string_view control, int button) override {
        Win32Window& window = win32(w);
        const POINT at = moveTo(centreOf(window, control));
        pressButtons(button, true, at);
        pressButtons(button, false, at);
        SetCursorPos(0, 0); // the next press on this spot is no double click
    }

    // The pointer moves onto the control's centre; the buttons it holds went down
    // over the window's background, where no control takes them.
    void mouseMove(Window& w, std::string_view control, int buttons) override {
        Win32Window& window = win32(w);
        const POINT at = centreOf(window, control);
        const POINT spot = backgroundOf(window);
        if (buttons)
            pressButtons(buttons, true, moveTo(spot));
        moveTo(at);
        if (buttons)
            pressButtons(buttons, false, moveTo(spot));
    }

    // Characters as the keyboard's WM_CHAR messages bring them to the focused
    // window: the box, unless it cannot take the focus.
    void type(Window& w, std::string_view control, std::string_view keys) override {
        const HWND box = win32(w).controlWindow(control);
        SetFocus(box);
        const HWND focus = GetFocus();
        if (!focus)
            return;
        const int end = GetWindowTextLengthW(focus);
        SendMessageW(focus, EM_SETSEL, end, end);
        for (const char key : keys)
            SendMessageW(focus, WM_CHAR, static_cast<WPARAM>(key), 1);
    }

    bool handCursor(Window&) override {
        settle();
        return GetCursor() == LoadCursorW(nullptr, IDC_HAND);
    }

    POINT centreOf(Win32Window& window, std::string_view control) {
        // On top of everything, where the pointer goes.
        SetWindowPos(window.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        RECT r{};
        GetWindowRect(window.controlWindow(control), &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // A point of the window's client area with no control under it, on the screen.
    static POINT backgroundOf(Win32Window& window) {
        RECT client{};
        GetClientRect(window.hwnd(), &client);
        for (POINT p{client.right - 2, client.bottom - 2}; p.y > 0; p.y -= 4)
            for (p.x = client.right - 2; p.x > 0; p.x -= 4)
                if (ChildWindowFromPointEx(window.hwnd(), p, CWP_SKIPINVISIBLE) == window.hwnd()) {
                    ClientToScreen(window.hwnd(), &p);
                    return p;
                }
        ADD_FAILURE() << "the window has no background left";
        return {};
    }

    // Moves the pointer and waits for the move to arrive; a pointer already there
    // moves by a pixel, so that a move is seen. Where the pointer went.
    static POINT moveTo(POINT at) {
        POINT now{};
        GetCursorPos(&now);
        if (now.x == at.x && now.y == at.y)
            ++at.x;
        SetCursorPos(at.x, at.y);
        EXPECT_TRUE(pumpUntil(
            [at](const MSG& m) {
                return m.message == WM_MOUSEMOVE && m.pt.x == at.x && m.pt.y == at.y;
            },
            2000))
            << "the pointer arrived at " << at.x << "," << at.y;
        return at;
    }

    // Presses or lets go the buttons (kLeftButton...) and waits until the last arrived.
    static void pressButtons(int buttons, bool down, POINT at) {
        struct Button {
            int button;
            DWORD downFlag, upFlag;
            UINT downMessage, upMessage;
        };
        constexpr Button all[] = {
            {kLeftButton, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, WM_LBUTTONDOWN, WM_LBUTTONUP},
            {kRightButton, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, WM_RBUTTONDOWN,
             WM_RBUTTONUP},
            {kMiddleButton, MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, WM_MBUTTONDOWN,
             WM_MBUTTONUP},
        };
        for (const Button& b : all) {
            if (!(buttons & b.button))
                continue;
            INPUT input{};
            input.type = INPUT_MOUSE;
            input.mi.dwFlags = down ? b.downFlag : b.upFlag;
            SendInput(1, &input, sizeof input);
            // A press may come as a double click's second press.
            const UINT message = down ? b.downMessage : b.upMessage;
            EXPECT_TRUE(pumpUntil(
                [&](const MSG& m) {
                    return (m.message == message || (down && m.message == message + 2)) &&
                           m.pt.x == at.x && m.pt.y == at.y;
                },
                2000))
                << "button " << b.button << (down ? " down" : " up") << " arrived";
        }
    }

    std::optional<std::pair<std::string, int>> failure() override {
        if (!reported)
            return std::nullopt;
        return std::pair{*reported, windows.exitCode().value_or(0)};
    }

    std::string focused(Window& w) override {
        const HWND focus = GetFocus();
        for (const ControlDef& c : win32(w).def().controls)
            if (c.kind != ControlKind::Timer && c.kind != ControlKind::Menu && focus &&
                win32(w).controlWindow(c.name) == focus)
                return std::string(c.name);
        return "";
    }
    // The key goes to the focused control, and the window system's loop hands it
    // to the dialog manager, which moves the focus.
    void pressTab(Window& w) override {
        const HWND form = win32(w).hwnd();
        pressKey(GetFocus() ? GetFocus() : form, VK_TAB);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message != WM_QUIT && !IsDialogMessageW(form, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
    }
    std::optional<int> exitCode() override { return windows.exitCode(); }
    int programEnd() override {
        waitUntil([&] { return windows.exitCode().has_value(); });
        return windows.exitCode().value_or(-1);
    }
    // The shell's own answer: how many icons of the window it had to delete.
    int trayIcons(Window& w) override {
        int deleted = 0;
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = win32(w).hwnd();
        data.uID = Win32Window::kTrayIconId;
        while (deleted < 3 && Shell_NotifyIconW(NIM_DELETE, &data))
            ++deleted;
        return deleted;
    }
    // Without OLE on the thread no browser can be made.
    bool breakBrowsers() override { return !ole.started; }
    bool browserWindows() override {
        ole.started = ole.started || SUCCEEDED(OleInitialize(nullptr));
        WindowHandler probe;
        try {
            windows.load(kBrowserTestWindow, probe).close();
            return true;
        } catch (const std::runtime_error&) {
            return false; // this system has no web browser control
        }
    }
    bool waitUntil(const std::function<bool()>& done) override {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!done() && Clock::now() < deadline)
            pumpUntil([](const MSG&) { return false; }, 20);
        return done();
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, WindowSystemCases, Win32Harness);

// The same window, for what only Win32 has: the tray icon's messages, the shell's
// restart, menus changed at run time.
class Win32Form : public ::testing::Test {
  protected:
    Win32Harness harness;
    RecordingHandler handler;
    Window& window = harness.system().load(kTestWindow, handler);
    HWND form = harness.win32(window).hwnd();

    // The shell's own answer: whether it had an icon of the window to delete.
    bool shellDeletes(HWND hwnd) {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = hwnd;
        data.uID = Win32Window::kTrayIconId;
        return Shell_NotifyIconW(NIM_DELETE, &data) != 0;
    }
};

struct TrayRecorder : RecordingHandler {
    std::vector<TrayMouse> tray;
    void onTrayIcon(TrayMouse event) override { tray.push_back(event); }
};

TEST(Win32Tray, TheIconsMouseMessagesArriveAsTrayEvents) {
    Win32Harness harness;
    TrayRecorder handler;
    auto& window = harness.win32(harness.system().load(kTestWindow, handler));
    auto shellSends = [&](UINT mouse) {
        SendMessageW(window.hwnd(), Win32Window::kTrayMessage, Win32Window::kTrayIconId, mouse);
    };
    shellSends(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(handler.tray.empty()) << "nothing while there is no icon";

    ASSERT_TRUE(window.addTrayIcon("已最小化到托盘"));
    const std::pair<UINT, TrayMouse> cases[] = {
        {WM_MOUSEMOVE, TrayMouse::Move},        {WM_LBUTTONDOWN, TrayMouse::LeftDown},
        {WM_LBUTTONUP, TrayMouse::LeftUp},      {WM_LBUTTONDBLCLK, TrayMouse::LeftDoubleClick},
        {WM_RBUTTONDOWN, TrayMouse::RightDown}, {WM_RBUTTONUP, TrayMouse::RightUp},
        {WM_MBUTTONDOWN, TrayMouse::Other},     {WM_RBUTTONDBLCLK, TrayMouse::Other},
    };
    std::vector<TrayMouse> expected;
    for (auto [mouse, event] : cases) {
        shellSends(mouse);
        expected.push_back(event);
    }
    EXPECT_EQ(handler.tray, expected);

    // The window's own mouse messages are no tray events.
    handler.tray.clear();
    SendMessageW(window.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    SendMessageW(window.hwnd(), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    window.removeTrayIcon();
    shellSends(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(handler.tray.empty());
}

// The icon holds an image drawn for each size Windows asks for at 100 to 200 %:
// the tray's and the title bar's small one and the large one. A size it lacks is
// scaled from another by the system, blurred or blocky.
TEST(Win32Icon, TheIconFileHasEverySizeOfTheUsualScalings) {
    std::ifstream file(TAIL_ICON_FILE, std::ios::binary);
    const std::vector<unsigned char> ico{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GE(ico.size(), 6u);
    const auto u16 = [&](std::size_t at) { return ico[at] | ico[at + 1] << 8; };
    std::set<int> drawn; // sizes with a 32-bit image
    for (int i = 0; i < u16(4); ++i) {
        const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
        ASSERT_LE(entry + 16, ico.size());
        if (ico[entry] == ico[entry + 1] && u16(entry + 6) == 32)
            drawn.insert(ico[entry] ? ico[entry] : 256);
    }
    for (UINT dpi : {96u, 120u, 144u, 192u})
        for (int index : {SM_CXSMICON, SM_CXICON}) {
            const int size = win32::metric(index, dpi);
            EXPECT_TRUE(drawn.count(size)) << size << " pixels, asked for at " << dpi << " dpi";
        }
}

// Windows of the splash's and the signature page's kinds: their frames, their
// taskbar buttons and where they stand.
TEST(Win32WindowKinds, BordersTaskbarButtonsAndPlaces) {
    static constexpr std::array<ControlDef, 0> kNoControls{};
    struct Case {
        const char* what;
        WindowDef def;
        DWORD style, noStyle, exStyle, noExStyle;
    } cases[] = {
        {"a borderless splash without a taskbar button, centred",
         {.name = "Splash",
          .caption = "splash",
          .border = Border::None,
          .clientWidth = 6680,
          .clientHeight = 4500,
          .taskbarButton = false,
          .controls = kNoControls},
         WS_POPUP,
         WS_CAPTION | WS_THICKFRAME | WS_SYSMENU,
         WS_EX_TOOLWINDOW,
         WS_EX_APPWINDOW},
        {"a fixed window whose client area starts at (3465, 675) twips",
         {.name = "Placed",
          .caption = "placed",
          .clientWidth = 8475,
          .clientHeight = 8490,
          .centred = false,
          .left = 3465,
          .top = 675,
          .controls = kNoControls},
         WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
         WS_MAXIMIZEBOX | WS_THICKFRAME,
         WS_EX_APPWINDOW,
         WS_EX_TOOLWINDOW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Win32Harness harness;
        WindowHandler handler;
        auto& window = harness.win32(harness.windows.load(c.def, handler));
        window.show();
        harness.settle();
        const HWND hwnd = window.hwnd();
        const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
        const DWORD ex = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
        EXPECT_EQ(style & c.style, c.style);
        EXPECT_EQ(style & c.noStyle, 0u);
        EXPECT_EQ(ex & c.exStyle, c.exStyle);
        EXPECT_EQ(ex & c.noExStyle, 0u);
        RECT client{};
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, twipsToPixels(c.def.clientWidth, 96));
        EXPECT_EQ(client.bottom, twipsToPixels(c.def.clientHeight, 96));
        POINT corner{};
        ClientToScreen(hwnd, &corner);
        if (!c.def.centred) {
            EXPECT_EQ(corner.x, twipsToPixels(c.def.left, 96));
            EXPECT_EQ(corner.y, twipsToPixels(c.def.top, 96));
        } else {
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
            const RECT& work = monitor.rcWork;
            EXPECT_NEAR(corner.x + client.right / 2, (work.left + work.right) / 2, 1);
            EXPECT_NEAR(corner.y + client.bottom / 2, (work.top + work.bottom) / 2, 1);
        }
    }
}

// The pictures of the program's list, as the windows name them, from the resources
// the tests' program carries too: made at their size in twips at each DPI, 15 twips
// to the pixel at 96 (MulDiv rounds half up: 446 x 1.25 is 558).
TEST(Win32Pictures, EachNamedPictureIsMadeAtItsSizeInTwips) {
    const struct {
        const char* name;
        UINT dpi;
        LONG width, height;
    } cases[] = {
        {"banner", 96, 500, 90},    {"splash", 96, 446, 301},      {"about-icon", 96, 110, 110},
        {"portrait", 96, 70, 75},   {"splash", 120, 558, 376},     {"splash", 144, 669, 452},
        {"splash", 192, 892, 602},  {"about-icon", 144, 165, 165}, {"portrait", 120, 88, 94},
        {"banner", 288, 1500, 270},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.dpi << " dpi");
        HBITMAP picture = win32::loadPicture(GetModuleHandleW(nullptr), c.name, c.dpi);
        ASSERT_TRUE(picture);
        BITMAP bm{};
        GetObjectW(picture, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, c.width);
        EXPECT_EQ(bm.bmHeight, c.height);
        EXPECT_EQ(bm.bmBitsPixel, 32);
        DeleteObject(picture);
    }
    EXPECT_FALSE(win32::loadPicture(GetModuleHandleW(nullptr), "nothing", 96));
    EXPECT_FALSE(win32::loadPicture(GetModuleHandleW(nullptr), "nothing", 192));
}

// The pixels of a 32-bit bitmap, rows top first.
std::vector<std::uint32_t> pixelsOf(HBITMAP bitmap) {
    BITMAP bm{};
    GetObjectW(bitmap, sizeof bm, &bm);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    return pixels;
}

TEST(Win32Pictures, AtTwice96DpiADoubleSizePictureBringsItsOwnDetail) {
    // Scaled up, the normal picture would give blocks of 2 x 2 equal pixels.
    for (const char* name : {"banner", "splash", "about-icon", "portrait"}) {
        SCOPED_TRACE(name);
        HBITMAP picture = win32::loadPicture(GetModuleHandleW(nullptr), name, 192);
        ASSERT_TRUE(picture);
        BITMAP bm{};
        GetObjectW(picture, sizeof bm, &bm);
        const std::vector<std::uint32_t> p = pixelsOf(picture);
        DeleteObject(picture);
        int mixed = 0;
        const auto at = [&](LONG x, LONG y) {
            return p[static_cast<std::size_t>(y * bm.bmWidth + x)];
        };
        for (LONG y = 0; y + 1 < bm.bmHeight; y += 2)
            for (LONG x = 0; x + 1 < bm.bmWidth; x += 2)
                if (at(x, y) != at(x + 1, y) || at(x, y) != at(x, y + 1) ||
                    at(x, y) != at(x + 1, y + 1))
                    ++mixed;
        EXPECT_GT(mixed, 100);
    }
}

// A window of one image: `picture` in a control of `rect`, alone in its client area.
struct PicturedWindow {
    std::array<ControlDef, 1> controls;
    WindowDef def;
    PicturedWindow(std::string_view picture, Twips rect) {
        controls[0].kind = ControlKind::Image;
        controls[0].name = "Image1";
        controls[0].rect = rect;
        controls[0].picture = picture;
        def = WindowDef{.name = "Pictured",
                        .caption = "pictured",
                        .clientWidth = rect.left + rect.width,
                        .clientHeight = rect.top + rect.height,
                        .controls = controls};
    }
};

TEST(Win32Pictures, AnImageShowsItsPictureAtItsOwnSizeOverThePanelColour) {
    // 2400 twips: 160 pixels for a picture of 110, whose corners are transparent.
    static const PicturedWindow kWindow("about-icon", {0, 0, 2400, 2400});
    Win32Harness harness;
    WindowHandler handler;
    auto& window = harness.win32(harness.windows.load(kWindow.def, handler));
    window.show();
    harness.settle();
    const HWND image = window.controlWindow("Image1");
    UpdateWindow(image);
    HDC dc = GetDC(image);
    const COLORREF corner = GetPixel(dc, 1, 1), middle = GetPixel(dc, 55, 55),
                   beyond = GetPixel(dc, 140, 140);
    ReleaseDC(image, dc);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(corner, face) << "a transparent pixel shows the colour below";
    EXPECT_NE(middle, face) << "the picture is drawn";
    EXPECT_EQ(beyond, face) << "never stretched to the control's size";
}

TEST(Win32Pictures, AWindowMovedToAScreenOfAnotherDpiRedrawsItsPictureAtThatDpi) {
    // The portrait is opaque and fills its control at every DPI.
    static const PicturedWindow kWindow("portrait", {0, 0, 1050, 1125});
    Win32Harness harness;
    WindowHandler handler;
    auto& window = harness.win32(harness.windows.load(kWindow.def, handler));
    window.show();
    harness.settle();
    const HWND image = window.controlWindow("Image1");
    UpdateWindow(image); // drawn at 96 DPI first: a redraw must cover all of it
    RECT r{};
    GetWindowRect(window.hwnd(), &r);
    SendMessageW(window.hwnd(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&r));
    harness.settle();
    RECT client{};
    GetClientRect(image, &client);
    ASSERT_EQ(client.right, 140);
    ASSERT_EQ(client.bottom, 150);
    HBITMAP expected = win32::loadPicture(GetModuleHandleW(nullptr), "portrait", 192);
    const std::vector<std::uint32_t> wanted = pixelsOf(expected);
    DeleteObject(expected);
    UpdateWindow(image);
    HDC dc = GetDC(image);
    // Where the picture at 96 DPI showed other parts of it, and its bottom-right.
    for (POINT p : {POINT{35, 30}, POINT{60, 70}, POINT{20, 120}, POINT{136, 146}}) {
        const std::uint32_t w = wanted[static_cast<std::size_t>(p.y * 140 + p.x)];
        EXPECT_EQ(GetPixel(dc, p.x, p.y), RGB((w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF))
            << "at " << p.x << ", " << p.y;
    }
    ReleaseDC(image, dc);
}

// The program's windows at the scalings users choose: no label of one line wraps
// the end of its caption out of sight. Fonts are whole pixels, so a caption can be
// wider at one DPI than its points say (10.5 points at 120 DPI: 18 pixels, not 17.5).
TEST(Win32Layout, EveryOneLineCaptionFitsItsLabelAtEachDpi) {
    for (const WindowDef* def : {&kForm1, &kForm2}) {
        Win32Harness harness;
        WindowHandler handler;
        auto& window = harness.win32(harness.windows.load(*def, handler));
        for (UINT dpi : {96u, 120u, 144u, 168u, 192u}) {
            RECT r{};
            GetWindowRect(window.hwnd(), &r);
            SendMessageW(window.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                         reinterpret_cast<LPARAM>(&r));
            for (const ControlDef& c : def->controls) {
                if (c.kind != ControlKind::Label || c.autoSize || c.caption.empty())
                    continue;
                SCOPED_TRACE(testing::Message() << def->name << "." << c.name << " at " << dpi);
                const HWND label = window.controlWindow(c.name);
                HDC dc = GetDC(label);
                HGDIOBJ old = SelectObject(
                    dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
                TEXTMETRICW metrics{};
                GetTextMetricsW(dc, &metrics);
                const std::wstring caption = win32::widen(c.caption);
                RECT line{};
                DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &line,
                          DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
                SelectObject(dc, old);
                ReleaseDC(label, dc);
                RECT client{};
                GetClientRect(label, &client);
                if (client.bottom >= 2 * metrics.tmHeight)
                    continue; // a label of several lines wraps its caption
                EXPECT_GE(client.right, line.right) << "the caption is cut";
                EXPECT_GE(client.bottom, metrics.tmHeight) << "the line is cut";
            }
        }
    }
}

TEST_F(Win32Form, TheIconComesBackWhenTheShellRestarts) {
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_TRUE(window.addTrayIcon("已最小化到托盘"));
    ASSERT_TRUE(shellDeletes(form)); // the old shell is gone, and its icons
    SendMessageW(form, taskbarCreated, 0, 0);
    EXPECT_TRUE(shellDeletes(form)) << "added again";

    window.removeTrayIcon();
    SendMessageW(form, taskbarCreated, 0, 0);
    EXPECT_FALSE(shellDeletes(form)) << "a removed icon stays removed";
}

// Explorer also sends TaskbarCreated when the taskbar's scale changes (a display
// scale change, docking, a remote session), while the old icon still exists.
TEST(Win32Tray, TheIconStaysLiveWhenTheShellAnnouncesItselfOverAnExistingIcon) {
    Win32Harness harness;
    TrayRecorder handler;
    auto& window = harness.win32(harness.system().load(kTestWindow, handler));
    ASSERT_TRUE(window.addTrayIcon("已最小化到托盘"));
    SendMessageW(window.hwnd(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    SendMessageW(window.hwnd(), Win32Window::kTrayMessage, Win32Window::kTrayIconId,
                 WM_LBUTTONDBLCLK);
    EXPECT_EQ(handler.tray, std::vector<TrayMouse>{TrayMouse::LeftDoubleClick})
        << "the double click still comes through";
    EXPECT_TRUE(window.addTrayIcon("已最小化到托盘"));
    const HWND hwnd = window.hwnd();
    window.close();
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = Win32Window::kTrayIconId;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data)) << "the close removed the one icon";
}

TEST_F(Win32Form, ClosingTheWindowTakesItsIconAway) {
    ASSERT_TRUE(window.addTrayIcon("已最小化到托盘"));
    window.close();
    EXPECT_FALSE(shellDeletes(form));
}

// A place kept from another arrangement of screens comes back onto this one.
TEST_F(Win32Form, AWindowMovedWhereNoScreenIsComesOntoTheNearestOne) {
    window.show();
    harness.settle();
    for (const TwipsPoint away : {TwipsPoint{-200000, 3000}, TwipsPoint{400000, 400000}}) {
        window.move(away);
        RECT r{};
        GetWindowRect(form, &r);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONULL), &monitor))
            << "on no screen at " << r.left << ", " << r.top;
        EXPECT_GE(r.left, monitor.rcWork.left);
        EXPECT_GE(r.top, monitor.rcWork.top);
    }
    window.move({1500, 1200}); // on the screen: exactly there
    EXPECT_EQ(window.position(), (TwipsPoint{1500, 1200}));
}

// Windows asks for the size at the new DPI before it suggests a rectangle: the
// size it is given is the one the window takes, so a window dragged across two
// screens of different scales does not bounce between them.
TEST_F(Win32Form, TheSizeAtANewDpiIsTheOneTheWindowTakes) {
    for (UINT dpi : {120u, 168u, 192u, 96u}) {
        SIZE size{};
        ASSERT_TRUE(SendMessageW(form, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&size)))
            << dpi;
        RECT r{};
        GetWindowRect(form, &r);
        RECT suggested{r.left, r.top, r.left + size.cx, r.top + size.cy};
        SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        GetWindowRect(form, &r);
        EXPECT_EQ(r.right - r.left, size.cx) << dpi;
        EXPECT_EQ(r.bottom - r.top, size.cy) << dpi;
    }
}

// Log-off and shut-down: Windows asks every top-level window, then tells it the
// session ends. No dialog at the end, which nobody would see; a file that could
// not be saved holds the end, with a reason, and is named once.
TEST(Win32SessionEnd, SavesWithoutADialogAndHoldsTheEndOnlyForWhatItCouldNotSave) {
    for (const std::string& problems : {std::string(), std::string("xinglu2.txt 没有保存")}) {
        SCOPED_TRACE(problems);
        Win32Harness harness;
        int saves = 0;
        std::vector<std::string> told;
        harness.windows.sessionEnd = {
            .save =
                [&] {
                    ++saves;
                    return problems;
                },
            .tell = [&](const std::string& text) { told.push_back(text); },
        };
        RecordingHandler first, second;
        const HWND a = harness.win32(harness.windows.load(kTestWindow, first)).hwnd();
        const HWND b = harness.win32(harness.windows.load(kTestWindow, second)).hwnd();
        const LRESULT mayEndA = SendMessageW(a, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        const LRESULT mayEndB = SendMessageW(b, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        if (!problems.empty())
            harness.waitUntil([&] { return !told.empty(); });
        harness.settle();
        EXPECT_EQ(mayEndA, problems.empty());
        EXPECT_EQ(mayEndB, problems.empty());
        EXPECT_EQ(told, problems.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{problems})
            << "said once, after the question was answered";
        EXPECT_FALSE(harness.windows.exitCode()) << "asked only: the session may go on";

        SendMessageW(a, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        EXPECT_EQ(harness.windows.exitCode(), 0);
        EXPECT_EQ(saves, 3) << "saved again at the end";
        EXPECT_EQ(told.size(), problems.empty() ? 0u : 1u) << "nothing told at the end";
        for (const auto* handler : {&first, &second})
            EXPECT_EQ(std::count(handler->events.begin(), handler->events.end(), "unload"), 0);
    }
}

TEST_F(Win32Form, ALineIsDrawnInItsColour) {
    window.show();
    harness.settle();
    UpdateWindow(form);
    const HWND line = harness.win32(window).controlWindow("Line1");
    RECT r{};
    GetClientRect(line, &r);
    EXPECT_EQ(r.right, 1);
    HDC dc = GetDC(line);
    const COLORREF colour = GetPixel(dc, 0, r.bottom / 2);
    ReleaseDC(line, dc);
    EXPECT_EQ(colour, GetSysColor(COLOR_WINDOWTEXT)) << "no colour of its own: the text colour";
    EXPECT_THROW(window.text("Line1"), std::out_of_range);
}

} // namespace
} // namespace tail::conformance
