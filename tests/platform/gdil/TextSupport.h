// Fonts and ink measurements shared by the text tests.
#ifndef KORVEL_TESTS_PLATFORM_GDIL_TEXTSUPPORT_H
#define KORVEL_TESTS_PLATFORM_GDIL_TEXTSUPPORT_H

#include "Canvas.h"

#include <string>
#include <string_view>

namespace korvel::test {

LOGFONTW MakeLogFont(std::u16string_view face, LONG height, BYTE quality = NONANTIALIASED_QUALITY,
                     LONG escapement = 0, BYTE charset = DEFAULT_CHARSET);

// The bounding box of the pixels that differ from `background`;
// right and bottom exclusive, all zero when there are none.
struct InkBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Empty() const { return right <= left; }
};
InkBox FindInk(const Canvas& canvas, COLORREF background);

// The centre of mass of the pixels of `ink`.
struct Centre {
    double x = 0;
    double y = 0;
    int count = 0;
};
Centre InkCentre(const Canvas& canvas, COLORREF ink);

SIZE Extent(HDC dc, std::u16string_view text);

}  // namespace korvel::test

#endif
