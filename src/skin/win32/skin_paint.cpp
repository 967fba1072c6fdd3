#include "skin_paint.h"

#include <cwchar>
#include <string>

namespace tail::skin {

namespace {

COLORREF ref(const Colour& c) {
    return RGB(c.r, c.g, c.b);
}

HBRUSH brushOf(const std::optional<Colour>& c) {
    return c ? CreateSolidBrush(ref(*c)) : nullptr;
}

std::wstring widen(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

int CALLBACK fontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool fontExists(HDC dc, const std::wstring& family) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(dc, &lf, fontFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// The first family the system has, at the skin's size (else the message font's).
HFONT fontOf(const Skin& skin) {
    if (skin.fontFamilies.empty() && !skin.fontPoints)
        return nullptr;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW lf = metrics.lfMessageFont;
    HDC dc = GetDC(nullptr);
    if (skin.fontPoints)
        lf.lfHeight = -MulDiv(static_cast<int>(*skin.fontPoints * 10 + 0.5),
                              GetDeviceCaps(dc, LOGPIXELSY), 720);
    std::wstring family;
    for (const auto& name : skin.fontFamilies)
        if (std::wstring w = widen(name); fontExists(dc, w)) {
            family = w;
            break;
        }
    ReleaseDC(nullptr, dc);
    if (family.empty() && !skin.fontFamilies.empty())
        family = widen(skin.fontFamilies.front());
    if (!family.empty()) {
        lf.lfCharSet = DEFAULT_CHARSET;
        std::wmemset(lf.lfFaceName, L'\0', LF_FACESIZE);
        wcsncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    }
    return CreateFontIndirectW(&lf);
}

bool isEdit(HWND control) {
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    return _wcsicmp(name, L"EDIT") == 0;
}

} // namespace

Paint::Paint(const Skin& skin)
    : skin_(skin), window_(brushOf(skin.windowBackground)),
      textBox_(brushOf(skin.textBoxBackground)), font_(fontOf(skin)) {}

Paint::~Paint() {
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(window_), static_cast<HGDIOBJ>(textBox_),
                           static_cast<HGDIOBJ>(font_)})
        if (object)
            DeleteObject(object);
}

bool Paint::erase(HWND window, HDC dc) const {
    if (!window_)
        return false;
    RECT r{};
    GetClientRect(window, &r);
    FillRect(dc, &r, window_);
    return true;
}

LRESULT Paint::colour(HWND window, UINT msg, HDC dc, HWND control, LRESULT own) const {
    // A control inside a panel the program draws itself sits on the panel's colour,
    // not the window's: it keeps the program's answer.
    if (msg != WM_CTLCOLORDLG && GetParent(control) != window)
        return own;
    HBRUSH brush = window_;
    std::optional<Colour> background = skin_.windowBackground;
    std::optional<Colour> text = skin_.labelText ? skin_.labelText : skin_.windowText;
    if (msg == WM_CTLCOLOREDIT) {
        brush = textBox_;
        background = skin_.textBoxBackground;
        text = skin_.textBoxText;
    } else if (msg == WM_CTLCOLORBTN) {
        // Push buttons draw their face in the system's colours whatever the answer;
        // the brush paints around them, on the window.
        text = skin_.buttonText;
    } else if (msg == WM_CTLCOLORSTATIC && isEdit(control)) {
        text = skin_.textBoxText; // a read-only text box: on the window, in the box's ink
    }
    // The default procedure leaves the system's text colour; any other is the
    // program's own choice (a red label) and stays.
    if (text && GetTextColor(dc) == GetSysColor(COLOR_WINDOWTEXT))
        SetTextColor(dc, ref(*text));
    if (!brush)
        return own;
    SetBkColor(dc, ref(*background));
    return reinterpret_cast<LRESULT>(brush);
}

} // namespace tail::skin
