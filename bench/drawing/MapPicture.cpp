/*
 * Paints a synthetic map into an image and can save an image as a PPM file. The picture is built
 * in two layers by the same routine: one directly on the cleared image, the other on a copy that
 * is then blended back at about half strength. A single random generator is passed through both
 * layers, so adding, removing or reordering a draw changes everything painted after it. Export
 * reads the finished pixels row by row from the top.
 */
#include "MapPicture.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace korvel::bench {

namespace {

// The palette must not be empty, since its size is the divisor.
COLORREF Pick(std::mt19937& random, const std::vector<COLORREF>& palette) {
    return palette[random() % palette.size()];
}

void DrawLayer(HDC dc, std::mt19937& random, int width, int height, int polygons, int roads) {
    static const std::vector<COLORREF> land = {0xC8E6C8, 0xA0D2A0, 0xE1CCAE, 0xF0F0DC, 0xD2D2FA, 0xB4C8E6,
                                               0xDCDCDC, 0xC0E0F0, 0x90C090, 0xE8D8C0, 0xF5E6FA, 0xAED2E1};
    static const std::vector<COLORREF> lines = {0x3C3CC8, 0x50A0F0, 0xFFFFFF, 0x808080, 0x202020, 0xC86432};
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    std::vector<POINT> points;
    for (int i = 0; i < polygons; ++i) {
        int cx = static_cast<int>(random() % width);
        int cy = static_cast<int>(random() % height);
        int r = 10 + static_cast<int>(random() % 120);
        int n = 6 + static_cast<int>(random() % 20);
        points.resize(n);
        for (int k = 0; k < n; ++k) {
            double a = 6.283185307 * k / n;
            // Each vertex lies between 0.6 r and just under r from the centre, which makes the
            // outline uneven.
            double rr = r * (0.6 + 0.4 * (random() % 1000) / 1000.0);
            points[k] = POINT{cx + static_cast<LONG>(rr * std::cos(a)), cy + static_cast<LONG>(rr * std::sin(a))};
        }
        HBRUSH brush = CreateSolidBrush(Pick(random, land));
        HGDIOBJ old = SelectObject(dc, brush);
        Polygon(dc, points.data(), n);
        // The brush has to leave the DC before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(brush);
    }
    for (int i = 0; i < roads; ++i) {
        int n = 3 + static_cast<int>(random() % 12);
        points.resize(n);
        int x = static_cast<int>(random() % width), y = static_cast<int>(random() % height);
        for (int k = 0; k < n; ++k) {
            // Each step moves -60 to 60 pixels on either axis, so a road may wander outside the
            // image.
            x += static_cast<int>(random() % 121) - 60;
            y += static_cast<int>(random() % 121) - 60;
            points[k] = POINT{x, y};
        }
        HPEN pen = CreatePen(PS_SOLID, 1 + static_cast<int>(random() % 5), Pick(random, lines));
        HGDIOBJ old = SelectObject(dc, pen);
        Polyline(dc, points.data(), n);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    SelectObject(dc, oldPen);
}

}  // namespace

bool DrawMapPicture(MapImage& image, int width, int height) {
    if (!image.Create(width, height)) return false;
    std::mt19937 random(20240611);
    image.Clear(0xF4F0EC);
    // One unit per 40,000 pixels: 1024 x 768 gives 19, hence 114 polygons and 76 roads below, 38
    // and 19 in the overlay. Under 40,000 pixels it is 0 and only the background remains.
    int scale = width * height / 40000;
    DrawLayer(image.GetDC(), random, width, height, scale * 6, scale * 4);
    // A layer at opacity 0.5: its colours mix with everything under it.
    MapImage overlay(image.GetBitsPerPixel());
    // On this failure the image already holds the first layer.
    if (!overlay.Create(width, height)) return false;
    // Starting from a copy means pixels the overlay leaves untouched are blended with their own
    // colour.
    BitBlt(overlay.GetDC(), 0, 0, width, height, image.GetDC(), 0, 0, SRCCOPY);
    DrawLayer(overlay.GetDC(), random, width, height, scale * 2, scale);
    overlay.AlphaBlendTo(image.GetDC(), 0, 0, width, height, 128);
    return true;
}

bool WritePpm(MapImage& image, const std::string& path) {
    ImagePixels pixels = image.GetPixels();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", pixels.width, pixels.height);
    std::vector<uint8_t> row(static_cast<size_t>(pixels.width) * 3);
    int step = pixels.BytesPerPixel();
    for (int y = 0; y < pixels.height; ++y) {
        const uint8_t* source = pixels.RowFromTop(y);
        for (int x = 0; x < pixels.width; ++x) {
            // Pixels are stored blue, green, red, while PPM wants red first; a fourth byte, if
            // present, is skipped by step.
            row[x * 3] = source[x * step + 2];
            row[x * 3 + 1] = source[x * step + 1];
            row[x * 3 + 2] = source[x * step];
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    // Closing writes out what is still buffered, so its result can reveal a late write error.
    return std::fclose(file) == 0;
}

}  // namespace korvel::bench
