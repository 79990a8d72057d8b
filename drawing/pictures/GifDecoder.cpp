#include "drawing/pictures/GifDecoder.h"

#include "platform/kernel/FileSystem.h"

#include <array>
#include <cstring>

namespace korvel {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeWidth = 12;
constexpr int kGraphicControl = 0xF9;
// Larger pictures are refused before anything is allocated for them.
constexpr uint64_t kLargestPicture = 1ull << 28;

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Has(size_t count) const { return size_ - at_ >= count; }
    const uint8_t* Take(size_t count) {
        if (!Has(count)) return nullptr;
        const uint8_t* p = data_ + at_;
        at_ += count;
        return p;
    }
    int Byte() { return Has(1) ? data_[at_++] : -1; }
    // The byte `offset` past the current one, which must be there.
    int Peek(size_t offset) const { return data_[at_ + offset]; }
    size_t Left() const { return size_ - at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Skips data sub-blocks up to and including the empty one; false when the
// file ends first.
bool SkipSubBlocks(ByteReader& in) {
    for (;;) {
        int length = in.Byte();
        if (length < 0) return false;
        if (length == 0) return true;
        if (!in.Take(static_cast<size_t>(length))) return false;
    }
}

// Codes read least significant bit first from the image's sub-blocks.
class CodeReader {
public:
    explicit CodeReader(ByteReader& in) : in_(in) {}
    // -1 when the data ends.
    int Next(int width) {
        while (bits_ < width) {
            if (blockLeft_ == 0) {
                if (ended_) return -1;
                int length = in_.Byte();
                if (length <= 0) {
                    ended_ = true;
                    return -1;
                }
                blockLeft_ = length;
            }
            int byte = in_.Byte();
            if (byte < 0) {
                ended_ = true;
                return -1;
            }
            --blockLeft_;
            buffer_ |= static_cast<uint32_t>(byte) << bits_;
            bits_ += 8;
        }
        int code = static_cast<int>(buffer_ & ((1u << width) - 1));
        buffer_ >>= width;
        bits_ -= width;
        return code;
    }

private:
    ByteReader& in_;
    uint32_t buffer_ = 0;
    int bits_ = 0;
    int blockLeft_ = 0;
    bool ended_ = false;
};

// Where decoded pixels go: rows in file order (interlaced or not), stored
// bottom-up and packed most significant bits first.
class PixelSink {
public:
    PixelSink(PackedDib& dib, int width, int height, int bitCount, int colours, bool interlaced)
        : bits_(DibBitsPointer(dib)),
          rowBytes_(DibRowBytes(width, bitCount)),
          width_(width),
          height_(height),
          bitCount_(bitCount),
          colours_(colours),
          interlaced_(interlaced) {
        StartRow();
    }

    bool Full() const { return row_ >= height_; }

    // Every pixel of the image set to `value`, for the pixels the data
    // never reaches.
    void Fill(int value) {
        value %= colours_;
        const int byte = bitCount_ == 8 ? value : bitCount_ == 4 ? value * 0x11 : (value ? 0xFF : 0);
        std::memset(bits_, byte, rowBytes_ * static_cast<size_t>(height_));
    }

    void Put(int value) {
        value %= colours_;
        uint8_t* line = bits_ + static_cast<size_t>(height_ - 1 - imageRow_) * rowBytes_;
        if (bitCount_ == 8) {
            line[column_] = static_cast<uint8_t>(value);
        } else if (bitCount_ == 4) {
            uint8_t& pair = line[column_ >> 1];
            pair = static_cast<uint8_t>((column_ & 1) ? (pair & 0xF0) | value : (pair & 0x0F) | (value << 4));
        } else {
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (column_ & 7));
            uint8_t& eight = line[column_ >> 3];
            eight = static_cast<uint8_t>(value ? eight | bit : eight & ~bit);
        }
        if (++column_ == width_) {
            column_ = 0;
            ++row_;
            if (!Full()) StartRow();
        }
    }

private:
    // Interlaced images store every 8th row from 0, every 8th from 4,
    // every 4th from 2, then every 2nd from 1.
    void StartRow() {
        if (!interlaced_) {
            imageRow_ = row_;
            return;
        }
        static constexpr int kStart[4] = {0, 4, 2, 1};
        static constexpr int kStep[4] = {8, 8, 4, 2};
        int index = row_;
        for (int pass = 0; pass < 4; ++pass) {
            int rows = height_ > kStart[pass] ? (height_ - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
            if (index < rows) {
                imageRow_ = kStart[pass] + index * kStep[pass];
                return;
            }
            index -= rows;
        }
        imageRow_ = height_ - 1;
    }

    uint8_t* bits_;
    size_t rowBytes_;
    int width_;
    int height_;
    int bitCount_;
    int colours_;
    bool interlaced_;
    int row_ = 0;
    int imageRow_ = 0;
    int column_ = 0;
};

// LZW with the GIF variant's variable code width; false on a corrupt or
// truncated stream.
bool DecodeLzw(ByteReader& in, int minimum, PixelSink& sink) {
    const int clear = 1 << minimum;
    const int end = clear + 1;
    std::array<uint16_t, kMaxCodes> prefix{};
    std::array<uint8_t, kMaxCodes> suffix{};
    std::array<uint8_t, kMaxCodes> stack{};
    for (int i = 0; i < clear; ++i) suffix[i] = static_cast<uint8_t>(i);

    CodeReader codes(in);
    int width = minimum + 1;
    int next = clear + 2;
    int previous = -1;
    uint8_t first = 0;
    while (!sink.Full()) {
        int code = codes.Next(width);
        if (code < 0) return false;
        if (code == clear) {
            width = minimum + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        // The end code ends the image, also short of its last pixel: the
        // pixels not reached keep the fill.
        if (code == end) return true;
        if (previous < 0) {
            if (code >= clear) return false;
            first = static_cast<uint8_t>(code);
            sink.Put(code);
            previous = code;
            continue;
        }
        if (code > next || (code == next && next >= kMaxCodes)) return false;
        int depth = 0;
        int walk = code;
        if (code == next) {
            stack[depth++] = first;
            walk = previous;
        }
        while (walk >= clear) {
            stack[depth++] = suffix[walk];
            walk = prefix[walk];
        }
        stack[depth++] = static_cast<uint8_t>(walk);
        first = static_cast<uint8_t>(walk);
        while (depth > 0 && !sink.Full()) sink.Put(stack[--depth]);
        if (next < kMaxCodes) {
            prefix[next] = static_cast<uint16_t>(previous);
            suffix[next] = first;
            ++next;
            if (next == (1 << width) && width < kMaxCodeWidth) ++width;
        }
        previous = code;
    }
    return true;
}

}  // namespace

PackedDib DecodeGif(const uint8_t* data, size_t size) {
    if (!data) return {};
    ByteReader in(data, size);
    const uint8_t* header = in.Take(13);
    if (!header || std::memcmp(header, "GIF", 3) != 0) return {};
    if (header[3] < '0' || header[3] > '9' || header[4] < '0' || header[4] > '9') return {};
    if (header[5] < 'A' || header[5] > 'z') return {};

    const uint8_t* table = nullptr;
    int tableSize = 0;
    if (header[10] & 0x80) {
        tableSize = 2 << (header[10] & 7);
        table = in.Take(static_cast<size_t>(tableSize) * 3);
        if (!table) return {};
    }

    // The transparent index of the graphic control extension before the
    // image, when it sets one.
    int transparent = -1;
    for (;;) {
        int block = in.Byte();
        if (block == '!') {
            const int label = in.Byte();
            if (label < 0) return {};
            // A graphic control block: size 4, flags (bit 0: transparency),
            // delay (2 bytes), transparent index.
            if (label == kGraphicControl && in.Has(5) && in.Peek(0) == 4)
                transparent = (in.Peek(1) & 1) ? in.Peek(4) : -1;
            if (!SkipSubBlocks(in)) return {};
        } else if (block == ',') {
            break;
        } else {
            return {};  // the trailer before any image, or garbage
        }
    }
    const uint8_t* descriptor = in.Take(9);
    if (!descriptor) return {};
    int width = descriptor[4] | (descriptor[5] << 8);
    int height = descriptor[6] | (descriptor[7] << 8);
    int flags = descriptor[8];
    if (flags & 0x80) {
        tableSize = 2 << (flags & 7);
        table = in.Take(static_cast<size_t>(tableSize) * 3);
        if (!table) return {};
    }
    if (!table || width == 0 || height == 0) return {};
    // A code of at least three bits yields at most 4096 pixels: a picture
    // larger than its data could ever fill is refused before allocating.
    uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (pixels > kLargestPicture || pixels / kMaxCodes > in.Left() * 8 / 3 + 1) return {};

    int colours = tableSize <= 2 ? 2 : tableSize <= 16 ? 16 : 256;
    int bitCount = colours == 2 ? 1 : colours == 16 ? 4 : 8;
    PackedDib dib = DibFromBits(width, height, bitCount);
    if (dib.empty()) return {};
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    info->biSizeImage = static_cast<DWORD>(DibRowBytes(width, bitCount) * static_cast<size_t>(height));
    info->biClrUsed = static_cast<DWORD>(colours);
    info->biClrImportant = static_cast<DWORD>(colours);
    uint8_t* entries = dib.data() + sizeof(BITMAPINFOHEADER);
    for (int i = 0; i < tableSize && i < colours; ++i) {
        entries[i * 4] = table[i * 3 + 2];
        entries[i * 4 + 1] = table[i * 3 + 1];
        entries[i * 4 + 2] = table[i * 3];
    }

    int minimum = in.Byte();
    if (minimum < 2 || minimum > 9) return {};
    PixelSink sink(dib, width, height, bitCount, colours, (flags & 0x40) != 0);
    // Pixels the data does not reach show the background, or stay
    // transparent when the image has a transparent colour.
    sink.Fill(transparent >= 0 ? transparent : header[11]);
    if (!DecodeLzw(in, minimum, sink)) return {};
    return dib;
}

PackedDib DecodeGifFile(std::u16string_view path) {
    std::optional<std::string> bytes = ReadPictureFileBytes(path);
    if (!bytes) return {};
    return DecodeGif(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
}

}  // namespace korvel
