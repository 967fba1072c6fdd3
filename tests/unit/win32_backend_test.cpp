// The Win32 backend's own behaviour (Windows build only, run under Wine).
#include "platform/win32/wide.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_window_system.h"
#include "store/tail_files.h"
#include "windows/form1_def.h"

#include <cctype>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tail {
namespace {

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
    const std::string folder = desktop.programFolder().value_or("");
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '\\');
    EXPECT_EQ(exe.substr(0, exe.find_last_of('\\')), folder);
}

TEST(Win32DesktopTest, AClipboardWithoutTextGivesAnEmptyText) {
    Win32Desktop desktop(GetModuleHandleW(nullptr));
    ASSERT_EQ(desktop.setClipboardText("x"), ClipboardSet::Done);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(desktop.clipboardText(), ClipboardText{});
}

// A UTF-16 unit takes a byte of a tail file at least: more of them than a tail file
// holds bytes make a text the next start would refuse, never converted. Just
// below that, the text is read.
TEST(Win32DesktopTest, AClipboardTextOfMoreUnitsThanATailFileHoldsBytesIsTooLarge) {
    Win32Desktop desktop(GetModuleHandleW(nullptr));
    for (const std::size_t units : {std::size_t(kMaxTailFileBytes), kMaxTailFileBytes + 1}) {
        const std::wstring text = std::wstring(units - 1, L'a') + L"\n";
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        ASSERT_TRUE(h);
        std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(h);
        EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, h));
        CloseClipboard();
        const ClipboardText read = desktop.clipboardText();
        if (units > kMaxTailFileBytes) {
            EXPECT_EQ(read.status, ClipboardText::Status::TooLarge);
            EXPECT_TRUE(read.text.empty());
        } else {
            EXPECT_EQ(read.status, ClipboardText::Status::Text);
            EXPECT_EQ(read.text.size(), units);
        }
    }
}

TEST(Win32DesktopTest, AClipboardHeldOpenElsewhereCannotBeRead) {
    Win32Desktop desktop(GetModuleHandleW(nullptr));
    ASSERT_EQ(desktop.setClipboardText("x"), ClipboardSet::Done);
    // Another thread stands for another program.
    struct Holder {
        HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        bool open = false;
    } holder;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* h = static_cast<Holder*>(p);
            h->open = OpenClipboard(nullptr);
            SetEvent(h->opened);
            WaitForSingleObject(h->release, 10000);
            if (h->open)
                CloseClipboard();
            return 0;
        },
        &holder, 0, nullptr);
    WaitForSingleObject(holder.opened, 10000);
    ASSERT_TRUE(holder.open);
    EXPECT_EQ(desktop.clipboardText().status, ClipboardText::Status::Unreadable);
    EXPECT_EQ(desktop.setClipboardText("y"), ClipboardSet::Busy);
    SetEvent(holder.release);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(holder.opened);
    CloseHandle(holder.release);
    EXPECT_EQ(desktop.clipboardText().text, "x");
}

// A folder of its own per test run: claims are machine-wide.
std::string uniqueFolder(const char* name) {
    return "C:\\xinglu-claim-" + std::to_string(GetCurrentProcessId()) + "\\" + name;
}

void dispatchPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

TEST(Win32DataFolderClaim, ASecondCopyGivesWayAndTheFirstComesForward) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::string folder = uniqueFolder("brisvan");
    int comeForward = 0;
    auto first = std::make_unique<Win32Desktop>(instance);
    ASSERT_TRUE(first->claimDataFolder(folder, [&] { ++comeForward; }));

    Win32Desktop second(instance);
    std::string other = folder;
    for (char& c : other)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(second.claimDataFolder(other + "\\", [] { ADD_FAILURE() << "second called"; }))
        << "the same folder, written another way";
    EXPECT_EQ(comeForward, 0) << "runs when its message is dispatched";
    dispatchPending();
    EXPECT_EQ(comeForward, 1);

    Win32Desktop elsewhere(instance);
    EXPECT_TRUE(elsewhere.claimDataFolder(uniqueFolder("brisvan2"), [] {}))
        << "another folder runs on its own";

    first.reset(); // the first copy ends: the folder is free again
    Win32Desktop third(instance);
    EXPECT_TRUE(third.claimDataFolder(folder, [] {}));
    dispatchPending();
    EXPECT_EQ(comeForward, 1);
}

TEST(Win32DataFolderClaim, EveryWayOfWritingTheFolderHasOneName) {
    const std::wstring name = Win32Desktop::claimName("C:\\Tail\\brisvan");
    // FNV-1a 64 of the UTF-16 units of "c:\tail\brisvan": the name every version uses.
    EXPECT_EQ(name, L"xinglu-tail-d8d849d7ffc5c0af");
    for (const char* same : {"c:\\tail\\BRISVAN", "C:/Tail/brisvan/", "C:\\Tail\\x\\..\\brisvan"})
        EXPECT_EQ(Win32Desktop::claimName(same), name) << same;
    EXPECT_NE(Win32Desktop::claimName("C:\\Tail2\\brisvan"), name);
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    EXPECT_EQ(Win32Desktop::claimName("brisvan"),
              Win32Desktop::claimName(win32::narrow(current) + "\\brisvan"))
        << "a relative path is taken from the current folder";
}

TEST(Win32DesktopTest, ClipboardHoldsTheTextPutOnIt) {
    Win32Desktop desktop(GetModuleHandleW(nullptr));
    for (std::string text : {"星鹿仔\r\n第二行\r\n", "x"}) {
        ASSERT_EQ(desktop.setClipboardText(text), ClipboardSet::Done);
        EXPECT_EQ(desktop.clipboardText().text, text); // rendered on request
    }
}

} // namespace
} // namespace tail
