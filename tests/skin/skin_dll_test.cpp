// SkinH.dll in a process of its own, loaded by full path as the program loads it: the
// colour and erase answers of windows made after the attach, and of one made before.
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace tail {
namespace {

// These repeat the colours that SetUpTestSuite writes to test.she, so change both together:
// "#dce6f0" there is RGB(0xdc, 0xe6, 0xf0) here. The skin's text is in red, green, blue order,
// while a COLORREF keeps red in its lowest byte.
constexpr COLORREF kSkinWindow = RGB(0xdc, 0xe6, 0xf0);
constexpr COLORREF kSkinLabel = RGB(0x1f, 0x2d, 0x3d);
constexpr COLORREF kSkinBox = RGB(0xfb, 0xfd, 0xff);
constexpr COLORREF kSkinBoxText = RGB(0x10, 0x18, 0x20);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr wchar_t kClass[] = L"SkinDllTestForm";

// A form as the program makes one: controls whose id is 1 it colours red itself.
LRESULT CALLBACK formProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // For this message wp carries the device context to prepare and lp the control asking. The
    // text colour travels back in the context, the background as the returned brush, which belongs
    // to the system and is not to be deleted.
    if (msg == WM_CTLCOLORSTATIC && GetDlgCtrlID(reinterpret_cast<HWND>(lp)) == 1) {
        SetTextColor(reinterpret_cast<HDC>(wp), kRed);
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

struct Form {
    HWND hwnd = nullptr, plainLabel = nullptr, redLabel = nullptr, box = nullptr;
    Form() {
        hwnd = CreateWindowExW(0, kClass, L"form", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
        auto child = [&](const wchar_t* cls, int id) {
            // For a child window the menu argument carries the control's id, which formProc and
            // GetDlgItem use to find it.
            return CreateWindowExW(0, cls, L"text", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, hwnd,
                                   reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
        };
        redLabel = child(L"STATIC", 1);
        plainLabel = child(L"STATIC", 2);
        box = child(L"EDIT", 3);
    }
    // Destroying the form destroys its child controls with it.
    ~Form() { DestroyWindow(hwnd); }
};

struct Answer {
    COLORREF brush, text;
};

// Plays the part of a control about to paint: it sends the form the colour message with a scratch
// device context, then reads the brush's colour and the text colour left in that context. The
// brush stays the property of whoever answered. If no brush comes back, lb stays zeroed and the
// colour reads as black.
Answer ask(HWND form, UINT msg, HWND control) {
    HDC dc = CreateCompatibleDC(nullptr);
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(form, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    LOGBRUSH lb{};
    GetObjectW(brush, sizeof lb, &lb);
    const Answer answer{lb.lbColor, GetTextColor(dc)};
    DeleteDC(dc);
    return answer;
}

COLORREF erased(HWND form) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context because a new memory context holds a single
    // monochrome pixel, which could neither show the skin's colour nor contain the point (1, 1)
    // read below.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(form, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const COLORREF pixel = GetPixel(dc, 1, 1);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixel;
}

class SkinDllTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = formProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        // A class background may be a system colour's index plus one in place of a brush handle.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        RegisterClassW(&wc);
        // Has to come before the library is loaded: this is the window that exists already when
        // the skin attaches.
        before = new Form;
        wchar_t exe[MAX_PATH];
        // The argument call fills exe and returns its length, so the string is built from the
        // finished path. Everything after the last backslash is then replaced: "C:\t\a.exe"
        // becomes "C:\t\SkinH.dll".
        std::wstring dll(exe, GetModuleFileNameW(nullptr, exe, MAX_PATH));
        dll.replace(dll.find_last_of(L'\\') + 1, std::wstring::npos, L"SkinH.dll");
        // The flag for the library's own folder requires a full path. With these two flags, its
        // dependencies are looked for only beside it and in System32.
        module = LoadLibraryExW(dll.c_str(), nullptr,
                                LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        ASSERT_TRUE(module) << GetLastError();
        auto attach = reinterpret_cast<int (*)()>(
            reinterpret_cast<void*>(GetProcAddress(module, "SkinH_Attach")));
        auto attachEx = reinterpret_cast<int (*)(const char*, const char*)>(
            reinterpret_cast<void*>(GetProcAddress(module, "SkinH_AttachEx")));
        ASSERT_TRUE(attach && attachEx);
        EXPECT_EQ(attach(), 1);
        // A skin file that is missing is answered with 0. The valid one attached last is the skin
        // the tests expect.
        EXPECT_EQ(attachEx((folder->path / "missing.she").string().c_str(), ""), 0);
        writeBytes(folder->path / "test.she", "window.background = #dce6f0\n"
                                              "label.text = #1f2d3d\n"
                                              "textbox.background = #fbfdff\n"
                                              "textbox.text = #101820\n");
        EXPECT_EQ(attachEx((folder->path / "test.she").string().c_str(), ""), 1);
    }
    static void TearDownTestSuite() {
        delete before;
        delete folder;
    }
    // Created during static initialisation, so it is there before SetUpTestSuite writes skin files
    // into it; TearDownTestSuite deletes it.
    static inline TempFolder* folder = new TempFolder;
    static inline Form* before = nullptr;
    static inline HMODULE module = nullptr;
};

TEST_F(SkinDllTest, AWindowMadeLaterIsSkinned) {
    Form form;
    EXPECT_EQ(erased(form.hwnd), kSkinWindow);
    const Answer label = ask(form.hwnd, WM_CTLCOLORSTATIC, form.plainLabel);
    EXPECT_EQ(label.brush, kSkinWindow);
    EXPECT_EQ(label.text, kSkinLabel);
    const Answer box = ask(form.hwnd, WM_CTLCOLOREDIT, form.box);
    EXPECT_EQ(box.brush, kSkinBox);
    EXPECT_EQ(box.text, kSkinBoxText);
}

TEST_F(SkinDllTest, AWindowMadeBeforeIsSkinnedByTheAttach) {
    EXPECT_EQ(erased(before->hwnd), kSkinWindow);
    EXPECT_EQ(ask(before->hwnd, WM_CTLCOLORSTATIC, before->plainLabel).text, kSkinLabel);
}

TEST_F(SkinDllTest, ALabelTheProgramColoursKeepsItsTextOnTheSkin) {
    Form later;
    for (HWND form : {before->hwnd, later.hwnd}) {
        // formProc answers this label with red text and the button face brush. The skin is
        // expected to leave the red alone and put its window colour in place of that brush.
        const Answer red = ask(form, WM_CTLCOLORSTATIC, GetDlgItem(form, 1));
        EXPECT_EQ(red.text, kRed);
        EXPECT_EQ(red.brush, kSkinWindow);
    }
}

// Last: it applies a second skin over the first.
TEST_F(SkinDllTest, ControlsWithoutAFontOfTheirOwnGetTheSkinsFont) {
    Form form;
    HFONT own = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    // The box must have its font before the second attach, since the test is that the skin passes
    // over a control that already has one.
    SendMessageW(form.box, WM_SETFONT, reinterpret_cast<WPARAM>(own), FALSE);
    // The first family is one that does not exist, so the skin has to move on to the second.
    writeBytes(folder->path / "font.she", "window.background = #dce6f0\n"
                                          "font.families = No Such Family, Noto Sans CJK SC\n"
                                          "font.size = 12\n");
    auto attachEx = reinterpret_cast<int (*)(const char*, const char*)>(
        reinterpret_cast<void*>(GetProcAddress(module, "SkinH_AttachEx")));
    ASSERT_EQ(attachEx((folder->path / "font.she").string().c_str(), ""), 1);

    auto fontOf = [](HWND control) {
        return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    };
    const HFONT given = fontOf(form.plainLabel);
    ASSERT_TRUE(given);
    LOGFONTW lf{};
    GetObjectW(given, sizeof lf, &lf);
    EXPECT_STREQ(lf.lfFaceName, L"Noto Sans CJK SC"); // the first one there is (fonts-noto-cjk)
    HDC screen = GetDC(nullptr);
    // The size is in points, 72 to the inch, reckoned here in tenths: at 96 dots per inch, 120 *
    // 96 / 720 gives 16, so the height is -16. A negative height means the characters' height
    // without the internal leading.
    EXPECT_EQ(lf.lfHeight, -MulDiv(120, GetDeviceCaps(screen, LOGPIXELSY), 720));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(fontOf(form.box), own);
    // Handles are compared, not just font descriptions: the controls of different forms share one
    // font object.
    EXPECT_EQ(fontOf(before->plainLabel), given);
    Form later; // its controls get the font as they are made
    EXPECT_EQ(fontOf(later.plainLabel), given);
    // The box still uses this font, so it is destroyed before the font is deleted. The form's
    // destructor takes care of the other controls.
    DestroyWindow(form.box);
    DeleteObject(own);
}

} // namespace
} // namespace tail
