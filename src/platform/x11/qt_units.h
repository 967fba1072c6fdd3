#pragma once
// Between the window tables' terms and Qt's: UTF-8 strings, twips and the
// device-independent pixels Qt lays widgets out in.
#include "platform/window_def.h"

#include <QRect>
#include <QString>
#include <string_view>

namespace tail::qt {

inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Qt lays widgets out in device-independent pixels, 96 to the inch, and scales
// them to the screen's real DPI itself.
inline int px(int twips) {
    return twipsToPixels(twips, 96);
}

inline QRect pixels(const Twips& r) {
    return QRect(px(r.left), px(r.top), px(r.width), px(r.height));
}

// Twips for a length in device-independent pixels: 15 to the pixel.
inline int twips(int pixels) {
    return pixels * 15;
}

} // namespace tail::qt
