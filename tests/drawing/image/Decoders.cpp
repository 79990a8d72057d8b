/*
 * Turns encoded images into 0xRRGGBB pixel arrays with independent libraries, so that tests can
 * compare them with what was drawn. PNG and JPEG bytes go straight to libpng and libjpeg; the GDAL
 * overload for bytes wraps them as an in-memory file and passes its path to the overload that
 * opens files. A failure that is reported to the caller comes back as a Decoded of zero size,
 * which Valid() rejects. The remaining helpers split PNG streams into chunks, move whole files,
 * run shell commands, compare colours and make temporary folders.
 */
#include "Decoders.h"

#include <gdal.h>
#include <cpl_vsi.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvel::test {

Decoded DecodePng(const std::vector<uint8_t>& bytes) {
    Decoded out;
    png_image image;
    // libpng's simplified reader expects a zeroed structure with the version filled in, and
    // refuses it otherwise.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    // Setting the format between the begin and finish calls makes libpng convert palette, grey or
    // 16-bit input to 8-bit RGB. It has to come before PNG_IMAGE_SIZE, which computes the buffer
    // size from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, so pixel i starts at byte i * 3. The size is
    // copied to out after this succeeds, so a failure leaves out empty.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(static_cast<size_t>(out.width) * out.height);
    for (size_t i = 0; i < out.rgb.size(); ++i)
        out.rgb[i] = (pixels[i * 3] << 16) | (pixels[i * 3 + 1] << 8) | pixels[i * 3 + 2];
    return out;
}

Decoded DecodeJpeg(const std::vector<uint8_t>& bytes) {
    Decoded out;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    // The error handler must be in place before the decompressor is created, since creation itself
    // can report errors through it.
    cinfo.err = jpeg_std_error(&errors);
    // The test images are valid; a broken one fails the test by exiting.
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return out;
    }
    // Reading the header sets default output parameters, so the colour space is chosen after it
    // and before decompression starts.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.rgb.resize(static_cast<size_t>(out.width) * out.height);
    std::vector<uint8_t> row(static_cast<size_t>(out.width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // The row number is taken before the read because jpeg_read_scanlines advances
        // output_scanline.
        int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        for (int x = 0; x < out.width; ++x)
            out.rgb[static_cast<size_t>(y) * out.width + x] = (row[x * 3] << 16) | (row[x * 3 + 1] << 8) | row[x * 3 + 2];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

Decoded DecodeWithGdal(const std::string& path) {
    Decoded out;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!dataset) return out;
    int width = GDALGetRasterXSize(dataset);
    int height = GDALGetRasterYSize(dataset);
    int bands = GDALGetRasterCount(dataset);
    std::vector<uint8_t> planes[3];
    bool ok = bands >= 1;
    // With three or more bands the first three are read as red, green and blue, and a fourth such
    // as alpha is ignored. With one or two bands just the first is read.
    for (int b = 0; ok && b < (bands >= 3 ? 3 : 1); ++b) {
        planes[b].resize(static_cast<size_t>(width) * height);
        ok = GDALRasterIO(GDALGetRasterBand(dataset, b + 1), GF_Read, 0, 0, width, height, planes[b].data(), width,
                          height, GDT_Byte, 0, 0) == CE_None;
    }
    if (ok) {
        out.width = width;
        out.height = height;
        out.rgb.resize(static_cast<size_t>(width) * height);
        GDALColorTableH table = bands == 1 ? GDALGetRasterColorTable(GDALGetRasterBand(dataset, 1)) : nullptr;
        for (size_t i = 0; i < out.rgb.size(); ++i) {
            if (bands >= 3) {
                out.rgb[i] = (planes[0][i] << 16) | (planes[1][i] << 8) | planes[2][i];
            } else if (table) {
                const GDALColorEntry* e = GDALGetColorEntry(table, planes[0][i]);
                // A palette index without an entry becomes black.
                out.rgb[i] = e ? (static_cast<uint32_t>(e->c1) << 16) | (e->c2 << 8) | e->c3 : 0;
            } else {
                // The multiplication copies the grey value into the three channels: 0x7F becomes
                // 0x7F7F7F.
                out.rgb[i] = planes[0][i] * 0x010101u;
            }
        }
    }
    GDALClose(dataset);
    return out;
}

Decoded DecodeWithGdal(const std::vector<uint8_t>& bytes, const char* extension) {
    static int counter = 0;
    // The counter gives each call its own name, so one image can't be mistaken for an earlier one.
    std::string path = "/vsimem/korvel-test-" + std::to_string(++counter) + extension;
    // FALSE leaves the buffer with the caller: GDAL reads the vector's memory in place, so bytes
    // must live until the unlink below. Closing the handle doesn't remove the file.
    VSILFILE* file = VSIFileFromMemBuffer(path.c_str(), const_cast<GByte*>(bytes.data()), bytes.size(), FALSE);
    if (!file) return {};
    VSIFCloseL(file);
    Decoded out = DecodeWithGdal(path);
    VSIUnlink(path.c_str());
    return out;
}

std::vector<Chunk> PngChunks(const std::vector<uint8_t>& bytes) {
    std::vector<Chunk> chunks;
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) return chunks;
    size_t at = 8;
    // A chunk has 12 bytes around its data: length, type and CRC, four each. The CRC is skipped,
    // not checked. A 13-byte IHDR moves at from 8 to 33.
    while (at + 12 <= bytes.size()) {
        uint32_t length = (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
        // A chunk that runs past the end stops the walk, and the chunks before it are still
        // returned.
        if (at + 12 + length > bytes.size()) break;
        Chunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        chunk.data.assign(bytes.begin() + static_cast<ptrdiff_t>(at + 8),
                          bytes.begin() + static_cast<ptrdiff_t>(at + 8 + length));
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ToolResult RunTool(const std::string& command) {
    ToolResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    int status = pclose(pipe);
    // A tool that was ended by a signal has no exit status and gives -1, the same as a pipe that
    // could not be opened.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool HaveTool(const char* name) {
    return RunTool(std::string("command -v ") + name + " >/dev/null").status == 0;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        // The channels are subtracted as signed ints; unsigned values would wrap when b is the
        // larger.
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

std::string TestFolder(const std::string& name) {
    // The process id keeps test programs that run at the same time apart; the removal below clears
    // leftovers under a reused id.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("korvel-drawing-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

}  // namespace korvel::test
