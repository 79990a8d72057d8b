/*
 * Keeps a drawing surface in a GDI bitmap and encodes its pixels in the chosen format. Create must
 * succeed before drawing or saving does anything, since those methods return early without a
 * device context. Saving flushes GDI, takes a view of the bitmap's pixels and passes it with the
 * output options to one encoder. The image holds copies of the bitmap's size and DC, so both must
 * change together.
 */
#include "drawing/image/MapImage.h"

#include "drawing/image/BmpWriter.h"
#include "drawing/image/CImageFile.h"
#include "drawing/image/GifWriter.h"
#include "drawing/image/JpegWriter.h"
#include "drawing/image/PictureLimits.h"
#include "drawing/image/PngWriter.h"

#include <cstring>

namespace korvel {

bool MapDib::Create(int width, int height, int bitsPerPixel) {
    Release();
    // The display DC serves only as the model for the memory DC and is deleted at once.
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    m_hDC = CreateCompatibleDC(display);
    if (display) DeleteDC(display);
    if (!m_hDC) return false;
    std::memset(&m_header, 0, sizeof m_header);
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biWidth = width;
    m_header.biHeight = height;  // positive: bottom-up rows
    m_header.biPlanes = 1;
    m_header.biBitCount = static_cast<WORD>(bitsPerPixel);
    m_header.biCompression = BI_RGB;
    BITMAPINFO info{};
    info.bmiHeader = m_header;
    m_hBitmap = CreateDIBSection(m_hDC, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    // The memory DC exists by now, so Release is needed to delete it.
    if (!m_hBitmap) {
        Release();
        return false;
    }
    // The DC's original bitmap is kept because Release must put it back before deleting ours.
    m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    return true;
}

void MapDib::Release() {
    // The order matters: GDI does not delete a bitmap that is still selected into a DC.
    if (m_hDC && m_hOldBitmap) SelectObject(m_hDC, m_hOldBitmap);
    if (m_hDC) DeleteDC(m_hDC);
    if (m_hBitmap) DeleteObject(m_hBitmap);
    m_hDC = nullptr;
    m_hBitmap = nullptr;
    m_hOldBitmap = nullptr;
    m_bits = nullptr;
    m_width = 0;
    m_height = 0;
}

uint8_t* MapDib::GetBits() {
    // GDI may batch drawing calls, so without the flush the memory could lack the latest ones.
    GdiFlush();
    return static_cast<uint8_t*>(m_bits);
}

void MapImage::Init(int bitsPerPixel) {
    // No field may describe a bitmap that is gone, so a bitmap goes too.
    m_dib.Release();
    m_width = 0;
    m_height = 0;
    m_hDC = nullptr;
    m_jpegQuality = 80;
    m_interlaced = 0;
    m_format = mcJPEG;
    m_jpegSmoothing = 0;
    m_resolution = -1;
    m_transparentColor = -1;
    m_bitsPerPixel = bitsPerPixel;
    m_opacity = 1.0;
}

int MapImage::Create(int width, int height) {
    // Widening to 64 bits first keeps the product from overflowing. The limit is 268435456 pixels:
    // 16384 x 16384 just passes, 16385 x 16384 is refused.
    if (width <= 0 || height <= 0 || int64_t{width} * height > kLargestPicturePixels) return 0;
    // From here the old bitmap is lost even on failure, because MapDib::Create releases it first;
    // the copies below are therefore reset.
    if (!m_dib.Create(width, height, m_bitsPerPixel)) {
        m_width = 0;
        m_height = 0;
        m_hDC = nullptr;
        return 0;
    }
    m_width = width;
    m_height = height;
    m_hDC = m_dib.GetDC();
    // Must come after m_hDC and the size are set, as Clear reads them.
    Clear(0xFFFFFF);
    return 1;
}

void MapImage::Clear(COLORREF colour) {
    if (!m_hDC) return;
    // Saved and put back so that the fill leaves the DC's background colour as it was.
    COLORREF previous = GetBkColor(m_hDC);
    RECT all{0, 0, m_width, m_height};
    FillSolidRect(m_hDC, &all, colour);
    SetBkColor(m_hDC, previous);
}

void MapImage::AlphaBlendTo(HDC hdc, int x, int y, int width, int height, int alpha) {
    if (!m_hDC) return;
    // The last 0 turns per-pixel alpha off, so only the constant counts; an alpha of 300 is held
    // at 255, -5 at 0.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha), 0};
    AlphaBlend(hdc, x, y, width, height, m_hDC, 0, 0, m_width, m_height, blend);
}

// The output options survive, unlike in Init, so a later Create uses the same depth and format.
void MapImage::Release() {
    m_dib.Release();
    m_hDC = nullptr;
    m_width = 0;
    m_height = 0;
}

ImagePixels MapImage::GetPixels() {
    ImagePixels pixels;
    pixels.bits = m_dib.GetBits();
    pixels.width = m_dib.GetWidth();
    pixels.height = m_dib.GetHeight();
    pixels.bitsPerPixel = m_dib.GetBitsPerPixel();
    return pixels;
}

namespace {

// At opacity 1 the colour stays -1, even if the image has one set. An opacity of -0.5 passes the
// colour on, but SetOpacity refuses the value and the state keeps 1.0, for which WritePng writes
// no alpha.
PaletteEncoderState PngState(const MapImage& image, int resolution) {
    PaletteEncoderState state;
    state.resolution = resolution;
    // Transparency only for an image that is not fully opaque.
    if (image.GetOpacity() < 1.0) {
        state.transparentColour = image.GetTransparentColor();
        state.SetOpacity(image.GetOpacity());
    }
    return state;
}

GifState GifStateOf(const MapImage& image) {
    GifState state;
    // GIF has no partial transparency: only a fully transparent image
    // makes its colour transparent.
    if (image.GetOpacity() == 0.0) state.transparentColour = image.GetTransparentColor();
    return state;
}

}  // namespace

int MapImage::SaveToFile(std::u16string_view path) {
    if (!m_hDC) return 0;
    ImagePixels pixels = GetPixels();
    switch (m_format) {
        case mcBMP: {
            std::vector<uint8_t> dib = PackedDib24(pixels);
            if (dib.empty()) return 0;
            return SaveDibFile(path, dib.data(), dib.size());
        }
        case mcJPEG:
        case mcPNG:
        case mcGIF:
            // The encoder runs inside this callback, and its 1 or 0 tells SaveImageFile whether
            // the encoding succeeded.
            return SaveImageFile(path, [&](IWriteImageData* file) {
                if (m_format == mcJPEG)
                    return WriteJpeg(pixels, JpegOptions{m_jpegQuality, m_jpegSmoothing, m_resolution}, file);
                if (m_format == mcPNG) {
                    // A local state for each save, because WritePng stores the palette index it
                    // finds in it.
                    PaletteEncoderState state = PngState(*this, m_resolution);
                    return WritePng(pixels, state, m_interlaced != 0, true, file);
                }
                GifState state = GifStateOf(*this);
                return WriteGif(pixels, state, m_interlaced != 0, file);
            });
        default: return 0;
    }
}

int MapImage::SaveToMemory(IWriteImageData* sink) {
    if (!m_hDC || !sink) return 0;
    ImagePixels pixels = GetPixels();
    switch (m_format) {
        case mcBMP:
        case mcJPEG: return WriteJpeg(pixels, JpegOptions{m_jpegQuality, m_jpegSmoothing, m_resolution}, sink);
        case mcPNG: {
            PaletteEncoderState state = PngState(*this, m_resolution);
            return WritePng(pixels, state, m_interlaced != 0, false, sink);
        }
        case mcGIF: {
            GifState state = GifStateOf(*this);
            return WriteGif(pixels, state, m_interlaced != 0, sink);
        }
        default: return 0;
    }
}

}  // namespace korvel
