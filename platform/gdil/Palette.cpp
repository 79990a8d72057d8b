/*
 * Builds registered palettes from a caller's LOGPALETTE and reports their entry count.
 */
#include "platform/gdil/Palette.h"

#include <cstring>

namespace korvel::gdil {

int Palette::Describe(int size, void* buffer) const {
    if (!buffer) return sizeof(WORD);
    if (size < static_cast<int>(sizeof(WORD))) return 0;
    WORD count = static_cast<WORD>(entries_.size());
    std::memcpy(buffer, &count, sizeof count);
    return sizeof count;
}

}  // namespace korvel::gdil

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return nullptr;
    // The entries are copied, so the caller may free its LOGPALETTE afterwards. Their number came
    // from a WORD, so Describe narrows it without loss.
    std::vector<PALETTEENTRY> entries(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return korvel::gdil::Register<HPALETTE>(std::make_shared<korvel::gdil::Palette>(std::move(entries)));
}
