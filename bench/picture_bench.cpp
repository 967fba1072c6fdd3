// The Windows program's pictures above 96 dpi (run under Wine by bench/run-windows.py):
//  - how well each scaler keeps a picture's detail: one-pixel stripes and a checker
//    board scaled to 50, 62.5, 75 and 125 %, the mean and worst difference from the
//    exact mean of the area each pixel covers (0 to 255), for WIC's scaler in each
//    of its modes, GDI's StretchBlt (HALFTONE), GdiAlphaBlend stretching and the
//    program's own area averaging;
//  - the time to make each picture at 96, 120, 144 and 192 dpi (decoding included).
#include "platform/picture_scale.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/picture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>
#include <wincodec.h>

namespace {

using tail::win32::ComPtr;
using Grey = std::vector<double>;
using Pixels = std::vector<std::uint32_t>;

// The exact mean of the area of `from` under each target pixel.
Grey areaMean(const Grey& from, int w, int h, int tw, int th) {
    // Each source pixel is weighted by the part of it that lies under the target pixel. From 120
    // to 75 pixels a target pixel is 1.6 source pixels wide, so target column 1 covers 1.6 to 3.2:
    // source columns 1, 2 and 3 count 0.4, 1 and 0.2.
    Grey out(static_cast<std::size_t>(tw * th));
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const double x0 = double(x) * w / tw, x1 = double(x + 1) * w / tw;
            const double y0 = double(y) * h / th, y1 = double(y + 1) * h / th;
            double sum = 0, area = 0;
            // Starts at the source row that holds y0 and ends at the last one that begins before
            // y1, so partly covered rows at both edges count.
            for (int sy = int(y0); sy < h && sy < y1; ++sy)
                for (int sx = int(x0); sx < w && sx < x1; ++sx) {
                    const double a = (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0)) *
                                     (std::min<double>(sy + 1, y1) - std::max<double>(sy, y0));
                    sum += a * from[static_cast<std::size_t>(sy * w + sx)];
                    area += a;
                }
            // Dividing by the summed area turns the weighted sum into a mean, for shrinking and
            // enlarging alike.
            out[static_cast<std::size_t>(y * tw + x)] = sum / area;
        }
    return out;
}

// Makes a 32-bit bitmap whose pixels can be reached through `bits`. That memory belongs to the
// bitmap and goes with it at DeleteObject.
HBITMAP dib(int w, int h, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height stores the top row first, which matches the y * w + x order of the pixel
    // vectors. With 32 bits a pixel the rows have no padding, so a whole picture copies in one go.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// Scales opaque grey pixels with GDI, by StretchBlt in a mode or by GdiAlphaBlend.
Pixels gdi(const Pixels& from, int w, int h, int tw, int th, int mode) {
    void* sourceBits = nullptr;
    void* targetBits = nullptr;
    HBITMAP source = dib(w, h, &sourceBits), target = dib(tw, th, &targetBits);
    std::copy(from.begin(), from.end(), static_cast<std::uint32_t*>(sourceBits));
    HDC sdc = CreateCompatibleDC(nullptr), tdc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = SelectObject(sdc, source), oldTarget = SelectObject(tdc, target);
    // A `mode` of 0 is no stretch mode here: it selects GdiAlphaBlend.
    if (mode) {
        SetStretchBltMode(tdc, mode);
        // Windows asks for the brush origin to be set again after HALFTONE is chosen, or the brush
        // may be misaligned.
        SetBrushOrgEx(tdc, 0, 0, nullptr);
        StretchBlt(tdc, 0, 0, tw, th, sdc, 0, 0, w, h, SRCCOPY);
    } else {
        // Full constant alpha together with the pixels' own alpha: the source is opaque, so the
        // stretched picture replaces what the target held.
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        GdiAlphaBlend(tdc, 0, 0, tw, th, sdc, 0, 0, w, h, blend);
    }
    // GDI may batch its calls. The target's memory is read directly below, so the drawing has to
    // be finished first.
    GdiFlush();
    // The pixels are copied out while the target bitmap still exists.
    Pixels out(static_cast<const std::uint32_t*>(targetBits),
               static_cast<const std::uint32_t*>(targetBits) + tw * th);
    // A bitmap can't be deleted while a device context has it selected, so the old objects go back
    // before anything is deleted.
    SelectObject(sdc, oldSource);
    SelectObject(tdc, oldTarget);
    DeleteDC(sdc);
    DeleteDC(tdc);
    DeleteObject(source);
    DeleteObject(target);
    return out;
}

// Scales with WIC and returns an empty vector when any step fails, which quality() recognises by
// its size.
Pixels wic(IWICImagingFactory* factory, const Pixels& from, int w, int h, int tw, int th,
           WICBitmapInterpolationMode mode) {
    ComPtr<IWICBitmap> bitmap;
    ComPtr<IWICBitmapScaler> scaler;
    Pixels out(static_cast<std::size_t>(tw * th));
    // The order matters: || stops at the first failure, so the scaler is never initialised from a
    // missing bitmap. The scaling itself is done when CopyPixels pulls the result.
    if (FAILED(factory->CreateBitmapFromMemory(
            UINT(w), UINT(h), GUID_WICPixelFormat32bppPBGRA, UINT(w * 4), UINT(w * h * 4),
            reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(from.data())), bitmap.put())) ||
        FAILED(factory->CreateBitmapScaler(scaler.put())) ||
        FAILED(scaler->Initialize(bitmap.get(), UINT(tw), UINT(th), mode)) ||
        FAILED(scaler->CopyPixels(nullptr, UINT(tw * 4), UINT(tw * th * 4),
                                  reinterpret_cast<BYTE*>(out.data()))))
        return {};
    return out;
}

void quality(IWICImagingFactory* factory) {
    const int n = 120;
    struct Pattern {
        const char* name;
        std::function<bool(int, int)> white;
    } patterns[] = {{"one-pixel stripes", [](int x, int) { return x % 2 == 1; }},
                    {"4-pixel checker board", [](int x, int y) { return (x / 4 + y / 4) % 2; }}};
    const int sizes[] = {60, 75, 90, 150};
    using Scaler = std::function<Pixels(const Pixels&, int)>;
    // Gives every scaler the same form, pixels and target side in, pixels out, so that one loop
    // measures them all. The lambdas hold references to this call's locals and must not outlive
    // it.
    const std::pair<const char*, Scaler> scalers[] = {
        {"WIC nearest",
         [&](const Pixels& p, int t) {
             return wic(factory, p, n, n, t, t, WICBitmapInterpolationModeNearestNeighbor);
         }},
        {"WIC linear",
         [&](const Pixels& p, int t) {
             return wic(factory, p, n, n, t, t, WICBitmapInterpolationModeLinear);
         }},
        {"WIC cubic",
         [&](const Pixels& p, int t) {
             return wic(factory, p, n, n, t, t, WICBitmapInterpolationModeCubic);
         }},
        {"WIC fant",
         [&](const Pixels& p, int t) {
             return wic(factory, p, n, n, t, t, WICBitmapInterpolationModeFant);
         }},
        {"GDI StretchBlt HALFTONE",
         [&](const Pixels& p, int t) { return gdi(p, n, n, t, t, HALFTONE); }},
        {"GdiAlphaBlend", [&](const Pixels& p, int t) { return gdi(p, n, n, t, t, 0); }},
        {"the program's area averaging",
         [&](const Pixels& p, int t) { return tail::scalePixels(p, n, n, t, t); }},
    };
    std::printf("scaling quality: mean / worst difference from the exact area mean "
                "(0-255), %d x %d to\n",
                n, n);
    for (const Pattern& pattern : patterns) {
        Grey grey(static_cast<std::size_t>(n * n));
        Pixels pixels(grey.size());
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const std::uint32_t v = pattern.white(x, y) ? 255 : 0;
                // The same value goes to the reference and to the picture, at the same index, so
                // both describe one image.
                grey[static_cast<std::size_t>(y * n + x)] = v;
                pixels[static_cast<std::size_t>(y * n + x)] = 0xFF000000u | v << 16 | v << 8 | v;
            }
        std::printf("  %s:%*s", pattern.name,
                    int(32 - std::char_traits<char>::length(pattern.name)), "");
        for (int t : sizes)
            std::printf("%14d px", t);
        std::printf("\n");
        for (const auto& [name, scale] : scalers) {
            std::printf("    %-32s", name);
            for (int t : sizes) {
                // For the stripes at 60 pixels each target pixel covers one black and one white
                // column, so the exact mean is 127.5. Whole byte values can come no closer than
                // 0.5 there.
                const Grey exact = areaMean(grey, n, n, t, t);
                const Pixels scaled = scale(pixels, t);
                // An empty result is reported in its own column, and the remaining sizes are still
                // tried.
                if (scaled.size() != exact.size()) {
                    std::printf("%17s", "failed");
                    continue;
                }
                double sum = 0, worst = 0;
                for (std::size_t i = 0; i < exact.size(); ++i) {
                    // The lowest byte is enough, because the source pixels have equal red, green
                    // and blue.
                    const double d = std::fabs(double(scaled[i] & 0xFF) - exact[i]);
                    sum += d;
                    worst = std::max(worst, d);
                }
                std::printf("%10.1f / %5.1f", sum / double(exact.size()), worst);
            }
            std::printf("\n");
        }
    }
}

void timing() {
    using Clock = std::chrono::steady_clock;
    const char* names[] = {"splash", "banner", "about-icon", "portrait"};
    const UINT dpis[] = {96, 120, 144, 192};
    std::printf("\nmaking a picture (decoding and scaling), median of 15, ms:\n  %-12s", "");
    for (UINT dpi : dpis)
        std::printf("%10u dpi", dpi);
    std::printf("\n");
    for (const char* name : names) {
        std::printf("  %-12s", name);
        for (UINT dpi : dpis) {
            std::vector<double> ms;
            for (int i = 0; i < 15; ++i) {
                const auto start = Clock::now();
                HBITMAP picture = tail::win32::loadPicture(GetModuleHandleW(nullptr), name, dpi);
                ms.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                // Deleted after the time is taken, so clean-up is not counted and the bitmaps
                // don't pile up over the runs.
                DeleteObject(picture);
            }
            std::sort(ms.begin(), ms.end());
            // With 15 sorted times this is index 7, with seven on either side, so a single slow
            // first run does not shift the figure.
            std::printf("%14.2f", ms[ms.size() / 2]);
        }
        std::printf("\n");
    }
}

} // namespace

int main() {
    // COM has to be started on this thread before the factory can be created.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, factory.putVoid()))) {
        std::printf("no WIC imaging factory\n");
        return 1;
    }
    quality(factory.get());
    timing();
    // Released by hand, since the pointer's destructor would run only at the end of main, after
    // COM has been shut down.
    factory.reset();
    CoUninitialize();
    return 0;
}
