#pragma once
// Scales a picture's 32-bit pixels to another size by area averaging, for desktops
// whose own scalers filter poorly or not at all.
#include <cstdint>
#include <span>
#include <vector>

namespace tail {

// Each pixel of the result is the mean of the source area it covers, each source
// pixel weighted by its share of that area; the four bytes of a pixel are averaged
// apart. Made for premultiplied alpha (straight alpha would bleed the colour of
// transparent pixels into their neighbours). `pixels` holds `width` x `height`
// pixels, rows top first; the result `toWidth` x `toHeight`. Any size that is not
// positive, or pixels fewer than the size says, gives an empty result.
std::vector<std::uint32_t> scalePixels(std::span<const std::uint32_t> pixels, int width, int height,
                                       int toWidth, int toHeight);

} // namespace tail
