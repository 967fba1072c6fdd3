// The Win32 browser control (Windows build only, run under Wine): built in its
// panel or refused cleanly, sent to a page that a local server sees requested,
// and its document mode asked for once per program; its events' sink refuses what
// would ask the user or leave the window. Wine's control requests a page but,
// without Wine's HTML engine, shows none.
#include "platform/win32/browser_site.h"
#include "platform/win32/win32_window.h"
#include "platform/win32/win32_window_system.h"

#include <array>
#include <atomic>
#include <chrono>
#include <exdispid.h>
#include <gtest/gtest.h>
#include <ole2.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <winsock2.h>

namespace tail {
namespace {

using Clock = std::chrono::steady_clock;

// A panel of 2000 x 1500 twips holding a browser that starts 600 twips left of it
// and is larger than it, as the signature page's does.
constexpr std::array kControls = [] {
    ControlDef panel{};
    panel.kind = ControlKind::PictureBox;
    panel.name = "Picture1";
    panel.rect = {120, 120, 2000, 1500};
    panel.tabIndex = 0;
    ControlDef browser{};
    browser.kind = ControlKind::Browser;
    browser.name = "WebBrowser1";
    // The position is relative to the panel named in `parent`, not to the window. At 15 twips a
    // pixel, the scale the layout test expects, it starts 40 pixels left of the panel's edge and
    // is 200 pixels square.
    browser.rect = {-600, 0, 3000, 3000};
    browser.tabIndex = 1;
    browser.parent = "Picture1";
    return std::array{panel, browser};
}();

const WindowDef kBrowserWindow{
    .name = "BrowserForm",
    .caption = "browser window",
    .clientWidth = 2400,
    .clientHeight = 1800,
    .controls = kControls,
};

struct Loaded : WindowHandler {
    // Stays false when load() throws before it calls onLoad, which the test without OLE checks.
    bool loaded = false;
    void onLoad(Window&) override { loaded = true; }
};

// Dispatches messages until `done()` or `bound` ms passed; true when done.
template <class F> bool pumpUntil(F done, int bound) {
    // With a bound of 0 and a `done` that is never true, the loop empties the queue once and
    // returns false; the tests use this to flush pending messages. The bound is looked at only
    // once the queue is empty.
    const auto deadline = Clock::now() + std::chrono::milliseconds(bound);
    MSG msg;
    while (!done()) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // The messages just dispatched may have met the condition, so it is asked once more before
        // giving up.
        if (Clock::now() >= deadline)
            return done();
        // Wakes on new input or after 20 ms. The timeout matters for conditions another thread
        // changes, such as the server's request count, which post no message here.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

int threadWindows() {
    int count = 0;
    // Counts only the thread's top-level windows, not their children. The callback gets the
    // counter's address through its LPARAM and returns TRUE to go on to the next window.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND, LPARAM n) {
            ++*reinterpret_cast<int*>(n);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// One HTTP request on 127.0.0.1, answered with a page whose scripts ask for dialogs.
class PageServer {
  public:
    PageServer() {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // The port stays 0, so the system picks a free one, and getsockname below reads back
        // which. Listening starts before the constructor ends, so a client may connect as soon as
        // url() can be called.
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof at;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
            listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            throw std::runtime_error("no local server");
        port_ = ntohs(at.sin_port);
        // Started last, when the listener is ready and the members declared after thread_ have
        // their initial values, since serve() uses them at once.
        thread_ = std::thread([this] { serve(); });
    }
    ~PageServer() {
        // Has to come before the join: serve() leaves its loop only when accept fails, so joining
        // first would wait forever.
        closesocket(listener_); // ends a waiting accept
        thread_.join();
        WSACleanup();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/page"; }
    int requests() const { return requests_; }
    // The first request's first line, once requests() counts it.
    std::string firstLine() const { return requestLine_; }

  private:
    void serve() {
        for (;;) {
            // Connections are answered one after another, each with the same page whatever it asks
            // for.
            SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            char buffer[2048];
            // Whatever one recv brings is taken as the request. A result of 0 (closed by the
            // client) or a negative one (an error) is neither answered nor counted.
            const int got = recv(client, buffer, sizeof buffer - 1, 0);
            if (got > 0) {
                std::string request(buffer, static_cast<std::size_t>(got));
                // Written only while the count is 0, so the string no longer changes once another
                // thread has seen a count and may read it.
                if (requests_ == 0)
                    requestLine_ = request.substr(0, request.find("\r\n"));
                // The response gives no length; under HTTP/1.0 the closing of the connection marks
                // the end of the page.
                static constexpr char kPage[] =
                    "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                    "<html><body><script>alert('a');confirm('b');nosuch();</script></body></html>";
                send(client, kPage, sizeof kPage - 1, 0);
                // The atomic increment comes after the write to requestLine_, so a thread that
                // sees the new count also sees the finished line.
                ++requests_;
            }
            closesocket(client);
        }
    }

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> requests_{0};
    std::string requestLine_; // written before requests_ counts it
};

// An event as the control raises it: its arguments in order (DISPPARAMS holds
// them last first), one of them the by-reference "cancel".
struct BrowserEvent {
    const char* what;
    DISPID id;
    std::vector<VARTYPE> arguments; // the cancel is VT_BYREF | VT_BOOL
    // For DISPID_FILEDOWNLOAD this decides the outcome: true means the control is showing a
    // document itself, and cancelling that would stop ordinary pages.
    bool firstIsTrue;               // the first argument, where it is a Boolean
    // The expected answer, compared with what the sink leaves in the cancel argument.
    bool cancelled;
};

const BrowserEvent kBrowserEvents[] = {
    {"a file download", DISPID_FILEDOWNLOAD, {VT_BOOL, VT_BYREF | VT_BOOL}, false, true},
    {"the page the control shows", DISPID_FILEDOWNLOAD, {VT_BOOL, VT_BYREF | VT_BOOL}, true, false},
    {"window.open", DISPID_NEWWINDOW2, {VT_BYREF | VT_DISPATCH, VT_BYREF | VT_BOOL}, false, true},
    {"a link to a new window",
     DISPID_NEWWINDOW3,
     {VT_BYREF | VT_DISPATCH, VT_BYREF | VT_BOOL, VT_I4, VT_BSTR, VT_BSTR},
     false,
     true},
    {"the page's window.close", DISPID_WINDOWCLOSING, {VT_BOOL, VT_BYREF | VT_BOOL}, false, true},
    {"a child window closing", DISPID_WINDOWCLOSING, {VT_BOOL, VT_BYREF | VT_BOOL}, true, true},
};

TEST(Win32BrowserEvents, OnlyWhatWouldAskTheUserOrLeaveTheWindowIsCancelled) {
    for (const BrowserEvent& e : kBrowserEvents) {
        SCOPED_TRACE(e.what);
        auto* sink = new win32::BrowserEvents;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        IDispatch* newWindow = nullptr;
        // The elements start zeroed, so a VT_I4 argument, which no branch below fills, is 0.
        std::vector<VARIANT> arguments(e.arguments.size());
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            // Fills the array from its end, as DISPPARAMS wants. With five arguments the cancel at
            // i = 1 lands at index 5 - 1 - 1 = 3; with two it lands at index 0.
            VARIANT& v = arguments[arguments.size() - 1 - i];
            VariantInit(&v);
            v.vt = e.arguments[i];
            if (v.vt == (VT_BYREF | VT_BOOL))
                v.pboolVal = &cancel;
            else if (v.vt == (VT_BYREF | VT_DISPATCH))
                v.ppdispVal = &newWindow;
            else if (v.vt == VT_BOOL)
                v.boolVal = i == 0 && e.firstIsTrue ? VARIANT_TRUE : VARIANT_FALSE;
            else if (v.vt == VT_BSTR)
                v.bstrVal = nullptr;
        }
        DISPPARAMS params{arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
        EXPECT_EQ(
            sink->Invoke(e.id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            S_OK);
        // VARIANT_TRUE is -1, not 1, so the flag is compared with the COM constants and not with a
        // C++ bool.
        EXPECT_EQ(cancel, e.cancelled ? VARIANT_TRUE : VARIANT_FALSE);
        sink->Release();
    }
}

TEST(Win32Browser, WithoutOleOnTheThreadTheLoadFailsAndLeavesNothing) {
    Win32WindowSystem windows(GetModuleHandleW(nullptr), "browser");
    Loaded handler;
    // Taken after the window system is built, so that windows it may own count on both sides and
    // only the load's leftovers would show.
    const int before = threadWindows();
    EXPECT_THROW(windows.load(kBrowserWindow, handler), std::runtime_error);
    EXPECT_FALSE(handler.loaded);
    EXPECT_EQ(threadWindows(), before) << "no window of it stays";
}

class Win32BrowserWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // OLE is initialised per thread, so this has to run on the thread that loads the window,
        // and before the load.
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        try {
            window_ = &static_cast<Win32Window&>(windows_.load(kBrowserWindow, handler_));
        } catch (const std::runtime_error& e) {
            // Skipping here keeps the test body from running, but TearDown still does, with
            // window_ null.
            GTEST_SKIP() << "this system has no web browser control: " << e.what();
        }
    }
    void TearDown() override {
        // The window closes and its last messages are dispatched while OLE is still up; only then
        // is OLE ended, as the control is a COM object.
        if (window_)
            window_->close();
        pumpUntil([] { return false; }, 0);
        OleUninitialize();
    }

    static LSTATUS emulationValue(DWORD* value) {
        DWORD size = sizeof *value;
        // Succeeds only where the value exists and is a DWORD; a missing value gives an error code
        // and not a zero.
        return RegGetValueW(HKEY_CURRENT_USER,
                            L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                            L"FEATURE_BROWSER_EMULATION",
                            L"unit_tests.exe", RRF_RT_REG_DWORD, nullptr, value, &size);
    }

    Win32WindowSystem windows_{GetModuleHandleW(nullptr), "browser"};
    Loaded handler_;
    Win32Window* window_ = nullptr;
};

TEST_F(Win32BrowserWindow, SitsInItsPanelWhichCutsItsLeftStrip) {
    window_->show();
    pumpUntil([] { return false; }, 0);
    const HWND browser = window_->controlWindow("WebBrowser1");
    EXPECT_EQ(GetParent(browser), window_->controlWindow("Picture1"));
    RECT r{};
    GetWindowRect(browser, &r);
    // Treats the rectangle as two points and turns screen coordinates into the panel's client
    // coordinates, the ones the control's position is given in.
    MapWindowPoints(HWND_DESKTOP, GetParent(browser), reinterpret_cast<POINT*>(&r), 2);
    // -600 / 15 = -40 and 3000 / 15 = 200. The browser keeps its full size although the panel is
    // only about 133 pixels wide: the panel clips its child and does not shrink it.
    EXPECT_EQ(r.left, -40);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 200);
    EXPECT_TRUE(GetWindow(browser, GW_CHILD)) << "the control's own window fills it";
    // The panel exists but is no browser, so naming it is refused just as a wrong name would be.
    EXPECT_THROW(window_->navigate("Picture1", WebAddress::parse("http://127.0.0.1/").value()),
                 std::out_of_range);
}

TEST_F(Win32BrowserWindow, NavigateReturnsAtOnceAndThePageIsRequested) {
    PageServer server;
    window_->show();
    window_->navigate("WebBrowser1", WebAddress::parse(server.url()).value());
    EXPECT_EQ(server.requests(), 0) << "the page loads once navigate has returned";
    ASSERT_TRUE(pumpUntil([&] { return server.requests() > 0; }, 15000)) << "no request came";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the HTTP minor version open.
    EXPECT_EQ(server.firstLine().rfind("GET /page HTTP/1.", 0), 0u) << server.firstLine();
    // The page's alert, confirmation and script error show nothing of their own.
    pumpUntil([] { return false; }, 500);
    EXPECT_EQ(GetWindow(window_->hwnd(), GW_ENABLEDPOPUP), nullptr) << "no dialog";
}

TEST_F(Win32BrowserWindow, TheNewestDocumentModeIsAskedForUnlessAValueIsThere) {
    // The fixture's browser has made the value; another one set stays.
    DWORD value = 0;
    ASSERT_EQ(emulationValue(&value), ERROR_SUCCESS);
    EXPECT_EQ(value, 11001u);
    const wchar_t* key = L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                         L"FEATURE_BROWSER_EMULATION";
    // Differs from the value expected above, so that a load overwriting it would show.
    const DWORD chosen = 10001;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"unit_tests.exe", REG_DWORD, &chosen,
                              sizeof chosen),
              ERROR_SUCCESS);
    Loaded other;
    windows_.load(kBrowserWindow, other).close();
    ASSERT_EQ(emulationValue(&value), ERROR_SUCCESS);
    EXPECT_EQ(value, 10001u) << "a value the user set stays";
    // Left in the registry, 10001 would be kept by the next run's loads too, and the first check
    // of this test would then fail.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"unit_tests.exe");
}

} // namespace
} // namespace tail
