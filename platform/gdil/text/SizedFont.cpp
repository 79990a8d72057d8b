/*
 * Sizes a face for one height, maps characters to its glyphs, and renders or measures them. Lookup
 * answers a GlyphRef naming the font that owns the glyph, which may be a fallback, and Render or
 * Box is then called on that font. Several sized fonts can share one FT_Face, so its active size,
 * charmap, transform and glyph slot are shared state: each is set again before it is relied on,
 * and the slot is read before anything else is loaded. Advances, lookups and images are cached per
 * sized font.
 */
#include "platform/gdil/text/SizedFont.h"

#include "platform/gdil/text/FontEngine.h"
#include "platform/gdil/text/WingdingsMap.h"

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <climits>
#include <cmath>

namespace korvel::gdil {

namespace {

// Heights beyond these would only make glyph images of absurd size.
constexpr double kMaxEmPixels = 2048;
constexpr int64_t kMaxCellPixels = 4096;
// A default cell when the height is 0.
constexpr int64_t kDefaultCell = 16;
constexpr size_t kImagesKept = 4096;
constexpr size_t kFallbacksKept = 16;
// The slant of made-up italics.
constexpr double kObliqueShear = 0.2;

FT_Fixed ToFixed(double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); }

// The hinting chosen here has to suit the mode RenderTarget later draws with, so the two switches
// change together.
FT_Int32 LoadTarget(RenderMode mode) {
    switch (mode) {
        case RenderMode::Aliased: return FT_LOAD_TARGET_MONO;
        case RenderMode::Grey: return FT_LOAD_TARGET_NORMAL;
        case RenderMode::Subpixel: return FT_LOAD_TARGET_LCD;
    }
    return FT_LOAD_TARGET_NORMAL;
}

FT_Render_Mode RenderTarget(RenderMode mode) {
    switch (mode) {
        case RenderMode::Aliased: return FT_RENDER_MODE_MONO;
        case RenderMode::Grey: return FT_RENDER_MODE_NORMAL;
        case RenderMode::Subpixel: return FT_RENDER_MODE_LCD;
    }
    return FT_RENDER_MODE_NORMAL;
}

const uint8_t* RowOf(const FT_Bitmap& bitmap, unsigned row) {
    // A negative pitch stores rows bottom-up from the buffer.
    if (bitmap.pitch >= 0) return bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    // With 10 rows and a pitch of -4, row 0 starts at byte 36 and row 9 at byte 0.
    return bitmap.buffer + static_cast<ptrdiff_t>(bitmap.rows - 1 - row) * -bitmap.pitch;
}

// Brings every accepted pixel format to 8-bit coverage, rows top-down and without padding, so
// users of a GlyphImage need not know FreeType's layouts. Other formats answer false.
bool CopyBitmap(const FT_Bitmap& bitmap, GlyphImage* image) {
    image->channels = 1;
    image->width = static_cast<int>(bitmap.width);
    image->height = static_cast<int>(bitmap.rows);
    switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
        case FT_PIXEL_MODE_GRAY:
        case FT_PIXEL_MODE_BGRA: break;
        case FT_PIXEL_MODE_LCD:
            image->channels = 3;
            // FreeType counts subpixels in the width: 30 means 10 pixels of 3 channels, and a row
            // is 30 bytes again.
            image->width = static_cast<int>(bitmap.width / 3);
            break;
        default: return false;
    }
    size_t rowBytes = static_cast<size_t>(image->width) * image->channels;
    image->coverage.assign(rowBytes * image->height, 0);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const uint8_t* source = RowOf(bitmap, row);
        uint8_t* target = image->coverage.data() + row * rowBytes;
        switch (bitmap.pixel_mode) {
            case FT_PIXEL_MODE_MONO:
                // The leftmost pixel is the highest bit: x = 10 tests byte 1 with mask 0x20.
                for (unsigned x = 0; x < bitmap.width; ++x) target[x] = (source[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                break;
            case FT_PIXEL_MODE_BGRA:
                // Only the alpha byte is kept, so a colour glyph becomes a silhouette in the text
                // colour's coverage.
                for (unsigned x = 0; x < bitmap.width; ++x) target[x] = source[4 * x + 3];
                break;
            default: std::copy(source, source + rowBytes, target); break;
        }
    }
    return true;
}

}  // namespace

// The product a * b in 16.16, which applies b to a point first and a second. Swapping the
// arguments changes the result whenever a shear or an uneven scale is involved.
FT_Matrix MultiplyMatrix(const FT_Matrix& a, const FT_Matrix& b) {
    FT_Matrix r;
    r.xx = FT_MulFix(a.xx, b.xx) + FT_MulFix(a.xy, b.yx);
    r.xy = FT_MulFix(a.xx, b.xy) + FT_MulFix(a.xy, b.yy);
    r.yx = FT_MulFix(a.yx, b.xx) + FT_MulFix(a.yy, b.yx);
    r.yy = FT_MulFix(a.yx, b.xy) + FT_MulFix(a.yy, b.yy);
    return r;
}

// Counter-clockwise with y pointing up: 900 gives (0, -1, 1, 0), which sends (1, 0) to (0, 1).
FT_Matrix RotationMatrix(int angleTenths) {
    double a = angleTenths * (3.14159265358979323846 / 1800.0);
    double c = std::cos(a);
    double s = std::sin(a);
    return FT_Matrix{ToFixed(c), ToFixed(-s), ToFixed(s), ToFixed(c)};
}

RenderMode RenderModeForQuality(int quality) {
    switch (quality) {
        case 4: return RenderMode::Grey;      // antialiased
        case 5:                               // ClearType
        case 6: return RenderMode::Subpixel;  // ClearType, natural widths
        default: return RenderMode::Aliased;  // default, draft, proof, non-antialiased
    }
}

SizedFont::SizedFont(std::shared_ptr<LoadedFace> face, const ResolvedFace& resolved, const FaceRequest& request,
                     int64_t height, bool allowFallback)
    : face_(std::move(face)),
      request_(request),
      family_(resolved.family),
      path_(resolved.path),
      mapping_(resolved.mapping),
      syntheticBold_(resolved.syntheticBold),
      syntheticItalic_(resolved.syntheticItalic),
      allowFallback_(allowFallback) {
    FT_Size size = nullptr;
    // An early return leaves the font without a size, so whoever builds a SizedFont checks
    // Usable() before keeping it.
    if (!face_ || FT_New_Size(face_->face.get(), &size) != 0) return;
    size_.reset(size);
    Size(height);
}

// A fallback matches the primary font's em size, not its cell: an em of 13.33 is passed as -13.
// The floor of 1 avoids a height of 0, which would mean the default cell. Passing false stops a
// fallback from looking for fallbacks of its own.
SizedFont::SizedFont(std::shared_ptr<LoadedFace> face, const ResolvedFace& resolved, const SizedFont& primary)
    : SizedFont(std::move(face), resolved, primary.request_, -std::max<int64_t>(1, std::llround(primary.em_)), false) {}

SizedFont::~SizedFont() {
    // The face may be shared with fonts in use on other threads.
    std::lock_guard guard(FontEngine::Lock());
    // Released by hand because members are otherwise destroyed after the body, when the guard has
    // already given up the lock. The size goes before the face that owns it.
    fallbacks_.clear();
    size_.reset();
    face_.reset();
}

// Makes this font's size the current one of the shared face; another sized font may have been
// active since the last call.
bool SizedFont::Activate() { return size_ && FT_Activate_Size(size_.get()) == 0; }

void SizedFont::Size(int64_t height) {
    FT_Face face = face_->face.get();
    double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    double winAscent = 0, winDescent = 0;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF. The ascent and descent then come
    // from the face's general values, and failing those from an 80/20 split of the em.
    if (os2 && os2->version != 0xFFFF) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    if (winAscent + winDescent <= 0) {
        winAscent = face->ascender;
        // FreeType's descender is negative below the baseline, while the sums here want a positive
        // depth.
        winDescent = -face->descender;
    }
    if (winAscent + winDescent <= 0) {
        winAscent = 0.8 * unitsPerEm;
        winDescent = 0.2 * unitsPerEm;
    }

    if (height == 0) height = kDefaultCell;
    if (height > 0) {
        // A cell height: ascent and descent split it exactly.
        int64_t cell = std::min(height, kMaxCellPixels);
        // With 2000 units per em, an ascent of 1800 and a descent of 600, a cell of 16 gives an em
        // of 16 * 2000 / 2400 = 13.33. The ascent is then 12, the descent takes the remaining 4,
        // and the internal leading is 16 - 13 = 3.
        em_ = cell * unitsPerEm / (winAscent + winDescent);
        metrics_.ascent = static_cast<int>(std::lround(winAscent * em_ / unitsPerEm));
        metrics_.descent = static_cast<int>(cell - metrics_.ascent);
    } else {
        // The height is 64 bits wide, so negating even the smallest LONG does not overflow.
        em_ = std::min(static_cast<double>(-height), kMaxEmPixels);
        metrics_.ascent = static_cast<int>(std::lround(winAscent * em_ / unitsPerEm));
        metrics_.descent = static_cast<int>(std::lround(winDescent * em_ / unitsPerEm));
    }
    metrics_.height = metrics_.ascent + metrics_.descent;
    metrics_.internalLeading = std::max(0, metrics_.height - static_cast<int>(std::lround(em_)));
    double scale = em_ / unitsPerEm;
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
        metrics_.averageWidth = static_cast<int>(std::lround(os2->xAvgCharWidth * scale));
    else
        metrics_.averageWidth = static_cast<int>(std::lround(em_ / 2));
    metrics_.maxWidth = static_cast<int>(std::lround((face->bbox.xMax - face->bbox.xMin) * scale));
    double thickness = face->underline_thickness > 0 ? face->underline_thickness : unitsPerEm / 14;
    metrics_.underlineThickness = std::max(1, static_cast<int>(std::lround(thickness * scale)));
    // The post table gives the centre of the stroke; the cell keeps it.
    double centre = face->underline_position != 0 ? -face->underline_position : unitsPerEm / 10;
    // Measured downward from the baseline to the top of the stroke. At a scale of 0.01, a centre
    // of 250 and a thickness of 100 give 2; with a descent of 4 and a 1-pixel stroke the clamp
    // allows 0 to 3.
    metrics_.underlinePosition = std::clamp(static_cast<int>(std::lround((centre - thickness / 2) * scale)), 0,
                                            std::max(0, metrics_.descent - metrics_.underlineThickness));
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        metrics_.strikeoutThickness = std::max(1, static_cast<int>(std::lround(os2->yStrikeoutSize * scale)));
        metrics_.strikeoutPosition = static_cast<int>(std::lround(os2->yStrikeoutPosition * scale));
    } else {
        metrics_.strikeoutThickness = metrics_.underlineThickness;
        metrics_.strikeoutPosition = static_cast<int>(std::lround(0.3 * em_)) + metrics_.strikeoutThickness;
    }

    // Raised only after the metrics are done, so a one-pixel cell keeps its own metrics while
    // FreeType is asked for at least one pixel.
    em_ = std::max(em_, 1.0);
    if (!Activate()) return;
    if (FT_IS_SCALABLE(face)) {
        // The height is in 1/64 pixel, so an em of 13.33 asks for 853. A zero width follows the
        // height, and zero resolutions make the unit pixels, not points.
        FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_NOMINAL, 0, std::lround(em_ * 64), 0, 0};
        usable_ = FT_Request_Size(face, &request) == 0;
    } else if (face->num_fixed_sizes > 0) {
        // A bitmap font: the strike nearest the size asked for.
        int best = 0;
        for (int i = 1; i < face->num_fixed_sizes; ++i)
            if (std::abs(face->available_sizes[i].height - em_) < std::abs(face->available_sizes[best].height - em_))
                best = i;
        usable_ = FT_Select_Size(face, best) == 0;
    }
    // INT32_MIN marks an advance not yet worked out. The table's length is also the bound for
    // glyph indices.
    if (usable_) advances_.assign(static_cast<size_t>(std::max<FT_Long>(face->num_glyphs, 1)), INT32_MIN);
}

int32_t SizedFont::Advance(uint32_t index) {
    if (index >= advances_.size()) return 0;
    int32_t& cached = advances_[index];
    if (cached != INT32_MIN) return cached;
    FT_Face face = face_->face.get();
    int32_t advance = 0;
    if (FT_IS_SCALABLE(face)) {
        // The designed advance scaled and rounded: the same whatever the
        // hinting of a quality, so measuring matches drawing everywhere.
        FT_Fixed units = 0;
        // Unscaled units avoid hinted widths: 1000 units of a 2000-unit em at 13.33 pixels give
        // 6.67, rounded to 7.
        if (FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &units) == 0)
            advance = static_cast<int32_t>(std::lround(units * em_ / face->units_per_EM));
    } else if (Activate() && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
        advance = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
    }
    // Makes room for the emboldened stroke. Glyphs without an advance, such as combining marks,
    // stay at 0.
    if (syntheticBold_ && advance > 0) ++advance;
    cached = advance;
    return advance;
}

uint32_t SizedFont::IndexOf(char32_t code, FT_CharMap map) {
    if (!map) return 0;
    FT_Face face = face_->face.get();
    // The charmap belongs to the shared face, so it is compared on each call and not assumed from
    // the last one. Index 0 means the character is missing.
    if (face->charmap != map && FT_Set_Charmap(face, map) != 0) return 0;
    return FT_Get_Char_Index(face, code);
}

// Answers for missing characters are cached as well, so text full of them does not search for a
// fallback each time. Codes below 256 use a flat table, and the rest go into a map.
GlyphRef SizedFont::Lookup(char32_t code) {
    if (code < 256) {
        if (!byteCodesKnown_[code]) {
            byteCodes_[code] = LookupUncached(code);
            byteCodesKnown_[code] = true;
        }
        return byteCodes_[code];
    }
    auto found = otherCodes_.find(code);
    if (found != otherCodes_.end()) return found->second;
    GlyphRef ref = LookupUncached(code);
    otherCodes_.emplace(code, ref);
    return ref;
}

GlyphRef SizedFont::ByIndex(uint32_t index) {
    if (index >= advances_.size()) index = 0;
    // The reference holds a plain pointer to this font and is valid only while the font lives.
    return GlyphRef{this, index, Advance(index)};
}

GlyphRef SizedFont::LookupUncached(char32_t code) {
    uint32_t index = 0;
    switch (mapping_) {
        case CharMapping::Unicode: index = IndexOf(code, face_->unicodeMap ? face_->unicodeMap : face_->symbolMap); break;
        case CharMapping::SymbolCodes:
            // Code 0x41 is tried as 0xF041 in the symbol map, then as 0x41 there, and last as 0x41
            // in the Unicode map. Codes from 0x100 up skip the first step.
            if (code < 0x100) index = IndexOf(0xF000 + code, face_->symbolMap);
            if (!index) index = IndexOf(code, face_->symbolMap);
            if (!index) index = IndexOf(code, face_->unicodeMap);
            break;
        case CharMapping::WingdingsTable:
            // The code is replaced, not just looked up, so the fallback search below also works
            // with the Unicode character.
            code = WingdingsToUnicode(code);
            if (!code) return ByIndex(0);
            index = IndexOf(code, face_->unicodeMap);
            break;
    }
    if (index) return ByIndex(index);
    // Control characters and non-characters have no face to fall back on.
    bool drawable = code >= 0x20 && !(code >= 0x7F && code < 0xA0) && !(code >= 0xD800 && code < 0xE000) &&
                    code != 0xFFFD && code <= 0x10FFFF;
    if (allowFallback_ && drawable) {
        if (SizedFont* fallback = FallbackFor(code)) {
            // Asks the fallback's Unicode map directly, since code is a Unicode character by now
            // whatever mapping this font uses.
            uint32_t other = fallback->IndexOf(code, fallback->face_->unicodeMap);
            if (other) return fallback->ByIndex(other);
        }
    }
    return ByIndex(0);
}

SizedFont* SizedFont::FallbackFor(char32_t code) {
    FontEngine& engine = FontEngine::Instance();
    ResolvedFace resolved = engine.Resolver().ResolveForCharacter(request_, code);
    if (resolved.path.empty() || resolved.path == path_) return nullptr;
    for (auto& fallback : fallbacks_)
        if (fallback->path_ == resolved.path) return fallback.get();
    // A full list refuses newcomers and evicts nothing, because cached GlyphRefs point at the
    // fallbacks already in it.
    if (fallbacks_.size() >= kFallbacksKept) return nullptr;
    std::shared_ptr<LoadedFace> face = engine.Face(resolved.path, resolved.index);
    if (!face) return nullptr;
    auto fallback = std::make_unique<SizedFont>(face, resolved, *this);
    if (!fallback->Usable()) return nullptr;
    fallbacks_.push_back(std::move(fallback));
    return fallbacks_.back().get();
}

// Leaves the transformed glyph in the face's slot, where the next load on the same face overwrites
// it.
bool SizedFont::LoadGlyph(uint32_t index, const FT_Matrix& matrix, RenderMode mode) {
    if (!Activate()) return false;
    FT_Face face = face_->face.get();
    FT_Matrix transform = matrix;
    if (syntheticItalic_) {
        FT_Matrix shear{0x10000, ToFixed(kObliqueShear), 0, 0x10000};
        // The shear is the right factor, so the upright glyph is slanted first and then turned.
        transform = MultiplyMatrix(matrix, shear);
    }
    FT_Set_Transform(face, &transform, nullptr);
    FT_Int32 flags = FT_IS_SCALABLE(face) ? (FT_LOAD_NO_BITMAP | LoadTarget(mode)) : FT_LOAD_DEFAULT;
    FT_Error error = FT_Load_Glyph(face, index, flags);
    // A glyph whose hinting program fails is still drawn, unhinted.
    if (error && FT_IS_SCALABLE(face)) error = FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
    // The transform would otherwise stay on the shared face and affect the next glyph loaded from
    // it.
    FT_Set_Transform(face, nullptr, nullptr);
    if (error) return false;
    FT_GlyphSlot slot = face->glyph;
    if (syntheticBold_ && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(std::lround(em_ * 64 / 24)));
    return true;
}

const GlyphImage* SizedFont::Render(uint32_t index, int angleTenths, RenderMode mode) {
    if (!usable_) return nullptr;
    // The mode takes the low two bits, the angle the next twelve and the index the rest. Angles
    // must lie in 0-3599, which fits below 4096; a larger or negative one would run into the index
    // bits.
    uint64_t key = (static_cast<uint64_t>(index) << 14) | (static_cast<uint64_t>(angleTenths) << 2) |
                   static_cast<uint64_t>(mode);
    auto found = images_.find(key);
    if (found != images_.end()) return &found->second;
    // Emptying the cache ends every image pointer handed out before, so a caller finishes with one
    // image before asking for another.
    if (images_.size() >= kImagesKept) images_.clear();

    GlyphImage image;
    if (!LoadGlyph(index, RotationMatrix(angleTenths), mode)) return nullptr;
    FT_GlyphSlot slot = face_->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, RenderTarget(mode)) != 0) return nullptr;
    if (!CopyBitmap(slot->bitmap, &image)) return nullptr;
    image.left = slot->bitmap_left;
    image.top = slot->bitmap_top;
    return &images_.emplace(key, std::move(image)).first->second;
}

bool SizedFont::Box(uint32_t index, const FT_Matrix& matrix, RenderMode mode, GlyphBox* box) {
    if (!usable_ || !LoadGlyph(index, matrix, mode)) return false;
    FT_GlyphSlot slot = face_->face->glyph;
    *box = GlyphBox{};
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox cbox;
        // The control box includes off-curve points, so it may be slightly larger than the ink.
        // Slant, rotation and emboldening are already in the outline.
        FT_Outline_Get_CBox(&slot->outline, &cbox);
        if (cbox.xMax > cbox.xMin && cbox.yMax > cbox.yMin) {
            // Rounding outward covers every touched pixel: xMin -10 and xMax 130 give left -1,
            // right 3 and width 4.
            FT_Pos left = cbox.xMin >> 6;  // floor
            FT_Pos bottom = cbox.yMin >> 6;
            FT_Pos right = (cbox.xMax + 63) >> 6;  // ceiling
            FT_Pos top = (cbox.yMax + 63) >> 6;
            box->left = static_cast<int>(left);
            box->top = static_cast<int>(top);
            box->width = static_cast<int>(right - left);
            box->height = static_cast<int>(top - bottom);
        }
    } else if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
        box->left = slot->bitmap_left;
        box->top = slot->bitmap_top;
        box->width = static_cast<int>(slot->bitmap.width);
        box->height = static_cast<int>(slot->bitmap.rows);
    }
    double advance = Advance(index);
    // The advance runs along x before the transform, so only the matrix's first column matters: 10
    // pixels turned by 90 degrees become (0, 10).
    box->advanceX = static_cast<int>(std::lround(advance * matrix.xx / 65536.0));
    box->advanceY = static_cast<int>(std::lround(advance * matrix.yx / 65536.0));
    return true;
}

}  // namespace korvel::gdil
