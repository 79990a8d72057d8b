// Reading encoded images back with code written elsewhere: libpng,
// libjpeg, GDAL (GIF and BMP through its own drivers) and the command-line
// checkers of Debian's packages.
#ifndef KORVEL_TESTS_DRAWING_IMAGE_DECODERS_H
#define KORVEL_TESTS_DRAWING_IMAGE_DECODERS_H

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::test {

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB per pixel, rows from the top
    bool Valid() const { return width > 0 && height > 0; }
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Decoded DecodePng(const std::vector<uint8_t>& bytes);
Decoded DecodeJpeg(const std::vector<uint8_t>& bytes);
// Through GDAL; palette images are mapped through their colour table.
Decoded DecodeWithGdal(const std::string& path);
Decoded DecodeWithGdal(const std::vector<uint8_t>& bytes, const char* extension);

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};
// The chunks of a PNG stream in order; empty when the signature is wrong.
std::vector<Chunk> PngChunks(const std::vector<uint8_t>& bytes);

std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Runs a shell command; its exit status and standard output.
struct ToolResult {
    int status = -1;
    std::string output;
};
ToolResult RunTool(const std::string& command);
bool HaveTool(const char* name);

// Each channel of two 0xRRGGBB colours within the tolerance.
bool Near(uint32_t a, uint32_t b, int tolerance);

// A fresh folder for one test's files.
std::string TestFolder(const std::string& name);

}  // namespace korvel::test

#endif
