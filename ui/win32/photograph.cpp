/*
 * Loads the JPEG embedded in the resources and decodes it through WIC into a 32-bit top-down
 * bitmap, and loads the program icon at a requested size. LoadPhotograph finds, loads and locks
 * the raw resource and hands its bytes to DecodeJpeg. DecodeJpeg wraps them in a memory stream,
 * takes the first frame, converts it to 32bppBGR and copies the pixels into the DIB section that
 * TopDownBitmap returns. A failure at any step yields null.
 */
#include "photograph.h"

#include <objbase.h>
#include <wincodec.h>

#include "resource.h"
#include "window_support.h"

namespace flowarc::win32 {
namespace {

HBITMAP DecodeJpeg(const void* bytes, DWORD size) {
    Com<IWICImagingFactory> factory;
    // COM must already be initialised on the calling thread, or creation fails and no photograph
    // is shown.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory)))) {
        return nullptr;
    }
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    UINT width = 0, height = 0;
    // The chain stops at the first failing call, so later objects are never used uninitialised.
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
    // Four bytes per pixel gives the stride and the buffer size: a 640×480 image has a 2560-byte
    // stride and 1,228,800 bytes. On failure the bitmap is deleted so no GDI object leaks.
    if (FAILED(converter->CopyPixels(nullptr, width * 4, width * height * 4, static_cast<BYTE*>(bits)))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

}  // namespace

HBITMAP LoadPhotograph(HINSTANCE instance) {
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(IDR_PHOTOGRAPH), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    // A photograph that does not decode leaves the image area empty.
    return bytes ? DecodeJpeg(bytes, SizeofResource(instance, found)) : nullptr;
}

HICON LoadWindowIcon(HINSTANCE instance, int size) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_FLOWARC), IMAGE_ICON, size, size, 0));
}

}  // namespace flowarc::win32
