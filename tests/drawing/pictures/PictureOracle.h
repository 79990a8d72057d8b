// What ImageMagick makes of a picture file, and the pixels of a packed DIB
// read through its colour table, for comparing our loaders with it.
#ifndef KORVEL_TESTS_DRAWING_PICTURES_PICTUREORACLE_H
#define KORVEL_TESTS_DRAWING_PICTURES_PICTUREORACLE_H

#include "drawing/pictures/PackedDib.h"
#include "platform/gdil/SourceImage.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace korvel::testsupport {

// 0xRRGGBB per pixel, rows from the top.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline std::string Run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

inline bool HaveImageMagick() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

// The first image of the file, flattened over `background` ("white") when
// it has transparency, as ImageMagick decodes it.
inline Rgb ImageMagickRgb(const std::string& path, const std::string& options = "-alpha off") {
    Rgb rgb;
    std::string size = Run("identify -format '%w %h' '" + path + "[0]' 2>/dev/null");
    if (std::sscanf(size.c_str(), "%d %d", &rgb.width, &rgb.height) != 2) return {};
    std::string bytes = Run("convert '" + path + "[0]' " + options + " -depth 8 rgb:- 2>/dev/null");
    if (bytes.size() != static_cast<size_t>(rgb.width) * rgb.height * 3) return {};
    for (size_t i = 0; i < bytes.size(); i += 3)
        rgb.pixels.push_back((static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                             static_cast<uint8_t>(bytes[i + 2]));
    return rgb;
}

inline Rgb DibRgb(const PackedDib& dib) {
    Rgb rgb;
    gdil::SourceImage image;
    if (!IsCompleteDib(dib) || !gdil::SourceImage::FromDib(reinterpret_cast<const BITMAPINFO*>(dib.data()),
                                                          DibBitsPointer(dib), &image))
        return rgb;
    rgb.width = image.Width();
    rgb.height = image.Height();
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x) rgb.pixels.push_back(image.Pixel(x, y));
    return rgb;
}

// The number of pixels whose channels differ by more than the tolerance.
inline int Differences(const Rgb& a, const Rgb& b, int tolerance) {
    if (a.width != b.width || a.height != b.height) return -1;
    int count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16}) {
            int d = static_cast<int>((a.pixels[i] >> shift) & 0xFF) - static_cast<int>((b.pixels[i] >> shift) & 0xFF);
            if (d > tolerance || d < -tolerance) {
                ++count;
                break;
            }
        }
    return count;
}

}  // namespace korvel::testsupport

#endif
