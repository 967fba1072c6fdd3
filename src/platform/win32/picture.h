#pragma once
// The windows' pictures: PNG or JPEG files among the program's resources
// (RCDATA under the picture's name), decoded with WIC into 32-bit bitmaps with
// premultiplied alpha and drawn at their own size.
#include <string_view>
#include <windows.h>

namespace tail::win32 {

// The picture of that name, or nullptr when the program has none or it cannot
// be decoded. The caller deletes it (DeleteObject).
HBITMAP loadPicture(HINSTANCE instance, std::string_view name);

// Draws the picture pixel for pixel from the device context's origin, blended
// over what is there by its alpha; never scaled.
void drawPicture(HDC dc, HBITMAP picture);

} // namespace tail::win32
