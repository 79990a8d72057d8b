// One face at one size: its line metrics, the glyphs of characters (with
// fallback faces for characters it lacks), whole-pixel advances and a cache
// of rendered glyph images per (glyph, angle, mode).
//
// Every member must be called with the font engine's lock held.
#ifndef KORVEL_PLATFORM_GDIL_TEXT_SIZEDFONT_H
#define KORVEL_PLATFORM_GDIL_TEXT_SIZEDFONT_H

#include "platform/gdil/text/FaceResolver.h"
#include "platform/gdil/text/FreeTypeHandles.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace korvel::gdil {

enum class RenderMode : uint8_t { Aliased, Grey, Subpixel };

// The rendering a LOGFONTW quality asks for.
RenderMode RenderModeForQuality(int quality);

// 16.16 matrices acting on glyph coordinates (y up): `a` after `b`, and a
// counter-clockwise turn.
FT_Matrix MultiplyMatrix(const FT_Matrix& a, const FT_Matrix& b);
FT_Matrix RotationMatrix(int angleTenths);

// A font file opened once and shared by every size of it.
struct LoadedFace {
    FreeTypeFacePtr face;
    FT_CharMap unicodeMap = nullptr;
    FT_CharMap symbolMap = nullptr;
};

// Whole pixels; positions below the baseline are positive.
struct LineMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;  // ascent + descent: the cell and the line height
    int internalLeading = 0;
    int averageWidth = 0;
    int maxWidth = 0;
    int underlinePosition = 0;  // top of the underline below the baseline
    int underlineThickness = 1;
    int strikeoutPosition = 0;  // top of the strike-out line above the baseline
    int strikeoutThickness = 1;
};

class SizedFont;

// A character's glyph and the font that has it.
struct GlyphRef {
    SizedFont* font = nullptr;
    uint32_t index = 0;
    int32_t advance = 0;
};

// A rendered glyph: coverage 0-255 per pixel (three per pixel, red, green,
// blue, for subpixel rendering), placed from the glyph origin by `left`
// pixels to the right and `top` pixels up.
struct GlyphImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int channels = 1;
    std::vector<uint8_t> coverage;
};

// A glyph's inked box in whole pixels from its origin (y up) and its
// advance vector, under some transform.
struct GlyphBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int advanceX = 0;
    int advanceY = 0;
};

class SizedFont {
public:
    // `height` is the LOGFONTW height (negative: em size, positive: cell
    // height, 0: default). Fallback faces are looked up for characters the
    // face lacks unless `allowFallback` is false. Throws std::bad_alloc.
    SizedFont(std::shared_ptr<LoadedFace> face, const ResolvedFace& resolved, const FaceRequest& request,
              int64_t height, bool allowFallback);
    // A fallback face sized like `primary`.
    SizedFont(std::shared_ptr<LoadedFace> face, const ResolvedFace& resolved, const SizedFont& primary);
    ~SizedFont();
    SizedFont(const SizedFont&) = delete;
    SizedFont& operator=(const SizedFont&) = delete;

    const LineMetrics& Metrics() const { return metrics_; }
    double EmPixels() const { return em_; }
    const std::string& Family() const { return family_; }
    const FaceRequest& Request() const { return request_; }
    CharMapping Mapping() const { return mapping_; }
    bool Usable() const { return usable_; }

    // The glyph a character code draws with: the face's own, a fallback
    // face's, or the face's missing-glyph box.
    GlyphRef Lookup(char32_t code);
    // A glyph of this face by index (0 when out of range).
    GlyphRef ByIndex(uint32_t index);
    // The rendered image, turned counter-clockwise by `angleTenths`; null
    // when the glyph cannot be rendered. Valid until the next call.
    const GlyphImage* Render(uint32_t index, int angleTenths, RenderMode mode);
    // The glyph's box under `matrix` (16.16, y up, applied to the glyph as
    // designed); false when it cannot be loaded.
    bool Box(uint32_t index, const FT_Matrix& matrix, RenderMode mode, GlyphBox* box);

private:
    void Size(int64_t height);
    bool Activate();
    int32_t Advance(uint32_t index);
    uint32_t IndexOf(char32_t code, FT_CharMap map);
    GlyphRef LookupUncached(char32_t code);
    SizedFont* FallbackFor(char32_t code);
    bool LoadGlyph(uint32_t index, const FT_Matrix& matrix, RenderMode mode);

    std::shared_ptr<LoadedFace> face_;
    FreeTypeSizePtr size_;
    FaceRequest request_;
    std::string family_;
    std::string path_;
    CharMapping mapping_ = CharMapping::Unicode;
    bool syntheticBold_ = false;
    bool syntheticItalic_ = false;
    bool allowFallback_ = false;
    bool usable_ = false;
    double em_ = 0;
    LineMetrics metrics_;

    GlyphRef byteCodes_[256];
    bool byteCodesKnown_[256] = {};
    std::unordered_map<char32_t, GlyphRef> otherCodes_;
    std::vector<int32_t> advances_;
    std::unordered_map<uint64_t, GlyphImage> images_;
    std::vector<std::unique_ptr<SizedFont>> fallbacks_;
};

}  // namespace korvel::gdil

#endif
