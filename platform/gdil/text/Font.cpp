/*
 * Keeps a copy of a logical font and puts off finding and sizing a face until Realized is first
 * called. CreateFontIndirectW wraps the caller's LOGFONTW in a Font and registers it as a handle;
 * Realized later passes that copy to the font engine and holds on to the answer.
 */
#include "platform/gdil/text/Font.h"

#include "platform/gdil/text/FontEngine.h"

#include <cstring>

namespace korvel::gdil {

Font::Font(const LOGFONTW& font) : GdiObject(ObjectKind::Font), font_(font) {
    // The face name is a fixed field that need not end in 0.
    font_.lfFaceName[LF_FACESIZE - 1] = 0;
}

SizedFont* Font::Realized() {
    if (!realized_) {
        sized_ = FontEngine::Instance().Realize(font_);
        // Set apart from the pointer, so a null answer is remembered too and the search is not
        // repeated.
        realized_ = true;
    }
    return sized_.get();
}

int Font::AngleTenths() const {
    // The remainder keeps its sign: -900 stays -900 here and becomes 2700 below.
    int64_t angle = font_.lfEscapement % 3600;
    if (angle < 0) angle += 3600;
    return static_cast<int>(angle);
}

int Font::Describe(int size, void* buffer) const {
    if (!buffer) return static_cast<int>(sizeof(LOGFONTW));
    if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
    std::memcpy(buffer, &font_, sizeof(LOGFONTW));
    return static_cast<int>(sizeof(LOGFONTW));
}

std::shared_ptr<Font> DefaultFont() {
    static std::shared_ptr<Font>* font = [] {
        LOGFONTW logFont{};
        logFont.lfHeight = 16;
        logFont.lfWeight = FW_NORMAL;
        logFont.lfCharSet = DEFAULT_CHARSET;
        return new std::shared_ptr<Font>(std::make_shared<Font>(logFont));
    }();
    return *font;
}

}  // namespace korvel::gdil

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) return nullptr;
    try {
        return korvel::gdil::Register<HFONT>(std::make_shared<korvel::gdil::Font>(*font));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
