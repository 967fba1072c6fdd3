#pragma once
// The skin's GDI objects and the answers to the colour messages of the windows
// the skin library has subclassed.
#include "skin/skin_file.h"

#include <windows.h>

namespace tail::skin {

// One set per skin applied; every window shares it, none has objects of its own.
class Paint {
  public:
    explicit Paint(const Skin& skin);
    ~Paint();
    Paint(const Paint&) = delete;
    Paint& operator=(const Paint&) = delete;

    HFONT font() const { return font_; }

    // Fills the client area; false when the skin has no window colour.
    bool erase(HWND window, HDC dc) const;
    // The brush for a WM_CTLCOLOR* message, given what the window's own procedure
    // answered (`own`) and left in the DC; the text colour it chose is kept.
    LRESULT colour(HWND window, UINT msg, HDC dc, HWND control, LRESULT own) const;

  private:
    Skin skin_;
    HBRUSH window_ = nullptr;
    HBRUSH textBox_ = nullptr;
    HFONT font_ = nullptr;
};

} // namespace tail::skin
