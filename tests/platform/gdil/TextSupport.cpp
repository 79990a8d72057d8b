/*
 * Builds fonts for text tests and measures results, either by scanning every canvas pixel or by
 * asking GDI for a string's extent.
 */
#include "TextSupport.h"

#include <algorithm>

namespace korvel::test {

LOGFONTW MakeLogFont(std::u16string_view face, LONG height, BYTE quality, LONG escapement, BYTE charset) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfEscapement = escapement;
    font.lfOrientation = escapement;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = charset;
    font.lfQuality = quality;
    // A name longer than LF_FACESIZE - 1 characters is cut, so the zero-filled struct still
    // supplies the terminator.
    std::copy(face.begin(), face.begin() + std::min<size_t>(face.size(), LF_FACESIZE - 1), font.lfFaceName);
    return font;
}

InkBox FindInk(const Canvas& canvas, COLORREF background) {
    // Starts inside out so that the first hit sets all four edges: a lone pixel at (3, 5) gives 3,
    // 5, 4, 6. Any hit makes right at least 1, so 0 below means no ink.
    InkBox box{canvas.Width(), canvas.Height(), 0, 0};
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            if (canvas.At(x, y) != background) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    if (box.right == 0) return InkBox{};
    return box;
}

Centre InkCentre(const Canvas& canvas, COLORREF ink) {
    Centre centre;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            if (canvas.At(x, y) == ink) {
                // Sums pixel centres, so a lone pixel at (3, 5) yields 3.5, 5.5.
                centre.x += x + 0.5;
                centre.y += y + 0.5;
                ++centre.count;
            }
    if (centre.count) {
        centre.x /= centre.count;
        centre.y /= centre.count;
    }
    return centre;
}

SIZE Extent(HDC dc, std::u16string_view text) {
    // Stays -1, -1 if the call fails without writing it.
    SIZE size{-1, -1};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return size;
}

}  // namespace korvel::test
