// What a text call needs from a DC: the context, its font (the default
// font when none is selected) realised, and the angle text turns by.
#ifndef KORVEL_PLATFORM_GDIL_TEXT_DCTEXT_H
#define KORVEL_PLATFORM_GDIL_TEXT_DCTEXT_H

#include "platform/gdil/DeviceContext.h"
#include "platform/gdil/text/Font.h"
#include "platform/gdil/text/TextRun.h"

#include <memory>
#include <mutex>

namespace korvel::gdil {

class DcText {
public:
    // Takes the engine lock for the object's lifetime.
    explicit DcText(HDC hdc);

    // False for an unknown DC or a font that cannot be realised.
    bool Ready() const { return sized_ != nullptr; }
    DeviceContext& Dc() const { return *dc_; }
    Font& SelectedFont() const { return *font_; }
    SizedFont& Sized() const { return *sized_; }

    // The font's escapement plus the turn of the DC's world transform.
    int AngleTenths() const;
    RunStyle Style() const;
    // A run placed at the logical point (x, y), starting `startX` along
    // the baseline, the baseline `baselineY` below the point (text space).
    RunPlacement Place(double x, double y, double startX, double baselineY) const;

private:
    std::unique_lock<std::recursive_mutex> lock_;
    std::shared_ptr<DeviceContext> dc_;
    std::shared_ptr<Font> font_;
    SizedFont* sized_ = nullptr;
};

}  // namespace korvel::gdil

#endif
