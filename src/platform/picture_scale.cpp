#include "platform/picture_scale.h"

#include <algorithm>
#include <cstddef>

namespace tail {

namespace {

// One direction of the scaling. Measured in units that both sizes divide, a source
// pixel i spans [i * to, (i + 1) * to) and a target pixel x spans [x * from,
// (x + 1) * from); the weights are their overlaps, and a target pixel's add up to
// `from`.
struct Axis {
    std::vector<int> firstSource;         // per target pixel
    std::vector<std::size_t> firstWeight; // per target pixel, and one past the last
    std::vector<std::uint32_t> weights;   // the covered source pixels' overlaps, in order
};

Axis axis(int from, int to) {
    Axis a;
    a.firstSource.reserve(static_cast<std::size_t>(to));
    a.firstWeight.reserve(static_cast<std::size_t>(to) + 1);
    for (int x = 0; x < to; ++x) {
        const std::int64_t begin = std::int64_t{x} * from, end = begin + from;
        std::int64_t i = begin / to;
        a.firstSource.push_back(static_cast<int>(i));
        a.firstWeight.push_back(a.weights.size());
        for (; i * to < end; ++i)
            a.weights.push_back(
                static_cast<std::uint32_t>(std::min(end, (i + 1) * to) - std::max(begin, i * to)));
    }
    a.firstWeight.push_back(a.weights.size());
    return a;
}

} // namespace

std::vector<std::uint32_t> scalePixels(std::span<const std::uint32_t> pixels, int width, int height,
                                       int toWidth, int toHeight) {
    if (width <= 0 || height <= 0 || toWidth <= 0 || toHeight <= 0 ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    const Axis across = axis(width, toWidth), down = axis(height, toHeight);
    // Every target pixel's weights add up to the source's area.
    const std::uint64_t area = std::uint64_t(width) * std::uint64_t(height);
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(toWidth) *
                                   static_cast<std::size_t>(toHeight));
    // One target row's source rows, summed by their weights: four bytes a source pixel.
    std::vector<std::uint64_t> rows(w * 4);
    for (std::size_t y = 0; y < static_cast<std::size_t>(toHeight); ++y) {
        std::fill(rows.begin(), rows.end(), 0);
        auto source = static_cast<std::size_t>(down.firstSource[y]);
        for (std::size_t k = down.firstWeight[y]; k < down.firstWeight[y + 1]; ++k, ++source) {
            const std::uint64_t weight = down.weights[k];
            const std::uint32_t* row = pixels.data() + source * w;
            for (std::size_t x = 0; x < w; ++x)
                for (unsigned b = 0; b < 4; ++b)
                    rows[4 * x + b] += weight * ((row[x] >> (8 * b)) & 0xFF);
        }
        std::uint32_t* target = out.data() + y * static_cast<std::size_t>(toWidth);
        for (std::size_t x = 0; x < static_cast<std::size_t>(toWidth); ++x) {
            std::uint64_t sum[4] = {};
            auto column = static_cast<std::size_t>(across.firstSource[x]);
            for (std::size_t k = across.firstWeight[x]; k < across.firstWeight[x + 1];
                 ++k, ++column)
                for (unsigned b = 0; b < 4; ++b)
                    sum[b] += across.weights[k] * rows[4 * column + b];
            std::uint32_t pixel = 0;
            for (unsigned b = 0; b < 4; ++b)
                pixel |= static_cast<std::uint32_t>((sum[b] + area / 2) / area) << (8 * b);
            target[x] = pixel;
        }
    }
    return out;
}

} // namespace tail
