// The Win32 backend's own behaviour (Windows build only, run under Wine).
#include "forms/form1_def.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_window_system.h"
#include "platform/win32/window_process.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tail {
namespace {

// A limit no test's clipboard text comes near.
constexpr std::size_t kAnySize = 1'000'000;

TEST(Wide, ExactNarrowingRefusesALoneSurrogate) {
    const std::pair<std::wstring, std::optional<std::string>> cases[] = {
        {L"", ""},
        {L"C:\\星鹿仔", "C:\\星鹿仔"},
        {L"\xd83d\xde00", "😀"},     // a pair: one character
        {L"a\xd800", std::nullopt}, // a high surrogate at the end
        {L"a\xdc00"
         L"b",
         std::nullopt},                  // a low one alone
        {L"\xde00\xd83d", std::nullopt}, // a pair the wrong way round
    };
    for (const auto& [wide, utf8] : cases)
        EXPECT_EQ(win32::narrowExact(wide), utf8) << win32::narrow(wide);
}

TEST(Wide, RoundTripsChineseAndLineEnds) {
    for (std::string text : {"", "abc", "星鹿仔贴吧小尾巴", "一\r\n二\n三\r", "😀 outside the BMP"})
        EXPECT_EQ(win32::narrow(win32::widen(text)), text);
    EXPECT_EQ(win32::widen("贴"), L"\u8d34");
}

struct Recorder : WindowHandler {
    Window* window = nullptr;
    int unloads = 0;
    void onLoad(Window& w) override { window = &w; }
    void onUnload() override { ++unloads; }
};

class Win32Form1 : public ::testing::Test {
  protected:
    HINSTANCE instance = GetModuleHandleW(nullptr);
    Win32WindowSystem windows{instance, "test"};
    Recorder handler;
    Window& form = windows.load(kForm1, handler);
};

TEST_F(Win32Form1, TextBoxesHandBackExactlyWhatTheyWereGiven) {
    // An edit box keeps CR LF, and a lone LF or CR inside a line, as they are.
    for (std::string text : {"", "\r\n", "一\r\n二\r\n", "lone\nLF and lone\rCR", "签名"}) {
        form.setText("Text2", text);
        EXPECT_EQ(form.text("Text2"), text);
    }
    std::string big; // past an edit box's default limit of 30000 characters
    while (big.size() < 70000)
        big += "a line of a long tail, 一行\r\n"; // lines: Wine's edit box is slow on one long line
    form.setText("Text1", big);
    EXPECT_EQ(form.text("Text1").size(), big.size());
}

TEST_F(Win32Form1, CheckBoxesAndCaptions) {
    EXPECT_EQ(form.value("Check1"), 0);
    form.setValue("Check1", 1);
    EXPECT_EQ(form.value("Check1"), 1);
    EXPECT_EQ(form.text("Label3"), "③号小尾巴：F10");
    EXPECT_EQ(form.text("Command1"), "作者主页");
}

TEST_F(Win32Form1, UnknownControlIsAnError) {
    EXPECT_THROW(form.text("Text9"), std::out_of_range);
    EXPECT_THROW(form.setValue("Timer2", 1), std::out_of_range); // a timer has no window
}

TEST_F(Win32Form1, CloseRunsTheUnloadOnce) {
    form.close();
    EXPECT_EQ(handler.unloads, 1);
}

TEST(Win32DesktopTest, ProgramFolderIsTheExesFolder) {
    Win32Desktop desktop(GetModuleHandleW(nullptr));
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::string exe = win32::narrow(path);
    const std::string folder = desktop.folders.programFolder().value_or("");
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '\\');
    EXPECT_EQ(exe.substr(0, exe.find_last_of('\\')), folder);
}

TEST(Win32DesktopTest, AKeyIsTakenByOneProgramAtATime) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    auto first = std::make_unique<Win32Desktop>(instance);
    Win32Desktop second(instance);
    EXPECT_TRUE(first->keys.takeKey(HotKey::F10, true));
    EXPECT_TRUE(first->keys.takeKey(HotKey::F10, true)) << "taken already";
    EXPECT_FALSE(second.keys.takeKey(HotKey::F10, true)) << "another has it";
    EXPECT_TRUE(second.keys.takeKey(HotKey::F9, true)) << "another key is free";
    EXPECT_TRUE(first->keys.takeKey(HotKey::F10, false));
    EXPECT_TRUE(second.keys.takeKey(HotKey::F10, true)) << "given back";
    EXPECT_TRUE(second.keys.takeKey(HotKey::F10, false));
    ASSERT_TRUE(first->keys.takeKey(HotKey::F10, true));
    first.reset();
    EXPECT_TRUE(second.keys.takeKey(HotKey::F10, true))
        << "a program that ends gives its keys back";
}

// In front of a window of higher rights Raw Input tells nothing, while a key the
// program has taken still comes as its hot key: that message tells of the press, once
// for a key held. (Where Raw Input told of it first, the message is that press's own:
// the Wine cases of a taken F10 see one paste a press.)
TEST(Win32DesktopTest, ATakenKeysMessageTellsOfAPressRawInputDidNot) {
    Win32Desktop desktop(GetModuleHandleW(nullptr));
    std::vector<HotKeyPress> presses;
    desktop.keys.onHotKeyDown([&](const HotKeyPress& press) { presses.push_back(press); });
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"XingluTailKeys", nullptr);
    ASSERT_TRUE(window);
    for (int message = 0; message < 3; ++message) // the press, then the held key's repeats
        SendMessageW(window, WM_HOTKEY, VK_F10, MAKELPARAM(0, VK_F10));
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].key, HotKey::F10);
    EXPECT_FALSE(presses[0].withModifier) << "only the key alone is taken";
    EXPECT_EQ(desktop.keys.keyState(HotKey::F10) & 0x0001, 0x0001) << "pressed since";
}

TEST(Win32DesktopTest, AClipboardWithoutTextGivesAnEmptyText) {
    Win32Desktop desktop(GetModuleHandleW(nullptr));
    ASSERT_EQ(desktop.clipboard.setClipboardText("x"), ClipboardSet::Done);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(desktop.clipboard.clipboardText(kAnySize), ClipboardText{});
}

// A character takes a UTF-16 unit at least: a text of more units than the reader
// takes characters is never converted. At the limit, the text is read.
TEST(Win32DesktopTest, AClipboardTextOfMoreUnitsThanTheReaderTakesIsTooLarge) {
    Win32Desktop desktop(GetModuleHandleW(nullptr));
    constexpr std::size_t kMost = 100'000;
    for (const std::size_t units : {kMost, kMost + 1}) {
        const std::wstring text = std::wstring(units - 1, L'a') + L"\n";
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        ASSERT_TRUE(h);
        std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(h);
        EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, h));
        CloseClipboard();
        const ClipboardText read = desktop.clipboard.clipboardText(kMost);
        if (units > kMost) {
            EXPECT_EQ(read.status, ClipboardText::Status::TooLarge);
            EXPECT_TRUE(read.text.empty());
        } else {
            EXPECT_EQ(read.status, ClipboardText::Status::Text);
            EXPECT_EQ(read.text.size(), units);
        }
    }
}

// This test program's file name, as the desktop names a program.
std::string ownProgramFile() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring full(path, n);
    return win32::narrow(full.substr(full.find_last_of(L"\\/") + 1));
}

TEST(Win32DesktopTest, AClipboardHeldOpenElsewhereIsBusyAndItsHolderNamed) {
    Win32Desktop desktop(GetModuleHandleW(nullptr));
    ASSERT_EQ(desktop.clipboard.setClipboardText("x"), ClipboardSet::Done);
    EXPECT_EQ(desktop.clipboard.clipboardHolder(), "") << "nobody holds it open";
    // Another thread, with a window of its own, stands for another program.
    struct Holder {
        HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        bool open = false;
    } holder;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* h = static_cast<Holder*>(p);
            HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                          nullptr, nullptr, nullptr);
            h->open = OpenClipboard(window);
            SetEvent(h->opened);
            WaitForSingleObject(h->release, 10000);
            if (h->open)
                CloseClipboard();
            DestroyWindow(window);
            return 0;
        },
        &holder, 0, nullptr);
    WaitForSingleObject(holder.opened, 10000);
    ASSERT_TRUE(holder.open);
    EXPECT_EQ(desktop.clipboard.clipboardText(kAnySize).status, ClipboardText::Status::Busy);
    EXPECT_EQ(desktop.clipboard.setClipboardText("y"), ClipboardSet::Busy);
    EXPECT_EQ(desktop.clipboard.clipboardHolder(), ownProgramFile());
    SetEvent(holder.release);
    // Messages are handled meanwhile: the holder's close tells the clipboard's owner.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    CloseHandle(thread);
    CloseHandle(holder.opened);
    CloseHandle(holder.release);
    EXPECT_EQ(desktop.clipboard.clipboardText(kAnySize).text, "x");
}

// A folder of its own per test run: claims are machine-wide.
std::string uniqueFolder(const char* name) {
    return "C:\\xinglu-claim-" + std::to_string(GetCurrentProcessId()) + "\\" + name;
}

// Another copy of the program, on a thread of its own with its own message loop,
// as another process would be. It claims the folder and, when a later start
// knocks, answers, or ends without answering (letting the claim go as the
// program's end does, or abandoning it as a killed program does).
class OtherCopy {
  public:
    enum class OnKnock { Answer, EndUnanswered, Killed };

    OtherCopy(std::string folder, OnKnock onKnock) : folder_(std::move(folder)), onKnock_(onKnock) {
        thread_ = std::thread([this] { run(); });
        WaitForSingleObject(ready_, 10000);
    }
    ~OtherCopy() {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        CloseHandle(ready_);
    }
    OtherCopy(const OtherCopy&) = delete;
    OtherCopy& operator=(const OtherCopy&) = delete;

    bool claimed = false;
    std::atomic<int> knocks{0};

  private:
    void run() {
        threadId_ = GetCurrentThreadId();
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue, for WM_QUIT
        if (onKnock_ == OnKnock::Killed) {
            // Dies holding the claim: no window is left to knock on, and the claim is
            // abandoned when the thread ends.
            const std::wstring name = L"Local\\" + Win32SingleCopy::claimName(folder_);
            claimed = CreateMutexW(nullptr, TRUE, name.c_str()) != nullptr;
            SetEvent(ready_);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return;
        }
        Win32Desktop desktop(GetModuleHandleW(nullptr));
        claimed =
            desktop.singleCopy.claimDataFolder(folder_, [this](std::function<void()> cameForward) {
                ++knocks;
                if (onKnock_ == OnKnock::Answer)
                    cameForward();
                else
                    PostQuitMessage(0); // its end lets the claim go
            });
        SetEvent(ready_);
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
    }

    std::string folder_;
    OnKnock onKnock_;
    HANDLE ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD threadId_ = 0;
    std::thread thread_;
};

// A later start on a thread of its own, while this thread's loop runs.
bool startWhileRunning(const std::string& folder) {
    std::future<bool> start = std::async(std::launch::async, [folder] {
        Win32Desktop later(GetModuleHandleW(nullptr));
        return later.singleCopy.claimDataFolder(
            folder, [](auto) { ADD_FAILURE() << "a start that gave way"; });
    });
    while (start.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    return start.get();
}

TEST(Win32DataFolderClaim, ASecondStartGivesWayOnceTheFirstHasComeForward) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::string folder = uniqueFolder("brisvan");
    auto first = std::make_unique<OtherCopy>(folder, OtherCopy::OnKnock::Answer);
    ASSERT_TRUE(first->claimed);

    std::string other = folder;
    for (char& c : other)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (int start = 1; start <= 2; ++start) {
        Win32Desktop second(instance);
        EXPECT_FALSE(second.singleCopy.claimDataFolder(other + "\\", [](auto) { ADD_FAILURE(); }))
            << "the same folder, written another way";
        EXPECT_EQ(first->knocks, start);
    }

    Win32Desktop elsewhere(instance);
    EXPECT_TRUE(elsewhere.singleCopy.claimDataFolder(uniqueFolder("brisvan2"), [](auto) {}))
        << "another folder runs on its own";

    first.reset(); // the first copy ends: the folder is free again
    Win32Desktop third(instance);
    EXPECT_TRUE(third.singleCopy.claimDataFolder(folder, [](auto) {}));
}

// The copy that has the folder is ending when a later start knocks: that start
// waits for the claim, takes it, and answers the next start itself.
TEST(Win32DataFolderClaim, AStartTakesTheClaimOfACopyThatEndsInsteadOfAnswering) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const auto onKnock : {OtherCopy::OnKnock::EndUnanswered, OtherCopy::OnKnock::Killed}) {
        SCOPED_TRACE(onKnock == OtherCopy::OnKnock::Killed ? "killed" : "ends unanswered");
        const std::string folder = uniqueFolder("ending");
        OtherCopy ending(folder, onKnock);
        ASSERT_TRUE(ending.claimed);
        Win32Desktop next(instance);
        int knocks = 0;
        EXPECT_TRUE(next.singleCopy.claimDataFolder(folder, [&](std::function<void()> cameForward) {
            ++knocks;
            cameForward();
        }));
        EXPECT_EQ(ending.knocks, onKnock == OtherCopy::OnKnock::Killed ? 0 : 1);
        EXPECT_FALSE(startWhileRunning(folder)) << "the next start gives way to it";
        EXPECT_EQ(knocks, 1);
    }
}

// The Unix path of a Windows path, from Wine's own function; "" where there is none.
std::string unixPathOf(const std::wstring& path) {
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    char* name = unixFileName ? unixFileName(path.c_str()) : nullptr;
    if (!name)
        return {};
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

TEST(Win32DataFolderClaim, OneFolderOneNameHoweverItIsWritten) {
    // FNV-1a 64 of the UTF-16 units of "c:\tail\brisvan": the name every version uses
    // for a folder written as the file system names it.
    EXPECT_EQ(Win32SingleCopy::claimName("C:\\Tail\\brisvan"), L"xinglu-tail-d8d849d7ffc5c0af");

    const std::string base = uniqueFolder("");
    const std::string root = base + "Long Folder Name";
    const std::string data = root + "\\brisvan";
    // Left by an earlier run whose process had the same id, perhaps: made as needed.
    for (const std::string& folder : {base, root})
        CreateDirectoryW(win32::widen(folder).c_str(), nullptr);
    RemoveDirectoryW(win32::widen(data).c_str());
    std::string upper = data, slashes = data;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    wchar_t shortRoot[MAX_PATH] = L"", current[MAX_PATH] = L"";
    ASSERT_GT(GetShortPathNameW(win32::widen(root).c_str(), shortRoot, MAX_PATH), 0u);
    GetCurrentDirectoryW(MAX_PATH, current);
    // Wine's Z: drive is the Unix root: a second drive letter for every folder.
    std::string onZ = unixPathOf(win32::widen(data));
    std::replace(onZ.begin(), onZ.end(), '/', '\\');

    struct Case {
        const char* what;
        std::string a, b;
        bool same;
    } cases[] = {
        {"a trailing separator", data, data + "\\", true},
        {"forward slashes", data, slashes + "/", true},
        {"letters in another case", data, upper, true},
        {"dot-dot", data, root + "\\x\\..\\.\\brisvan", true},
        {"a short name", data, win32::narrow(shortRoot) + "\\brisvan", true},
        {"another drive letter", data, onZ.empty() ? "" : "Z:" + onZ, true},
        {"relative to the current folder", "brisvan", win32::narrow(current) + "\\brisvan", true},
        {"another folder", data, data + "2", false},
        {"another parent", data, base + "Other\\brisvan", false},
    };
    EXPECT_NE(win32::narrow(shortRoot), root) << "Wine gives long names short ones";
    EXPECT_FALSE(onZ.empty()) << "under Wine";
    const std::wstring before = Win32SingleCopy::claimName(data);
    for (const char* state : {"before the folder exists", "after it was made"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(state) + ": " + c.what);
            if (c.b.empty())
                continue;
            EXPECT_EQ(Win32SingleCopy::claimName(c.a) == Win32SingleCopy::claimName(c.b), c.same)
                << c.a << " | " << c.b;
        }
        CreateDirectoryW(win32::widen(data).c_str(), nullptr);
    }
    EXPECT_EQ(Win32SingleCopy::claimName(data), before) << "the name it had before it was made";
    RemoveDirectoryW(win32::widen(data).c_str());
    RemoveDirectoryW(win32::widen(root).c_str());
    RemoveDirectoryW(win32::widen(base).c_str());
}

TEST(Win32DesktopTest, ClipboardHoldsTheTextPutOnIt) {
    Win32Desktop desktop(GetModuleHandleW(nullptr));
    for (std::string text : {"星鹿仔\r\n第二行\r\n", "x"}) {
        ASSERT_EQ(desktop.clipboard.setClipboardText(text), ClipboardSet::Done);
        EXPECT_EQ(desktop.clipboard.clipboardText(kAnySize).text, text); // rendered on request
    }
}

// Runs rights_probe, from beside this test program, on `window` under `token`
// (nullptr: this process's own); its exit code, or -1 when it could not be run.
int probeRights(HWND window, HANDLE token) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring probe(path, n);
    probe = probe.substr(0, probe.find_last_of(L"\\/") + 1) + L"rights_probe.exe";
    std::wstring command =
        L"\"" + probe + L"\" " + std::to_wstring(reinterpret_cast<std::uintptr_t>(window));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    const BOOL made =
        token ? CreateProcessAsUserW(token, probe.c_str(), command.data(), nullptr, nullptr, FALSE,
                                     0, nullptr, nullptr, &start, &process)
              : CreateProcessW(probe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &start, &process);
    if (!made)
        return -1;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, 30'000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

// A program started normally beside a window of an administrator's program: its keys
// would be dropped there. The test stands for the administrator's program, and runs
// the probe once with its own token and once with its limited twin, which a program
// the same user starts without elevation has.
TEST(Win32DesktopTest, AProgramRunningAsAdministratorRunsAboveAProgramStartedNormally) {
    HANDLE own = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own));
    TOKEN_ELEVATION_TYPE type{};
    DWORD size = 0;
    GetTokenInformation(own, TokenElevationType, &type, sizeof type, &size);
    TOKEN_LINKED_TOKEN limited{};
    const bool twin = type == TokenElevationTypeFull &&
                      GetTokenInformation(own, TokenLinkedToken, &limited, sizeof limited, &size);
    CloseHandle(own);
    if (!twin)
        GTEST_SKIP() << "the tests do not run elevated with a limited twin (Wine does)";
    HWND window = CreateWindowExW(0, L"STATIC", L"administrator's", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    EXPECT_FALSE(win32::runsAbove(window)) << "the program's own window";
    EXPECT_EQ(probeRights(window, nullptr), 0) << "a program with the same rights";
    EXPECT_EQ(probeRights(window, limited.LinkedToken), 1) << "a program started normally";
    EXPECT_EQ(probeRights(nullptr, limited.LinkedToken), 0) << "no window";
    DestroyWindow(window);
    CloseHandle(limited.LinkedToken);
}

} // namespace
} // namespace tail
