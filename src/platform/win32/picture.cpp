/*
 * Turns a picture resource into a bitmap of the size a DPI calls for, and blends such bitmaps onto
 * a device context. loadPicture chooses the resource, WIC decodes it to pixels, scalePixels
 * resizes them if the size differs, and a DIB section receives the result. The alpha stays
 * premultiplied from decoding to drawing, as both the averaging and GdiAlphaBlend depend on it.
 */
#include "platform/win32/picture.h"

#include "platform/picture_scale.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/wide.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>
#include <wincodec.h>

#ifndef TAIL_PICTURE_2X_SUFFIX
#error "the build defines TAIL_PICTURE_2X_SUFFIX, from src/forms/assets/pictures.cmake"
#endif

namespace tail::win32 {

namespace {

// COM for the decoder, on a thread that may not have it yet (the program's UI
// thread has it already: OLE for the browser).
class ComScope {
  public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        // S_FALSE, for a thread that already has COM, is a success too and needs its matching
        // CoUninitialize. A thread set up in the other mode gives a failure, and then there is
        // nothing to undo.
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    HRESULT hr_;
};

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> bgra; // premultiplied, rows top first
};

std::optional<Pixels> decode(const void* bytes, DWORD size) {
    // Declared first and so destroyed last: the pointers below release their objects while COM is
    // still up.
    ComScope com;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    UINT width = 0, height = 0;
    // Each step needs the object made by the one before, and the chain stops at the first failure.
    // The stream reads `bytes` in place without copying, so they must outlast it. Frame 0 is the
    // whole picture for a PNG or JPEG.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, factory.putVoid())) ||
        FAILED(factory->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), size)) ||
        FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr,
                                                WICDecodeMetadataCacheOnDemand, decoder.put())) ||
        FAILED(decoder->GetFrame(0, frame.put())) ||
        FAILED(factory->CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0)
        return std::nullopt;
    Pixels p{static_cast<int>(width), static_cast<int>(height),
             std::vector<std::uint32_t>(std::size_t{width} * height)};
    // Four bytes a pixel and no padding: a row of 100 pixels takes 400 bytes, just as the vector
    // lays them out.
    const UINT stride = width * 4;
    if (FAILED(converter->CopyPixels(nullptr, stride, stride * height,
                                     reinterpret_cast<BYTE*>(p.bgra.data()))))
        return std::nullopt;
    return p;
}

// Resource memory belongs to the module and stays valid while that is loaded, so there is nothing
// to free.
std::optional<Pixels> decodeResource(HINSTANCE instance, const std::wstring& name) {
    HRSRC resource = FindResourceW(instance, name.c_str(), RT_RCDATA);
    HGLOBAL data = resource ? LoadResource(instance, resource) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes)
        return std::nullopt;
    return decode(bytes, SizeofResource(instance, resource));
}

// The caller owns the bitmap, null on failure. Rows of 32-bit pixels need no padding in a DIB, so
// one copy moves them all.
HBITMAP bitmapOf(const Pixels& p) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = p.width;
    info.bmiHeader.biHeight = -p.height; // top row first, as WIC gives them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap)
        std::memcpy(bits, p.bgra.data(), p.bgra.size() * sizeof p.bgra[0]);
    return bitmap;
}

} // namespace

std::wstring doubleSizeName(std::string_view name) {
    return widen(name) + widen(TAIL_PICTURE_2X_SUFFIX);
}

// A 32 x 32 picture at 144 DPI becomes 48 x 48 either way: 32 * 144 / 96, or 64 * 144 / 192 from
// its double-size version.
HBITMAP loadPicture(HINSTANCE instance, std::string_view name, UINT dpi) {
    // Drawn for 96 DPI, or 192 for the double-size version.
    UINT drawnFor = 96;
    std::optional<Pixels> picture;
    // If the double-size version is missing or cannot be decoded, the else branch loads the plain
    // one and drawnFor stays 96.
    if (dpi > 96 && (picture = decodeResource(instance, doubleSizeName(name))))
        drawnFor = 192;
    else
        picture = decodeResource(instance, widen(name));
    if (!picture)
        return nullptr;
    const int d = static_cast<int>(dpi), from = static_cast<int>(drawnFor);
    const int width = MulDiv(picture->width, d, from), height = MulDiv(picture->height, d, from);
    // At 96 DPI, or at 192 with the double-size version, the sizes agree and the pixels are used
    // untouched.
    if (width != picture->width || height != picture->height) {
        std::vector<std::uint32_t> scaled =
            scalePixels(picture->bgra, picture->width, picture->height, width, height);
        // Empty when a side has been rounded down to 0, for example.
        if (scaled.empty())
            return nullptr;
        picture = Pixels{width, height, std::move(scaled)};
    }
    return bitmapOf(*picture);
}

void drawPicture(HDC dc, HBITMAP picture) {
    BITMAP bm{};
    GetObjectW(picture, sizeof bm, &bm);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture);
    // A constant alpha of 255 leaves the blending to each pixel's own alpha.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(dc, 0, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, bm.bmWidth, bm.bmHeight, blend);
    // The picture has to be out of the context before the caller can delete it with DeleteObject.
    SelectObject(source, old);
    DeleteDC(source);
}

} // namespace tail::win32
