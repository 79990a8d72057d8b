// Logical palettes. Every surface is true colour, so a palette only
// travels between the calls that create, select and realise it.
#ifndef KORVEL_PLATFORM_GDIL_PALETTE_H
#define KORVEL_PLATFORM_GDIL_PALETTE_H

#include "platform/gdil/GdiObject.h"

#include <vector>

namespace korvel::gdil {

class Palette final : public GdiObject {
public:
    explicit Palette(std::vector<PALETTEENTRY> entries)
        : GdiObject(ObjectKind::Palette), entries_(std::move(entries)) {}

    const std::vector<PALETTEENTRY>& Entries() const { return entries_; }

    DWORD ObjectType() const override { return OBJ_PAL; }
    // GetObjectW answers the number of entries as a WORD.
    int Describe(int size, void* buffer) const override;

private:
    std::vector<PALETTEENTRY> entries_;
};

}  // namespace korvel::gdil

#endif
