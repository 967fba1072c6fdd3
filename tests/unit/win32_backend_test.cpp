// The Win32 backend's own behaviour (Windows build only, run under Wine).
#include "platform/win32/wide.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_window_system.h"
#include "windows/form1_def.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tail {
namespace {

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

TEST(Win32DesktopTest, ClipboardHoldsTheTextPutOnIt) {
    Win32Desktop desktop(GetModuleHandleW(nullptr));
    for (std::string text : {"星鹿仔\r\n第二行\r\n", "x"}) {
        ASSERT_EQ(desktop.setClipboardText(text), ClipboardSet::Done);
        EXPECT_EQ(desktop.clipboardText(), text); // rendered on request
    }
}

} // namespace
} // namespace tail
