#include "photograph.h"

#include <objbase.h>
#include <wincodec.h>

#include "resource.h"

namespace flowarc::win32 {
namespace {

// Releases a COM interface at the end of its scope.
template <typename T>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p_) p_->Release();
    }
    T** operator&() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

HBITMAP TopDownBitmap(int width, int height, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

HBITMAP DecodeJpeg(const void* bytes, DWORD size) {
    Com<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory)))) {
        return nullptr;
    }
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    UINT width = 0, height = 0;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), size)) ||
        FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->GetSize(&width, &height))) {
        return nullptr;
    }
    void* bits = nullptr;
    HBITMAP bitmap = TopDownBitmap(static_cast<int>(width), static_cast<int>(height), &bits);
    if (!bitmap) return nullptr;
    if (FAILED(converter->CopyPixels(nullptr, width * 4, width * height * 4, static_cast<BYTE*>(bits)))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

// A flow meter on a pipe, for builds that carry no photograph.
HBITMAP DrawnPhotograph() {
    constexpr int Width = 530, Height = 440;
    void* bits = nullptr;
    HBITMAP bitmap = TopDownBitmap(Width, Height, &bits);
    if (!bitmap) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto fill = [dc](int l, int t, int r, int b, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT rect{l, t, r, b};
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    };
    fill(0, 0, Width, Height, RGB(214, 222, 228));
    fill(0, 250, Width, 330, RGB(92, 104, 116));     // the pipe
    fill(150, 230, 190, 350, RGB(60, 68, 78));       // flanges
    fill(340, 230, 380, 350, RGB(60, 68, 78));
    fill(190, 240, 340, 340, RGB(30, 96, 150));      // the meter body
    fill(235, 150, 295, 240, RGB(40, 44, 50));       // neck
    fill(170, 50, 360, 160, RGB(236, 238, 240));     // transmitter head
    fill(195, 75, 335, 125, RGB(24, 40, 32));        // display
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(120, 240, 150));
    RECT display{195, 75, 335, 125};
    DrawTextW(dc, L"12.345 m\u00B3/h", -1, &display, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// A red and teal waveform on a transparent ground, 32 x 32.
HICON DrawnIcon() {
    constexpr int Size = 32;
    void* bits = nullptr;
    HBITMAP colour = TopDownBitmap(Size, Size, &bits);
    if (!colour) return nullptr;
    auto* pixels = static_cast<DWORD*>(bits);
    for (int i = 0; i < Size * Size; ++i) pixels[i] = 0;
    auto dot = [pixels](int x, int y, DWORD argb) {
        if (x >= 0 && x < Size && y >= 0 && y < Size) pixels[y * Size + x] = argb;
    };
    // A square wave in teal over a saw in red, two pixels thick.
    for (int x = 2; x < 30; ++x) {
        const int teal = (x / 7) % 2 == 0 ? 8 : 14;
        const int red = 26 - (x % 10);
        for (int t = 0; t < 2; ++t) {
            dot(x, teal + t, 0xFF008080);
            dot(x, red + t, 0xFFC00000);
        }
        if (x % 7 == 0) {
            for (int y = 8; y <= 15; ++y) dot(x, y, 0xFF008080);
        }
    }
    HBITMAP mask = CreateBitmap(Size, Size, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

}  // namespace

HBITMAP LoadPhotograph(HINSTANCE instance) {
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(IDR_PHOTOGRAPH), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!found) return DrawnPhotograph();
    HGLOBAL loaded = LoadResource(instance, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    // A photograph that does not decode leaves the image area empty.
    return bytes ? DecodeJpeg(bytes, SizeofResource(instance, found)) : nullptr;
}

HICON LoadWindowIcon(HINSTANCE instance) {
    if (FindResourceW(instance, MAKEINTRESOURCEW(IDI_FLOWARC), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */)) {
        return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_FLOWARC), IMAGE_ICON, 32, 32, 0));
    }
    return DrawnIcon();
}

}  // namespace flowarc::win32
