// The map image every render draws into: a bottom-up DIB section of 24 bits
// per pixel (GDI surface) or 32 (antialiased surface) selected into a
// memory DC, with the output options the Map copies from its properties,
// and its output as BMP, JPEG, PNG or GIF to a file or to memory.
#ifndef KORVEL_DRAWING_IMAGE_MAPIMAGE_H
#define KORVEL_DRAWING_IMAGE_MAPIMAGE_H

#include "drawing/image/ImagePixels.h"
#include "drawing/image/IWriteImageData.h"
#include "platform/gdil/Gdi.h"

#include <cstdint>
#include <string_view>

namespace korvel {

// Output formats (eImageFormat).
enum eImageFormat { mcBMP = 0, mcJPEG = 1, mcPNG = 2, mcGIF = 3 };

// The DIB section and the memory DC it is selected into.
class MapDib {
public:
    MapDib() = default;
    ~MapDib() { Release(); }
    MapDib(const MapDib&) = delete;
    MapDib& operator=(const MapDib&) = delete;

    // Makes a section of the size and depth selected into a new memory DC
    // compatible with the display; releases any previous one first.
    bool Create(int width, int height, int bitsPerPixel);
    // Selects the previous bitmap back, deletes the DC and the section.
    void Release();
    // Flushes pending drawing and answers the pixels (null without section).
    uint8_t* GetBits();

    HDC GetDC() const { return m_hDC; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBitsPerPixel() const { return m_bitsPerPixel; }
    const BITMAPINFOHEADER& GetHeader() const { return m_header; }

private:
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    BITMAPINFOHEADER m_header{};
    void* m_bits = nullptr;
    HPALETTE m_palette = nullptr;  // never set: the sections are true colour
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 24;
};

class MapImage {
public:
    explicit MapImage(int bitsPerPixel = 24) { Init(bitsPerPixel); }
    MapImage(const MapImage&) = delete;
    MapImage& operator=(const MapImage&) = delete;

    // Every field back to its default, with the given depth for the next
    // Create; an existing bitmap is released.
    void Init(int bitsPerPixel);
    // A new white image of the size; 1 on success. A size that is not
    // positive, or of more than kLargestPicturePixels (PictureLimits.h),
    // answers 0 and keeps the previous image.
    int Create(int width, int height);
    // Fills the whole image; nothing without a device context.
    void Clear(COLORREF colour);
    // Blends the whole image, stretched, onto (x, y, width, height) of `hdc`
    // with a constant alpha of 0 to 255.
    void AlphaBlendTo(HDC hdc, int x, int y, int width, int height, int alpha);
    // Drops the bitmap; the image has no device context afterwards.
    void Release();

    // Encodes in the image's format; 1 on success. A file is written only
    // when the encoding succeeds; a failure leaves no file.
    int SaveToFile(std::u16string_view path);
    // PNG and GIF as for files (without resolution); BMP and JPEG both give
    // JPEG, there being no BMP memory output. 0 for other formats.
    int SaveToMemory(IWriteImageData* sink);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    HDC GetDC() const { return m_hDC; }
    MapDib& GetDib() { return m_dib; }
    // The pixels as the encoders read them (after flushing drawing).
    ImagePixels GetPixels();

    int GetFormat() const { return m_format; }
    void SetFormat(int format) { m_format = format; }
    int GetJpegQuality() const { return m_jpegQuality; }
    void SetJpegQuality(int quality) { m_jpegQuality = quality; }
    int GetJpegSmoothing() const { return m_jpegSmoothing; }
    void SetJpegSmoothing(int smoothing) { m_jpegSmoothing = smoothing; }
    int GetInterlaced() const { return m_interlaced; }
    void SetInterlaced(int interlaced) { m_interlaced = interlaced; }
    int GetResolution() const { return m_resolution; }
    void SetResolution(int dpi) { m_resolution = dpi; }
    int32_t GetTransparentColor() const { return m_transparentColor; }
    void SetTransparentColor(int32_t colour) { m_transparentColor = colour; }
    double GetOpacity() const { return m_opacity; }
    void SetOpacity(double opacity) { m_opacity = opacity; }
    int GetBitsPerPixel() const { return m_bitsPerPixel; }

private:
    int m_width = 0;
    int m_height = 0;
    MapDib m_dib;
    HDC m_hDC = nullptr;
    int m_jpegQuality = 80;
    int m_interlaced = 0;
    int m_format = mcJPEG;
    int m_jpegSmoothing = 0;
    int m_resolution = -1;
    int32_t m_transparentColor = -1;
    int m_bitsPerPixel = 24;
    double m_opacity = 1.0;
};

}  // namespace korvel

#endif
