// The LZW coder, read back by a plain GIF LZW decoder that also records
// the code widths and where clear codes come.
#include "drawing/image/GifLzwEncoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using korvel::GifLzwEncoder;
using korvel::IWriteImageData;

// Collects the coder's output in memory. With failAfter at 0 writes succeed; otherwise a write
// fails once the total reaches failAfter, though its bytes are still stored.
class Collect final : public IWriteImageData {
public:
    bool Write(const void* bytes, uint32_t count) override {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        data.insert(data.end(), p, p + count);
        return !failAfter || data.size() < failAfter;
    }
    int Flush() override { return 1; }
    std::vector<uint8_t> data;
    size_t failAfter = 0;
};

struct Trace {
    std::vector<uint8_t> pixels;
    std::vector<int> widths;        // width of every code read
    std::vector<size_t> clearsAt;   // code positions of clear codes after the first
    std::vector<int> nextAtClear;   // the decoder's next free code when each came
    bool ended = false;
    std::string error;
};

// Reads the sub-blocks, then decodes codes LSB first: the textbook GIF
// decoder, growing the width when its next free code reaches 2^width.
Trace Decode(const std::vector<uint8_t>& stream) {
    Trace t;
    if (stream.empty()) {
        t.error = "empty";
        return t;
    }
    // The first byte is the minimum code size. For 8 the clear code is 256, the end code 257, the
    // first free code 258 and the first width 9 bits.
    int minimum = stream[0];
    std::vector<uint8_t> bytes;
    size_t at = 1;
    for (;;) {
        if (at >= stream.size()) {
            t.error = "no block terminator";
            return t;
        }
        int length = stream[at++];
        if (length == 0) break;
        if (at + length > stream.size()) {
            t.error = "short block";
            return t;
        }
        bytes.insert(bytes.end(), stream.begin() + static_cast<ptrdiff_t>(at),
                     stream.begin() + static_cast<ptrdiff_t>(at + length));
        at += length;
    }
    // This error is noted but decoding goes on, so the trace still holds the pixels.
    if (at != stream.size()) t.error = "bytes after the terminator";

    const int clear = 1 << minimum;
    const int end = clear + 1;
    int width = minimum + 1;
    int next = clear + 2;
    std::vector<std::vector<uint8_t>> table(4096);
    for (int i = 0; i < clear; ++i) table[i] = {static_cast<uint8_t>(i)};
    int previous = -1;
    size_t bit = 0;
    size_t codes = 0;
    while ((bit + width) <= bytes.size() * 8) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code |= ((bytes[bit / 8] >> (bit % 8)) & 1) << i;
        t.widths.push_back(width);
        ++codes;
        if (code == clear) {
            // The opening clear code is not recorded. For later ones codes - 1 is the position in
            // widths, so the two vectors can be used together.
            if (codes > 1) {
                t.clearsAt.push_back(codes - 1);
                t.nextAtClear.push_back(next);
            }
            width = minimum + 1;
            next = clear + 2;
            // Without a previous code, the first code after a clear adds no table entry.
            previous = -1;
            continue;
        }
        if (code == end) {
            t.ended = true;
            break;
        }
        std::vector<uint8_t> entry;
        // Entries from before a clear stay in the table, so the comparison with next is what keeps
        // stale ones from being used.
        if (code < next && !table[code].empty()) {
            entry = table[code];
        } else if (code == next && previous >= 0) {
            // The code names the string that is just being defined, which must be the previous
            // string plus its own first byte. For the pixels 1 2 1 2 1 2 1 2 1 the codes 1, 2, 258
            // bring next to 260, and the following code is 260: string 258 (1 2) plus 1 gives 1 2
            // 1.
            entry = table[previous];
            entry.push_back(table[previous][0]);
        } else {
            t.error = "bad code " + std::to_string(code);
            return t;
        }
        t.pixels.insert(t.pixels.end(), entry.begin(), entry.end());
        // Once the table is full, codes are still decoded but nothing is added until a clear.
        if (previous >= 0 && next < 4096) {
            table[next] = table[previous];
            table[next].push_back(entry[0]);
            ++next;
        }
        previous = code;
        // The width changes after the entry is added: when next reaches 512, the following code is
        // read with 10 bits. It stays at 12 from then on.
        if (next >= (1 << width) && width < 12) ++width;
    }
    if (!t.ended && t.error.empty()) t.error = "no end code";
    return t;
}

// Encodes and decodes in one go. Passing a sink lets the caller inspect the raw stream afterwards;
// it must be one that doesn't fail, because Finish is expected to succeed.
Trace RoundTrip(const std::vector<uint8_t>& pixels, Collect* sink = nullptr) {
    Collect local;
    Collect& out = sink ? *sink : local;
    GifLzwEncoder coder(&out, 8);
    // Fed in rows of 97, as the writer feeds image rows.
    for (size_t i = 0; i < pixels.size(); i += 97) coder.Add(pixels.data() + i, std::min<size_t>(97, pixels.size() - i));
    EXPECT_TRUE(coder.Finish());
    return Decode(out.data);
}

TEST(GifLzw, RepeatedByteGrowsTheCodeWidthToTwelveAndClearsAt4095) {
    // Runs of one byte make strings one longer each time: the table fills
    // after about 7.4 million pixels, a 2720 x 2720 image of one colour.
    std::vector<uint8_t> pixels(2720 * 2720, 7);
    Trace t = RoundTrip(pixels);
    ASSERT_EQ(t.error, "");
    EXPECT_EQ(t.pixels, pixels);
    ASSERT_GE(t.widths.size(), 2u);
    EXPECT_EQ(t.widths.front(), 9) << "the opening clear code";
    bool seen[13] = {};
    for (int w : t.widths) seen[w] = true;
    EXPECT_TRUE(seen[9] && seen[10] && seen[11] && seen[12]);
    // Codes 258 to 4094 are added after strings of 1, 2, 3 and so on up to 3837 pixels, 3837 *
    // 3838 / 2 = 7,363,203 in total. The image has 7,398,400 pixels, enough to fill the table once
    // but far from twice.
    ASSERT_EQ(t.clearsAt.size(), 1u) << "the table filled once";
    // The coder stops adding once its next free code is 4095; by the time
    // the clear code arrives the decoder has caught up to the same table.
    EXPECT_EQ(t.nextAtClear[0], 4095);
    EXPECT_EQ(t.widths[t.clearsAt[0]], 12) << "the clear code goes out at the width in use";
    EXPECT_EQ(t.widths[t.clearsAt[0] + 1], 9) << "and the width starts over";
}

TEST(GifLzw, VariedPixelsClearRepeatedly) {
    // The fixed seed makes the pixels the same on each run, so the count of clears below is
    // stable.
    std::mt19937 random(4711);
    std::vector<uint8_t> pixels(200000);
    // Random values from a range of 40 rarely repeat as long strings, so the table fills after far
    // fewer pixels than in the one-colour image.
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(random() % 40);
    Trace t = RoundTrip(pixels);
    ASSERT_EQ(t.error, "");
    EXPECT_EQ(t.pixels, pixels);
    ASSERT_GE(t.clearsAt.size(), 5u);
    for (int next : t.nextAtClear) EXPECT_EQ(next, 4095);
}

TEST(GifLzw, SmallInputsAndEdges) {
    struct Case {
        std::vector<uint8_t> pixels;
        const char* why;
    } cases[] = {
        {{0}, "a single pixel"},
        {{255, 255}, "the largest value twice"},
        {{1, 2, 1, 2, 1, 2, 1, 2, 1}, "the code that is being defined (KwKwK)"},
        {std::vector<uint8_t>(256 * 3, 0), "enough to grow to 10 bits"},
    };
    for (auto& c : cases) {
        // Just the 768-byte case passes the length test. Its zeros are replaced by steps of 7
        // modulo 256, since one repeated byte would give too few codes to reach 10 bits.
        for (size_t i = 0; c.pixels.size() > 200 && i < c.pixels.size(); ++i) c.pixels[i] = static_cast<uint8_t>(i * 7);
        Trace t = RoundTrip(c.pixels);
        EXPECT_EQ(t.error, "") << c.why;
        EXPECT_EQ(t.pixels, c.pixels) << c.why;
    }
}

TEST(GifLzw, SubBlocksHoldAtMost255Bytes) {
    std::vector<uint8_t> pixels(30000);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 31) ^ (i >> 3));
    Collect out;
    RoundTrip(pixels, &out);
    // Position 0 holds the minimum code size, so the first block's length byte is at 1. Each step
    // skips that length byte and its data.
    size_t at = 1, blocks = 0;
    while (at < out.data.size() && out.data[at] != 0) {
        EXPECT_LE(out.data[at], 255);
        // A nonzero length byte after this block means another block follows, so this one has to
        // be full.
        if (at + out.data[at] + 1 < out.data.size() && out.data[at + out.data[at] + 1] != 0) {
            EXPECT_EQ(out.data[at], 255) << "only the last block is short";
        }
        at += out.data[at] + 1;
        ++blocks;
    }
    EXPECT_GT(blocks, 10u);
    // The walk stops on the zero terminator, which must be the stream's last byte.
    EXPECT_EQ(at, out.data.size() - 1);
}

TEST(GifLzw, AFailedWriteIsReported) {
    Collect out;
    out.failAfter = 100;
    GifLzwEncoder coder(&out, 8);
    std::vector<uint8_t> pixels(5000);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13);
    // No result is looked at here, so a write that fails during Add has to be remembered until
    // Finish reports it.
    coder.Add(pixels.data(), pixels.size());
    EXPECT_FALSE(coder.Finish());
}

}  // namespace
