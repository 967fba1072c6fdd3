#pragma once
// The windows' pictures: PNG or JPEG files among the program's resources
// (RCDATA under the picture's name), decoded with WIC into 32-bit bitmaps with
// premultiplied alpha, made at the size a window of the given DPI shows them.
#include <string>
#include <string_view>
#include <windows.h>

namespace tail::win32 {

// The resource name of a picture's version drawn at twice its size, for screens
// above 96 DPI; a picture may have one.
std::wstring doubleSizeName(std::string_view name);

// The picture of that name as a window at `dpi` shows it: its size in twips is its
// pixel size at 96 DPI, so it is scaled by dpi / 96 (area averaging: Wine's WIC
// scaler and GDI's stretching keep single pixels instead of their mean). Above 96
// DPI its double-size version, where it has one, is scaled instead: down, it stays
// sharper than the other scaled up. nullptr when the program has no such picture or
// it cannot be decoded. The caller deletes it (DeleteObject).
HBITMAP loadPicture(HINSTANCE instance, std::string_view name, UINT dpi = 96);

// Draws the picture pixel for pixel from the device context's origin, blended
// over what is there by its alpha.
void drawPicture(HDC dc, HBITMAP picture);

} // namespace tail::win32
