// DrawTextW: lines of text placed in a rectangle, or measured.
//
// "&" is never a prefix: a text is measured and drawn with the same
// characters, so boxes made from DT_CALCRECT fit what TextOutW and
// DrawTextW put on the surface.
#include "platform/gdil/text/DcText.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

using korvel::gdil::ClipBox;
using korvel::gdil::DcText;
using korvel::gdil::DPoint;
using korvel::gdil::TextRun;

namespace {

// Breaks at "\r\n", "\n" and "\r"; a break at the very end starts no line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text, bool singleLine) {
    // The lines are views into the caller's text, which must outlive them. "a\r\n\nb" gives "a",
    // an empty line and "b".
    std::vector<std::u16string_view> lines;
    if (singleLine) {
        // Break characters are not removed here; they stay in the one line.
        lines.push_back(text);
        return lines;
    }
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        // A "\r\n" pair is consumed as one break; stepping over one character would add an empty
        // line between the two.
        i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
        start = i;
    }
    // For "a\n" start equals the size and a line exists, so nothing is added. Empty text still
    // gives one empty line.
    if (start < text.size() || lines.empty()) lines.push_back(text.substr(start));
    return lines;
}

ClipBox Intersect(ClipBox clip, const korvel::gdil::DeviceContext& dc, const RECT& rect) {
    // All four corners are mapped because a transform may turn or mirror the rectangle. The clip
    // is then cut to their bounding box, which for a turned rectangle is larger than the rectangle
    // itself.
    DPoint corners[4] = {dc.ToDevice(rect.left, rect.top), dc.ToDevice(rect.right, rect.top),
                         dc.ToDevice(rect.right, rect.bottom), dc.ToDevice(rect.left, rect.bottom)};
    double left = corners[0].x, top = corners[0].y, right = corners[0].x, bottom = corners[0].y;
    for (const DPoint& p : corners) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    // Rounds to nearest with halves going up: 2.5 gives 3 and -2.5 gives -2. The clamp comes
    // before the cast because converting an out-of-range double to int is undefined.
    auto toInt = [](double v) { return static_cast<int>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0)); };
    clip.left = std::max(clip.left, toInt(left));
    clip.top = std::max(clip.top, toInt(top));
    clip.right = std::min(clip.right, toInt(right));
    clip.bottom = std::min(clip.bottom, toInt(bottom));
    return clip;
}

}  // namespace

int DrawTextW(HDC hdc, LPCWSTR text, int length, RECT* rect, UINT format) {
    if (!rect) return 0;
    if (length == -1) length = text ? static_cast<int>(std::u16string_view(text).size()) : 0;
    // Null text is accepted with length 0, which measures as no lines.
    if (length < 0 || (!text && length > 0)) return 0;
    try {
        // Holds the engine lock until the function returns, so measuring, layout and drawing all
        // run under it.
        DcText context(hdc);
        if (!context.Ready()) return 0;
        auto& dc = context.Dc();
        const auto& metrics = context.Sized().Metrics();
        const int lineHeight = metrics.height;

        // Stays empty for length 0, so the height is 0 and DT_CALCRECT collapses the rectangle
        // onto its top-left corner.
        std::vector<std::u16string_view> lines;
        if (length > 0)
            lines = SplitLines(std::u16string_view(text, static_cast<size_t>(length)), (format & DT_SINGLELINE) != 0);
        // The product is taken in 64 bits, since many lines could overflow an int; the returned
        // value is capped instead.
        const int64_t height = static_cast<int64_t>(lines.size()) * lineHeight;
        const int result = static_cast<int>(std::min<int64_t>(height, INT32_MAX));

        // Measuring ends before the target is fetched, so it needs no valid surface. Only right
        // and bottom change; left and top anchor the box.
        if (format & DT_CALCRECT) {
            int64_t widest = 0;
            for (std::u16string_view line : lines) widest = std::max<int64_t>(widest, RunWidth(context.Sized(), line));
            rect->right = static_cast<LONG>(std::clamp<int64_t>(rect->left + widest, INT32_MIN, INT32_MAX));
            rect->bottom = static_cast<LONG>(std::clamp<int64_t>(rect->top + height, INT32_MIN, INT32_MAX));
            return result;
        }

        auto target = dc.Target();
        if (!target.Valid()) return 0;
        ClipBox clip = dc.EffectiveClip();
        // With DT_NOCLIP the rectangle only positions the text, and the DC's own clip still
        // applies.
        if (!(format & DT_NOCLIP)) clip = Intersect(clip, dc, *rect);
        // Widened before subtracting, because the distance between two extreme coordinates does
        // not fit in 32 bits.
        const int64_t boxWidth = static_cast<int64_t>(rect->right) - rect->left;
        const int64_t boxHeight = static_cast<int64_t>(rect->bottom) - rect->top;
        int64_t top = 0;
        if (format & DT_SINGLELINE) {
            if (format & DT_VCENTER)
                top = (boxHeight - lineHeight) / 2;
            else if (format & DT_BOTTOM)
                top = boxHeight - lineHeight;
        }
        TextRun run;
        for (std::u16string_view line : lines) {
            LayoutRun(context.Sized(), line, &run);
            // Offsets may be negative too: a run of 130 centred in a box of 100 starts at -15 and
            // sticks out equally on both sides.
            int64_t start = 0;
            // Both flags given: centring wins.
            if (format & DT_CENTER)
                start = (boxWidth - run.width) / 2;
            else if (format & DT_RIGHT)
                start = boxWidth - run.width;
            // Lines of a turned font turn with it about the rectangle's
            // top-left corner.
            DrawRun(target, clip, context.Sized(), run,
                    context.Place(rect->left, rect->top, static_cast<double>(start),
                                  static_cast<double>(top + metrics.ascent)),
                    context.Style());
            top += lineHeight;
        }
        // This is the height of the lines alone; the offset from DT_VCENTER or DT_BOTTOM is not
        // included.
        return result;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
