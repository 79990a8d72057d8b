// Label text: 10,000 label-sized strings measured and drawn on a 1024 x 768
// map image through the text style labels use, next to FreeType used
// directly on the same strings, face and size (the floor: no DC, no
// alignment, no clipping, no font selection).
#include "drawing/CDrawDC.h"
#include "drawing/image/MapImage.h"
#include "drawing/text/CCFont.h"
#include "drawing/text/CTrueFont.h"

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using korvel::CDrawDC;
using korvel::CTrueFont;
using korvel::MapImage;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kEmPixels = 12;  // a usual label size
constexpr int kLabels = 10000;

struct Label {
    std::u16string text;
    int x, y;
};

// Street and place names of 4 to 30 characters at random points.
const std::vector<Label>& Labels() {
    // The fixed seed gives the map code and the FreeType peer the same strings at the same points.
    static const std::vector<Label> labels = [] {
        const char* names[] = {"Kingsbridge", "Mill", "Church", "Station", "Harbour", "Oak", "Victoria", "North",
                               "Elm", "Long Acre", "St. Mary's", "Fenwick", "Queen", "Water", "Abbey", "Market"};
        const char* kinds[] = {"Road", "Street", "Lane", "Avenue", "Close", "Way", "Gardens", "Hill", "Park", "Rd"};
        std::mt19937 random(7);
        std::vector<Label> result;
        result.reserve(kLabels);
        for (int i = 0; i < kLabels; ++i) {
            // The divisors 16 and 10 are the lengths of the two arrays and must change with them.
            std::string text = names[random() % 16];
            // Two labels in three get a street kind and one in five a number from 1 to 240, so
            // lengths vary as on a real map.
            if (random() % 3) {
                text += ' ';
                text += kinds[random() % 10];
            }
            if (random() % 5 == 0) {
                text += ' ';
                text += std::to_string(1 + random() % 240);
            }
            // The text is plain ASCII, so widening char by char gives valid UTF-16. Starting
            // points stay 100 pixels from the right edge and 20 from the bottom, but a long label
            // can still cross the right edge and need clipping.
            result.push_back({std::u16string(text.begin(), text.end()), static_cast<int>(random() % (kWidth - 100)),
                              static_cast<int>(random() % (kHeight - 20))});
        }
        return result;
    }();
    return labels;
}

// The style labels draw with, attached to a surface on a map image.
struct LabelSurface {
    // Declared before dc so that it is destroyed after it: the DC never outlives the image
    // attached to it.
    MapImage image{24};
    CDrawDC dc;
    CTrueFont* font = new CTrueFont;
    explicit LabelSurface(bool antialiased) {
        image.Create(kWidth, kHeight);
        dc.AttachImage(&image);
        dc.SetFontQuality(antialiased ? korvel::mcAntialiasedQuality : korvel::mcDefaultQuality);
        // The surface holds its own reference from here until the destructor releases it.
        font->AddRef();
        // A negative height asks for the em size rather than the cell height, which matches the 12
        // pixels the FreeType peer sets.
        font->LogFont().lfHeight = -kEmPixels;
        font->Attach(&dc);
    }
    ~LabelSurface() {
        // The font is detached while both it and the DC are still alive; releasing it first could
        // leave the DC with a font that is gone.
        font->Detach(&dc);
        font->Release();
    }
};

void BM_TextMeasure(benchmark::State& state) {
    LabelSurface surface(state.range(0) != 0);
    int64_t total = 0;
    for (auto _ : state)
        for (const Label& label : Labels()) total += surface.font->GetTextSize(&surface.dc, label.text).cx;
    // Using the sum keeps the compiler from dropping the measuring loop as dead code.
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kLabels);
}

// Pixels that are not white, to show both sides draw about the same ink.
int64_t Inked(const uint8_t* bits, size_t size) {
    int64_t count = 0;
    // The AND of the three bytes is 0xFF only for pure white; FF, FF, FE gives FE and counts.
    // Stepping by 3 across the whole buffer works because a row of 1024 pixels takes 3072 bytes, a
    // multiple of 4, and so has no padding.
    for (size_t i = 0; i + 2 < size; i += 3) count += (bits[i] & bits[i + 1] & bits[i + 2]) != 0xFF;
    return count;
}

void BM_TextDraw(benchmark::State& state) {
    LabelSurface surface(state.range(0) != 0);
    for (auto _ : state) {
        // Clearing is inside the timed loop here and in the peer's loops alike, so both sides pay
        // for it. It also makes the ink count after the loop describe a single pass over the
        // labels.
        surface.image.Clear(0xFFFFFF);
        for (const Label& label : Labels()) surface.font->TextOut(&surface.dc, label.x, label.y, label.text);
    }
    korvel::ImagePixels pixels = surface.image.GetPixels();
    state.counters["inked"] = static_cast<double>(Inked(pixels.bits, pixels.RowBytes() * pixels.height));
    state.SetItemsProcessed(state.iterations() * kLabels);
}

// What a label costs the labeler: measured for its box, then drawn.
void BM_TextMeasureAndDraw(benchmark::State& state) {
    LabelSurface surface(state.range(0) != 0);
    int64_t total = 0;
    for (auto _ : state) {
        surface.image.Clear(0xFFFFFF);
        for (const Label& label : Labels()) {
            total += surface.font->GetTextSize(&surface.dc, label.text).cx;
            surface.font->TextOut(&surface.dc, label.x, label.y, label.text);
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kLabels);
}

// The Font object's measuring, which makes a scratch image per call.
void BM_FontObjectStringWidth(benchmark::State& state) {
    korvel::CCFont* font = korvel::NewObject<korvel::CCFont>();
    font->put_Size(-kEmPixels);
    // The BSTRs are made before timing starts and freed after it, so only the measuring calls are
    // timed.
    std::vector<BSTR> texts;
    for (const Label& label : Labels())
        texts.push_back(SysAllocStringLen(label.text.data(), static_cast<UINT>(label.text.size())));
    int64_t total = 0;
    for (auto _ : state)
        for (BSTR text : texts) {
            int32_t width = 0;
            font->GetStringWidth(text, &width);
            total += width;
        }
    benchmark::DoNotOptimize(total);
    for (BSTR text : texts) SysFreeString(text);
    font->Release();
    state.SetItemsProcessed(state.iterations() * kLabels);
}

// FreeType alone: the face fontconfig gives for "Arial", sized to the same
// em, drawing black into a bottom-up 24-bit buffer of the same size.
class DirectFreeType {
public:
    // The buffer starts out white. Construction may fail to find a face, so callers check Ready()
    // before they measure or draw, both of which use face_ without a test.
    explicit DirectFreeType(bool antialiased) : antialiased_(antialiased), pixels_(Stride() * kHeight, 0xFF) {
        FT_Init_FreeType(&library_);
        FT_New_Face(library_, FacePath().c_str(), 0, &face_);
        if (face_) FT_Set_Pixel_Sizes(face_, 0, kEmPixels);
    }
    ~DirectFreeType() {
        // The face belongs to the library and has to go first.
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    bool Ready() const { return face_ != nullptr; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    void Clear() { std::fill(pixels_.begin(), pixels_.end(), 0xFF); }

    // The sum of whole-pixel advances, from the metrics tables.
    int Measure(const std::u16string& text) {
        int width = 0;
        for (char16_t c : text) {
            FT_Fixed advance = 0;
            // FT_LOAD_NO_SCALE returns the advance in font units without loading the outline, so
            // the result does not depend on the antialiasing mode. Each glyph is scaled and
            // rounded on its own: at 2048 units per em, an advance of 1139 is 6.67 pixels and adds
            // 7.
            FT_Get_Advance(face_, FT_Get_Char_Index(face_, c), FT_LOAD_NO_SCALE, &advance);
            width += static_cast<int>(std::lround(advance * kEmPixels / double(face_->units_per_EM)));
        }
        return width;
    }

    // Loads and renders every glyph afresh, as a program without a cache
    // does; `cached` keeps each rendered glyph for the next string.
    void Draw(const Label& label, bool cached) {
        int penX = label.x;
        // label.y is the top of the text; the baseline is placed one em, 12 pixels, below it.
        int baseline = label.y + kEmPixels;
        for (char16_t c : label.text) {
            // An uncached glyph lives in scratch_ and is valid only until the next Render into it,
            // so it is blitted at once.
            const Glyph& glyph = cached ? CachedGlyph(c) : Render(c, &scratch_);
            Blit(glyph, penX + glyph.left, baseline - glyph.top);
            penX += glyph.advance;
        }
    }

private:
    // A copy of FreeType's rendered glyph, needed because the face has one glyph slot that the
    // next load overwrites. left runs from the pen to the bitmap's left edge, top from the
    // baseline up to its first row, and pitch is the bytes per row.
    struct Glyph {
        int left = 0, top = 0, width = 0, rows = 0, advance = 0;
        bool mono = false;
        int pitch = 0;
        std::vector<uint8_t> bits;
    };

    static std::string FacePath() {
        std::string path;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Arial"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        // Fontconfig returns its closest match, so on a system without Arial this is a substitute
        // face. An empty path is returned if nothing matches, and opening the face then fails.
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* file = nullptr;
            // The string belongs to the match pattern and is copied before that is destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return path;
    }
    // Rounds rows up to a multiple of 4 bytes, as in a Windows bitmap: 1023 pixels would need 3069
    // bytes and take 3072.
    static int Stride() { return (kWidth * 3 + 3) & ~3; }

    const Glyph& Render(char16_t c, Glyph* glyph) {
        // The mono target hints for and renders one bit per pixel; the normal one gives a coverage
        // byte per pixel.
        FT_Int32 flags = FT_LOAD_RENDER | (antialiased_ ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
        FT_Load_Char(face_, c, flags);
        FT_GlyphSlot slot = face_->glyph;
        glyph->left = slot->bitmap_left;
        glyph->top = slot->bitmap_top;
        glyph->width = static_cast<int>(slot->bitmap.width);
        glyph->rows = static_cast<int>(slot->bitmap.rows);
        // Advances come in 1/64 pixel; adding 32 rounds to the nearest whole pixel, so 434 (6.78)
        // becomes 7.
        glyph->advance = static_cast<int>((slot->advance.x + 32) >> 6);
        glyph->mono = slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        glyph->pitch = slot->bitmap.pitch;
        glyph->bits.assign(slot->bitmap.buffer, slot->bitmap.buffer + std::abs(glyph->pitch) * glyph->rows);
        return *glyph;
    }
    const Glyph& CachedGlyph(char16_t c) {
        auto found = cache_.find(c);
        if (found != cache_.end()) return found->second;
        Glyph glyph;
        Render(c, &glyph);
        // References to unordered_map elements survive later insertions and rehashing, so the
        // returned glyph stays valid as the cache grows.
        return cache_.emplace(c, std::move(glyph)).first->second;
    }
    // Draws black through the glyph's coverage, clipping each row and column to the buffer.
    void Blit(const Glyph& glyph, int x0, int y0) {
        for (int row = 0; row < glyph.rows; ++row) {
            int y = y0 + row;
            if (y < 0 || y >= kHeight) continue;
            // The buffer is bottom-up: y = 0 maps to its last row, 767.
            uint8_t* line = pixels_.data() + static_cast<size_t>(kHeight - 1 - y) * Stride();
            const uint8_t* source = glyph.bits.data() + row * glyph.pitch;
            for (int column = 0; column < glyph.width; ++column) {
                int x = x0 + column;
                if (x < 0 || x >= kWidth) continue;
                // Mono bitmaps keep the leftmost pixel in the highest bit: column 10 is bit 5 of
                // byte 1. The bit is stretched to 0 or 255 so that both modes share the blend
                // below.
                int coverage = glyph.mono ? ((source[column >> 3] >> (7 - (column & 7))) & 1) * 255 : source[column];
                if (!coverage) continue;
                uint8_t* pixel = line + x * 3;
                // Coverage 128 takes white from 255 to 127, and a second such hit takes it to 63,
                // so overlapping glyphs darken.
                for (int k = 0; k < 3; ++k) pixel[k] = static_cast<uint8_t>(pixel[k] * (255 - coverage) / 255);
            }
        }
    }

    bool antialiased_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    std::vector<uint8_t> pixels_;
    Glyph scratch_;
    // The character alone is a sufficient key because face, size and mode are fixed for the
    // object's life. Clear() leaves the cache alone, so later iterations render nothing new.
    std::unordered_map<char16_t, Glyph> cache_;
};

void BM_PeerFreeTypeMeasure(benchmark::State& state) {
    DirectFreeType peer(state.range(0) != 0);
    // Without a face the benchmark reports an error and returns before its loop, as Measure would
    // dereference null.
    if (!peer.Ready()) return state.SkipWithError("no face for Arial");
    int64_t total = 0;
    for (auto _ : state)
        for (const Label& label : Labels()) total += peer.Measure(label.text);
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void PeerDraw(benchmark::State& state, bool cached) {
    DirectFreeType peer(state.range(0) != 0);
    if (!peer.Ready()) return state.SkipWithError("no face for Arial");
    for (auto _ : state) {
        peer.Clear();
        for (const Label& label : Labels()) peer.Draw(label, cached);
    }
    state.counters["inked"] = static_cast<double>(Inked(peer.Pixels().data(), peer.Pixels().size()));
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void BM_PeerFreeTypeDrawUncached(benchmark::State& state) { PeerDraw(state, false); }
void BM_PeerFreeTypeDrawCached(benchmark::State& state) { PeerDraw(state, true); }

// Measures before drawing each label, like BM_TextMeasureAndDraw, and always uses the glyph cache.
void PeerMeasureAndDraw(benchmark::State& state) {
    DirectFreeType peer(state.range(0) != 0);
    if (!peer.Ready()) return state.SkipWithError("no face for Arial");
    int64_t total = 0;
    for (auto _ : state) {
        peer.Clear();
        for (const Label& label : Labels()) {
            total += peer.Measure(label.text);
            peer.Draw(label, true);
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void BM_PeerFreeTypeMeasureAndDrawCached(benchmark::State& state) { PeerMeasureAndDraw(state); }

// Argument: 0 aliased (the default proof quality), 1 grey antialiased.
void Modes(benchmark::internal::Benchmark* b) { b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond); }

// Each map benchmark is registered next to its FreeType peer, so the results print side by side.
BENCHMARK(BM_TextMeasure)->Apply(Modes);
BENCHMARK(BM_PeerFreeTypeMeasure)->Apply(Modes);
BENCHMARK(BM_TextDraw)->Apply(Modes);
BENCHMARK(BM_PeerFreeTypeDrawCached)->Apply(Modes);
BENCHMARK(BM_PeerFreeTypeDrawUncached)->Apply(Modes);
BENCHMARK(BM_TextMeasureAndDraw)->Apply(Modes);
BENCHMARK(BM_PeerFreeTypeMeasureAndDrawCached)->Apply(Modes);
BENCHMARK(BM_FontObjectStringWidth)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
