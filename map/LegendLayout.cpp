/*
 * Measures and places legend items in one column, in two independent passes over the same entries.
 * Both passes take each item's height from one helper and use the same gap and margin constants,
 * so that the size from the first fits the positions from the second; a change to the spacing has
 * to reach both. Sums run in 64 bits and are narrowed only when a result is stored.
 */
#include "map/LegendLayout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace korvel {

namespace {

constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
// Between the text and the picture, and after the text.
constexpr int64_t kTextGap = 6;
constexpr int64_t kItemGap = 5;
constexpr int64_t kMargin = 3;

// The text gap counts even without a picture: a 40-pixel text needs 46, or 66 beside a 20-pixel
// icon.
int64_t ItemWidth(const SLegendEntry& entry, const SLegendLook& look) {
    return int64_t{entry.textWidth} + kTextGap + (entry.symbolSet ? look.iconWidth : 0);
}

int64_t ItemHeight(const SLegendEntry& entry, const SLegendLook& look) {
    return std::max<int64_t>(look.iconHeight, entry.textHeight);
}

int Clamped(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, -kLargest, kLargest)); }

}  // namespace

SIZE LegendSize(std::span<const SLegendEntry> entries, const SLegendLook& look) {
    // Outline and margin occur on both sides: an outline of 1 gives 2 * 1 + 2 * 3 = 8, which is
    // also the whole size of an empty legend.
    const int64_t border = 2 * int64_t{look.backgroundSize} + 2 * kMargin;
    int64_t widest = 0;
    int64_t heights = 0;
    for (const SLegendEntry& entry : entries) {
        widest = std::max(widest, ItemWidth(entry, look));
        heights += ItemHeight(entry, look);
    }
    // The empty case is split off because size() - 1 is unsigned and would wrap.
    const int64_t gaps = entries.empty() ? 0 : kItemGap * static_cast<int64_t>(entries.size() - 1);
    return SIZE{Clamped(widest + border), Clamped(heights + gaps + border)};
}

std::vector<SLegendPlacement> LegendPlacements(std::span<const SLegendEntry> entries, const SLegendLook& look) {
    std::vector<SLegendPlacement> placements;
    placements.reserve(entries.size());
    const int64_t x = int64_t{look.backgroundSize} + kMargin;
    int64_t y = x;
    for (const SLegendEntry& entry : entries) {
        const int64_t h = ItemHeight(entry, look);
        SLegendPlacement placement;
        int64_t textX = x;
        if (entry.symbolSet) {
            // Picture and text are each centred in the item's height: a 16-pixel icon beside a
            // 20-pixel text starts at y + 2 and has its middle at y + 10.
            const int64_t top = y + (h - look.iconHeight) / 2;
            const int64_t middle = top + look.iconHeight / 2;
            switch (entry.type) {
                case 0:
                    placement.picture = LegendPicture::Point;
                    placement.pictureBox = RECT{Clamped(x + look.iconWidth / 2), Clamped(middle),
                                                Clamped(x + look.iconWidth / 2), Clamped(middle)};
                    break;
                case 1:
                    placement.picture = LegendPicture::Line;
                    placement.pictureBox =
                        RECT{Clamped(x), Clamped(middle), Clamped(x + look.iconWidth), Clamped(middle)};
                    break;
                case 2: {
                    placement.picture = LegendPicture::Box;
                    // The outline is stroked along the box's edges, half of
                    // it outside: the box is drawn that much smaller, so
                    // that neighbouring items' pictures never run together.
                    // An outline wider than a quarter of the icon would hide
                    // the fill.
                    const int64_t widest = std::max(1, std::min(look.iconWidth, look.iconHeight) / 4);
                    const int64_t outline = std::clamp<int64_t>(entry.outlineWidth, 0, widest);
                    const int64_t inset = outline / 2;
                    placement.outlineWidth = static_cast<int>(outline);
                    placement.pictureBox = RECT{Clamped(x + inset), Clamped(top + inset),
                                                Clamped(x + look.iconWidth - inset),
                                                Clamped(top + look.iconHeight - inset)};
                    break;
                }
                default:
                    break;
            }
            textX = x + look.iconWidth + kTextGap;
        }
        placement.text = POINT{Clamped(textX), Clamped(y + (h - entry.textHeight) / 2)};
        placements.push_back(placement);
        y += h + kItemGap;
    }
    return placements;
}

}  // namespace korvel
