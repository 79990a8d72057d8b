// The GDI font object: a logical font, realised on first use as a sized
// font of the font engine.
#ifndef KORVEL_PLATFORM_GDIL_TEXT_FONT_H
#define KORVEL_PLATFORM_GDIL_TEXT_FONT_H

#include "platform/gdil/GdiObject.h"
#include "platform/gdil/text/GdiText.h"
#include "platform/gdil/text/SizedFont.h"

#include <memory>

namespace korvel::gdil {

class Font final : public GdiObject {
public:
    explicit Font(const LOGFONTW& font);

    const LOGFONTW& LogFont() const { return font_; }
    // The sized font; null when no font file can be used. Engine lock held.
    SizedFont* Realized();
    // The escapement in tenths of a degree, 0-3599.
    int AngleTenths() const;
    RenderMode Mode() const { return RenderModeForQuality(font_.lfQuality); }

    DWORD ObjectType() const override { return OBJ_FONT; }
    // GetObjectW answers the LOGFONTW.
    int Describe(int size, void* buffer) const override;

private:
    LOGFONTW font_;
    bool realized_ = false;
    std::shared_ptr<SizedFont> sized_;
};

// The font a DC draws with before one is selected: a 16-pixel sans cell.
std::shared_ptr<Font> DefaultFont();

}  // namespace korvel::gdil

#endif
