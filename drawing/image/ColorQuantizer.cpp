#include "drawing/image/ColorQuantizer.h"

#include "drawing/image/EncoderShims.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace korvel {

namespace {

struct RowReader {
    const ImagePixels* pixels;
    std::vector<uint8_t> scratch;  // one 24-bit row for 32-bit images
};

// Stored row `row` as 24-bit blue, green, red.
const unsigned char* ReadRow(void* context, int row) noexcept {
    auto* reader = static_cast<RowReader*>(context);
    const ImagePixels& pixels = *reader->pixels;
    const uint8_t* source = pixels.StoredRow(row);
    if (pixels.bitsPerPixel == 24) return source;
    uint8_t* out = reader->scratch.data();
    for (int x = 0; x < pixels.width; ++x) {
        out[x * 3] = source[x * 4];
        out[x * 3 + 1] = source[x * 4 + 1];
        out[x * 3 + 2] = source[x * 4 + 2];
    }
    return out;
}

// Pixel colour as 0x00RRGGBB from blue, green, red bytes.
uint32_t PackedColour(const uint8_t* p) { return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0]; }

// Pixel counts per colour (0x00RRGGBB), open addressing.
class ColourCounts {
public:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

    ColourCounts() { Resize(4096); }

    // The slot of the colour, made when new.
    size_t Find(uint32_t colour) {
        size_t slot = Hash(colour);
        while (m_keys[slot] != kEmpty && m_keys[slot] != colour) slot = (slot + 1) & m_mask;
        if (m_keys[slot] == kEmpty) {
            if ((m_used + 1) * 2 > m_keys.size()) {
                Resize(m_keys.size() * 2);
                return Find(colour);
            }
            m_keys[slot] = colour;
            ++m_used;
        }
        return slot;
    }
    // The slot of a colour known to be there.
    size_t Existing(uint32_t colour) const {
        size_t slot = Hash(colour);
        while (m_keys[slot] != colour) slot = (slot + 1) & m_mask;
        return slot;
    }
    uint32_t& Count(size_t slot) { return m_counts[slot]; }
    int& Entry(size_t slot) { return m_entries[slot]; }
    int EntryAt(size_t slot) const { return m_entries[slot]; }
    size_t Slots() const { return m_keys.size(); }
    size_t Distinct() const { return m_used; }
    void ClearEntries() { std::fill(m_entries.begin(), m_entries.end(), -1); }
    uint32_t Key(size_t slot) const { return m_keys[slot]; }
    uint32_t CountAt(size_t slot) const { return m_counts[slot]; }

private:
    size_t Hash(uint32_t colour) const { return (colour * 2654435761u) & m_mask; }
    void Resize(size_t slots) {
        std::vector<uint32_t> keys = std::move(m_keys);
        std::vector<uint32_t> counts = std::move(m_counts);
        std::vector<int> entries = std::move(m_entries);
        m_keys.assign(slots, kEmpty);
        m_counts.assign(slots, 0);
        m_entries.assign(slots, -1);
        m_mask = slots - 1;
        m_used = 0;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == kEmpty) continue;
            size_t slot = Find(keys[i]);
            m_counts[slot] = counts[i];
            m_entries[slot] = entries[i];
        }
    }

    std::vector<uint32_t> m_keys;
    std::vector<uint32_t> m_counts;
    std::vector<int> m_entries;  // reserved palette entry, or -1
    size_t m_mask = 0;
    size_t m_used = 0;
};

// At most this many colours get entries of their own; the median cut keeps
// the rest of the palette for the blends between them.
constexpr int kMaxExactColours = 128;

// The end of the run of pixels of one colour that starts at `x`.
int RunEnd(const uint8_t* row, int x, int width, int step) {
    const uint8_t* first = row + static_cast<ptrdiff_t>(x) * step;
    if (step == 4) {
        // The fourth byte is not part of the colour.
        uint32_t colour;
        std::memcpy(&colour, first, 4);
        colour &= 0xFFFFFFu;
        const uint8_t* p = first + 4;
        int end = x + 1;
        // Two pixels a step while they match, then one.
        const uint64_t pair = (uint64_t{colour} << 32) | colour;
        for (; end + 1 < width; end += 2, p += 8) {
            uint64_t next;
            std::memcpy(&next, p, 8);
            if ((next & 0x00FFFFFF00FFFFFFull) != pair) break;
        }
        for (; end < width; ++end, p += 4) {
            uint32_t next;
            std::memcpy(&next, p, 4);
            if ((next & 0xFFFFFFu) != colour) break;
        }
        return end;
    }
    const uint8_t* p = first + 3;
    int end = x + 1;
    // Most runs next to edges and text are short: a few pixels one by one
    // first.
    for (const int limit = std::min(width, x + 8); end < limit; ++end, p += 3)
        if (p[0] != first[0] || p[1] != first[1] || p[2] != first[2]) return end;
    // Eight pixels of the colour are three words; compare whole words
    // while they match, then pixel by pixel.
    uint8_t eight[24];
    for (int i = 0; i < 8; ++i) std::memcpy(eight + 3 * i, first, 3);
    uint64_t pattern[3];
    std::memcpy(pattern, eight, 24);
    for (; end + 8 <= width; end += 8, p += 24) {
        uint64_t next[3];
        std::memcpy(next, p, 24);
        if (((next[0] ^ pattern[0]) | (next[1] ^ pattern[1]) | (next[2] ^ pattern[2])) != 0) break;
    }
    for (; end < width && p[0] == first[0] && p[1] == first[1] && p[2] == first[2]; ++end, p += 3) {
    }
    return end;
}

// Counts every pixel by its colour. While the image has at most 256
// colours they are also its palette, in the order met, and every pixel's
// index is written: such an image keeps its colours exactly (the median cut
// works on a reduced-precision histogram and would turn a white background
// into an off-white one). True when the image fits; otherwise the indices
// are left to the quantiser and no colour has an entry.
bool CountColours(const ImagePixels& pixels, ColourCounts& counts, PaletteImage* out) {
    const int step = pixels.BytesPerPixel();
    bool fits = true;
    // Map images are mostly long runs of one colour: each run is counted
    // and written at once.
    for (int row = 0; row < pixels.height; ++row) {
        const uint8_t* source = pixels.StoredRow(row);
        uint8_t* target = out->indices.data() + row * out->rowBytes;
        // Where a thin line crosses a fill, the run after the line has the
        // colour of the run before it: the slots of the last two runs are
        // kept (both forgotten when the table grows and slots move).
        uint32_t previousColour = ColourCounts::kEmpty, beforeColour = ColourCounts::kEmpty;
        size_t previousSlot = 0, beforeSlot = 0;
        for (int x = 0; x < pixels.width;) {
            const int end = RunEnd(source, x, pixels.width, step);
            const uint32_t colour = PackedColour(source + static_cast<ptrdiff_t>(x) * step);
            size_t slot = beforeSlot;
            if (colour != beforeColour) {
                const size_t slots = counts.Slots();
                slot = counts.Find(colour);
                if (counts.Slots() != slots) previousColour = ColourCounts::kEmpty;
            }
            beforeColour = previousColour;
            beforeSlot = previousSlot;
            previousColour = colour;
            previousSlot = slot;
            if (fits && counts.Count(slot) == 0) {
                const size_t entry = counts.Distinct() - 1;
                if (entry < 256) {
                    counts.Entry(slot) = static_cast<int>(entry);
                    out->palette[entry][0] = static_cast<uint8_t>(colour >> 16);
                    out->palette[entry][1] = static_cast<uint8_t>(colour >> 8);
                    out->palette[entry][2] = static_cast<uint8_t>(colour);
                } else {
                    fits = false;
                }
            }
            counts.Count(slot) += static_cast<uint32_t>(end - x);
            if (fits) {
                const uint8_t entry = static_cast<uint8_t>(counts.Entry(slot));
                if (end - x <= 8)
                    for (int i = x; i < end; ++i) target[i] = entry;
                else
                    std::memset(target + x, entry, static_cast<size_t>(end - x));
            }
            x = end;
        }
    }
    if (fits) {
        out->colours = static_cast<int>(counts.Distinct());
        return true;
    }
    counts.ClearEntries();
    return false;
}

// Picks the frequent colours of counted pixels for exact entries: the
// colours that cover at least 1/4096 of the image (and 8 pixels), most
// frequent first, and `forced` (-1: none) before them all.
std::vector<uint32_t> PickExactColours(const ImagePixels& pixels, ColourCounts& counts, int32_t forced) {
    const uint64_t total = static_cast<uint64_t>(pixels.width) * pixels.height;
    const uint32_t threshold = static_cast<uint32_t>(std::max<uint64_t>(8, total / 4096));
    std::vector<std::pair<uint32_t, uint32_t>> frequent;  // count, colour
    for (size_t slot = 0; slot < counts.Slots(); ++slot)
        if (counts.Key(slot) != ColourCounts::kEmpty && counts.CountAt(slot) >= threshold)
            frequent.emplace_back(counts.CountAt(slot), counts.Key(slot));
    std::sort(frequent.begin(), frequent.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<uint32_t> exact;
    if (forced != -1) {
        const uint32_t c = static_cast<uint32_t>(forced);
        // COLORREF to 0x00RRGGBB.
        const uint32_t colour = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        exact.push_back(colour);
    }
    for (const auto& [count, colour] : frequent) {
        if (static_cast<int>(exact.size()) >= kMaxExactColours) break;
        if (std::find(exact.begin(), exact.end(), colour) == exact.end()) exact.push_back(colour);
    }
    for (size_t i = 0; i < exact.size(); ++i) counts.Entry(counts.Find(exact[i])) = static_cast<int>(i);
    return exact;
}

// Hands the quantiser's histogram every pixel whose colour has no exact
// entry, packed into runs of up to one row.
struct SampleReader {
    const ImagePixels* pixels;
    const ColourCounts* counts;
    std::vector<uint8_t> run;
    int row = 0;
    int x = 0;
};

const unsigned char* ReadSamples(void* context, int* count) noexcept {
    auto* reader = static_cast<SampleReader*>(context);
    const ImagePixels& pixels = *reader->pixels;
    const int step = pixels.BytesPerPixel();
    uint8_t* out = reader->run.data();
    int n = 0;
    uint32_t last = ColourCounts::kEmpty;
    bool lastExact = false;
    // A run of one colour at a time: skipped whole when its colour has an
    // entry of its own, else copied as far as the buffer takes it.
    while (reader->row < pixels.height && n < pixels.width) {
        const uint8_t* row = pixels.StoredRow(reader->row);
        const int x = reader->x;
        const int end = RunEnd(row, x, pixels.width, step);
        const uint8_t* source = row + static_cast<ptrdiff_t>(x) * step;
        const uint32_t colour = PackedColour(source);
        if (colour != last) {
            last = colour;
            lastExact = reader->counts->EntryAt(reader->counts->Existing(colour)) >= 0;
        }
        int taken = end - x;
        if (!lastExact) {
            taken = std::min(taken, pixels.width - n);
            if (step == 3) {
                std::memcpy(out + n * 3, source, static_cast<size_t>(taken) * 3);
            } else {
                for (int i = 0; i < taken; ++i) std::memcpy(out + (n + i) * 3, source, 3);
            }
            n += taken;
        }
        reader->x = x + taken;
        if (reader->x == pixels.width) {
            reader->x = 0;
            ++reader->row;
        }
    }
    *count = n;
    return n ? out : nullptr;
}

// After the quantiser mapped every pixel: pixels of exact colours take
// their own entries (the first ones), every other pixel the quantiser's
// entry moved behind them, and each of those entries becomes the mean of
// the colours of the pixels it now stands for.
void MapExactAndAverage(const ImagePixels& pixels, ColourCounts& counts, const std::vector<uint32_t>& exact,
                        const unsigned char (*cut)[3], int cutColours, PaletteImage* out) {
    const int reserved = static_cast<int>(exact.size());
    struct Sum {
        uint64_t red = 0, green = 0, blue = 0, pixels = 0;
    };
    std::vector<Sum> sums(static_cast<size_t>(cutColours));
    const int step = pixels.BytesPerPixel();
    for (int row = 0; row < pixels.height; ++row) {
        const uint8_t* source = pixels.StoredRow(row);
        uint8_t* target = out->indices.data() + row * out->rowBytes;
        // Every pixel of a run has the same colour and so the same entry
        // from the quantiser, which maps without dithering.
        for (int x = 0; x < pixels.width;) {
            const int end = RunEnd(source, x, pixels.width, step);
            const uint8_t* pixel = source + static_cast<ptrdiff_t>(x) * step;
            const size_t length = static_cast<size_t>(end - x);
            const int entry = counts.Entry(counts.Existing(PackedColour(pixel)));
            if (entry >= 0) {
                std::memset(target + x, entry, length);
                x = end;
                continue;
            }
            const int cutIndex = std::min<int>(target[x], cutColours - 1);
            Sum& sum = sums[static_cast<size_t>(cutIndex)];
            sum.blue += uint64_t{pixel[0]} * length;
            sum.green += uint64_t{pixel[1]} * length;
            sum.red += uint64_t{pixel[2]} * length;
            sum.pixels += length;
            std::memset(target + x, reserved + cutIndex, length);
            x = end;
        }
    }
    for (int i = 0; i < reserved; ++i) {
        out->palette[i][0] = static_cast<uint8_t>(exact[i] >> 16);
        out->palette[i][1] = static_cast<uint8_t>(exact[i] >> 8);
        out->palette[i][2] = static_cast<uint8_t>(exact[i]);
    }
    for (int i = 0; i < cutColours; ++i) {
        const Sum& sum = sums[static_cast<size_t>(i)];
        uint8_t* entry = out->palette[reserved + i];
        if (sum.pixels == 0) {
            // Nothing maps here: the quantiser's own colour (blue, green, red).
            entry[0] = cut[i][2];
            entry[1] = cut[i][1];
            entry[2] = cut[i][0];
            continue;
        }
        const uint64_t half = sum.pixels / 2;
        entry[0] = static_cast<uint8_t>((sum.red + half) / sum.pixels);
        entry[1] = static_cast<uint8_t>((sum.green + half) / sum.pixels);
        entry[2] = static_cast<uint8_t>((sum.blue + half) / sum.pixels);
    }
    out->colours = reserved + cutColours;
}

// The median cut over the colours without exact entries, in the entries
// the exact colours leave.
bool QuantizeWithExactColours(const ImagePixels& pixels, ColourCounts& counts, int32_t forced, PaletteImage* out) {
    const std::vector<uint32_t> exact = PickExactColours(pixels, counts, forced);
    SampleReader samples{&pixels, &counts, std::vector<uint8_t>(static_cast<size_t>(pixels.width) * 3)};
    RowReader reader{&pixels, {}};
    if (pixels.bitsPerPixel == 32) reader.scratch.resize(static_cast<size_t>(pixels.width) * 3);
    unsigned char palette[256][3];
    int colours = 0;
    char message[200];
    const int desired = 256 - static_cast<int>(exact.size());
    if (!korvel_quantize_bgr(pixels.width, pixels.height, ReadSamples, &samples, ReadRow, &reader, desired,
                             out->indices.data(), out->rowBytes, palette, &colours, message, sizeof message))
        return false;
    if (colours < 1) return false;
    std::memset(out->palette, 0, sizeof out->palette);
    MapExactAndAverage(pixels, counts, exact, palette, std::min(colours, desired), out);
    return true;
}

}  // namespace

bool QuantizeImage(const ImagePixels& pixels, PaletteImage* out) { return QuantizeImageKeeping(pixels, -1, out); }

bool QuantizeImageKeeping(const ImagePixels& pixels, int32_t keep, PaletteImage* out) {
    if (!pixels.Valid() || !out) return false;
    try {
        out->width = pixels.width;
        out->height = pixels.height;
        out->rowBytes = static_cast<ptrdiff_t>((pixels.width + 3) / 4 * 4);
        out->indices.assign(static_cast<size_t>(out->rowBytes) * pixels.height, 0);
        std::memset(out->palette, 0, sizeof out->palette);
        // One pass counts the colours and, while they fit, writes the
        // image with its own palette.
        ColourCounts counts;
        if (CountColours(pixels, counts, out)) return true;
        std::memset(out->palette, 0, sizeof out->palette);
        return QuantizeWithExactColours(pixels, counts, keep, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool QuantizeWithTransparentColour(ImagePixels& pixels, int32_t transparentColour, PaletteImage* out,
                                   int* transparentIndex) {
    *transparentIndex = -1;
    if (transparentColour == -1 || !pixels.Valid()) return QuantizeImage(pixels, out);
    uint8_t* first = pixels.StoredRow(0);
    uint8_t saved[3] = {first[0], first[1], first[2]};
    uint32_t c = static_cast<uint32_t>(transparentColour);
    first[0] = static_cast<uint8_t>(c >> 16);
    first[1] = static_cast<uint8_t>(c >> 8);
    first[2] = static_cast<uint8_t>(c);
    bool ok = QuantizeImageKeeping(pixels, transparentColour, out);
    // The map keeps its own pixel: a later output of the same bitmap must
    // not show the colour that was borrowed here.
    std::memcpy(first, saved, 3);
    if (ok) *transparentIndex = out->StoredRow(0)[0];
    return ok;
}

}  // namespace korvel
