#include "platform/picture_scale.h"

#include <gtest/gtest.h>
#include <random>

namespace tail {
namespace {

using Pixels = std::vector<std::uint32_t>;

// Pixels as 0xAARRGGBB; these cases use grey opaque ones and a few with alpha.
constexpr std::uint32_t grey(std::uint32_t v) {
    return 0xFF000000u | v << 16 | v << 8 | v;
}

TEST(ScalePixels, EachTargetPixelIsTheMeanOfTheAreaItCovers) {
    const struct Case {
        const char* what;
        Pixels from;
        int width, height, toWidth, toHeight;
        Pixels to;
    } cases[] = {
        {"the same size: the same pixels",
         {grey(1), grey(2), grey(3), 0x80402010},
         2,
         2,
         2,
         2,
         {grey(1), grey(2), grey(3), 0x80402010}},
        // The filters of Wine's WIC scaler and GDI keep one of each pair instead.
        {"one-pixel stripes halved: their mean, rounded half up",
         {grey(0), grey(255), grey(0), grey(255)},
         4,
         1,
         2,
         1,
         {grey(128), grey(128)}},
        {"three to two: two thirds and one third",
         {grey(0), grey(90), grey(210)},
         3,
         1,
         2,
         1,
         {grey(30), grey(170)}},
        {"doubled: each pixel twice",
         {grey(10), grey(20)},
         2,
         1,
         4,
         1,
         {grey(10), grey(10), grey(20), grey(20)}},
        {"two to three: the middle one shares both",
         {grey(0), grey(100)},
         2,
         1,
         3,
         1,
         {grey(0), grey(50), grey(100)}},
        {"down a column as across a row",
         {grey(0), grey(90), grey(210)},
         1,
         3,
         1,
         2,
         {grey(30), grey(170)}},
        {"both ways at once: a 2 x 2 block to one pixel",
         {grey(0), grey(40), grey(80), grey(120)},
         2,
         2,
         1,
         1,
         {grey(60)}},
        // A carry from one byte into the next would turn blue into green.
        {"the four bytes are averaged apart", {0xFF0000FF, 0x00FF0001}, 2, 1, 1, 1, {0x80800080}},
        {"premultiplied: a transparent neighbour halves colour and alpha alike",
         {0x00000000, 0xFFFFFFFF},
         2,
         1,
         1,
         1,
         {0x80808080}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scalePixels(c.from, c.width, c.height, c.toWidth, c.toHeight), c.to) << c.what;
}

TEST(ScalePixels, ThePicturesMeanStaysAtEverySize) {
    // A picture of random pixels, to the sizes of 96 to 192 dpi and odd ones: a
    // weight lost or counted twice moves the mean, a rounding that overflows shows in
    // the white one.
    std::mt19937 random(7);
    Pixels noise(37 * 23);
    for (auto& p : noise)
        p = static_cast<std::uint32_t>(random());
    const Pixels white(37 * 23, 0xFFFFFFFFu);
    const std::pair<int, int> sizes[] = {{37, 23}, {46, 29}, {56, 35}, {74, 46},
                                         {18, 11}, {5, 40},  {1, 1},   {100, 3}};
    auto mean = [](const Pixels& p, unsigned byte) {
        double sum = 0;
        for (std::uint32_t v : p)
            sum += (v >> (8 * byte)) & 0xFF;
        return sum / static_cast<double>(p.size());
    };
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const Pixels scaled = scalePixels(noise, 37, 23, w, h);
        ASSERT_EQ(scaled.size(), static_cast<std::size_t>(w * h));
        for (unsigned byte = 0; byte < 4; ++byte)
            EXPECT_NEAR(mean(scaled, byte), mean(noise, byte), 0.5) << "byte " << byte;
        EXPECT_EQ(scalePixels(white, 37, 23, w, h), Pixels(scaled.size(), 0xFFFFFFFFu));
    }
}

TEST(ScalePixels, NoPictureFromSizesThatDoNotFit) {
    const Pixels four(4, grey(9));
    const struct {
        int width, height, toWidth, toHeight;
    } cases[] = {{2, 2, 0, 2}, {2, 2, 2, -1}, {0, 2, 1, 1}, {2, -2, 1, 1}, {3, 2, 1, 1}};
    for (const auto& c : cases)
        EXPECT_TRUE(scalePixels(four, c.width, c.height, c.toWidth, c.toHeight).empty())
            << c.width << " x " << c.height << " to " << c.toWidth << " x " << c.toHeight;
}

} // namespace
} // namespace tail
