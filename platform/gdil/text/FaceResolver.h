// Finds the font file for a face request through fontconfig: the face name
// (with fontconfig's metric aliases, so "Arial" finds Liberation Sans),
// weight and slant, and the symbol mapping for SYMBOL_CHARSET requests.
#ifndef KORVEL_PLATFORM_GDIL_TEXT_FACERESOLVER_H
#define KORVEL_PLATFORM_GDIL_TEXT_FACERESOLVER_H

#include "platform/gdil/text/FreeTypeHandles.h"

#include <string>

namespace korvel::gdil {

// How character codes reach glyphs.
enum class CharMapping {
    Unicode,         // codes are Unicode characters
    SymbolCodes,     // a symbol font: code c is at 0xF000 + c (or c)
    WingdingsTable,  // Wingdings codes drawn with a Unicode font
};

struct FaceRequest {
    std::u16string faceName;
    int weight = 400;  // 1-1000; 0 counts as 400
    bool italic = false;
    bool symbolCharset = false;

    bool operator==(const FaceRequest&) const = default;
};

struct ResolvedFace {
    std::string path;  // empty when no font is installed at all
    int index = 0;     // face within the file
    std::string family;
    bool syntheticBold = false;    // the file has no bold of this family
    bool syntheticItalic = false;  // the file has no italic of this family
    CharMapping mapping = CharMapping::Unicode;
};

// Not thread-safe: the font engine calls it under its lock.
class FaceResolver {
public:
    FaceResolver();

    ResolvedFace Resolve(const FaceRequest& request);
    // A face of the request's style that has the character; empty path
    // when no installed font has it.
    ResolvedFace ResolveForCharacter(const FaceRequest& request, char32_t character);

private:
    ResolvedFace Match(const std::string& family, const FaceRequest& request, char32_t character);

    FontconfigConfigPtr config_;
};

}  // namespace korvel::gdil

#endif
