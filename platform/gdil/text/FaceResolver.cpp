#include "platform/gdil/text/FaceResolver.h"

#include <algorithm>

namespace korvel::gdil {

namespace {

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool SameNameAscii(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

// Trims and stops at the first 0: face names come from fixed 32-unit fields.
std::u16string CleanName(const std::u16string& name) {
    std::u16string out = name.substr(0, name.find(u'\0'));
    size_t begin = out.find_first_not_of(u" \t");
    size_t end = out.find_last_not_of(u" \t");
    return begin == std::u16string::npos ? std::u16string() : out.substr(begin, end - begin + 1);
}

}  // namespace

FaceResolver::FaceResolver() : config_(FcInitLoadConfigAndFonts()) {}

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig loses a few hundred bytes while it parses its configuration
// files (once per process, the engine loads them once); the leak checker
// would otherwise fail every program that draws text. Its stacks stop inside
// the library, so the library as a whole is excused: every fontconfig object
// we create is held by an owning handle.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

ResolvedFace FaceResolver::Match(const std::string& family, const FaceRequest& request, char32_t character) {
    ResolvedFace resolved;
    if (!config_) return resolved;
    FontconfigPatternPtr pattern(FcPatternCreate());
    if (!pattern) return resolved;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    int weight = std::clamp(request.weight <= 0 ? 400 : request.weight, 1, 1000);
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (character) {
        FcCharSet* set = FcCharSetCreate();
        FcCharSetAddChar(set, character);
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, set);
        FcCharSetDestroy(set);
    }
    FcConfigSubstitute(config_.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FontconfigPatternPtr match(FcFontMatch(config_.get(), pattern.get(), &result));
    if (!match) return resolved;

    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return resolved;
    resolved.path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) resolved.index = index;
    FcChar8* found = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &found) == FcResultMatch && found)
        resolved.family = reinterpret_cast<const char*>(found);
    if (character) {
        FcCharSet* set = nullptr;
        if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &set) != FcResultMatch || !FcCharSetHasChar(set, character))
            return ResolvedFace{};
    }

    // Fontconfig answers the nearest style of the family; what the file
    // lacks is made up when glyphs are drawn.
    int foundWeight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &foundWeight);
    int foundSlant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match.get(), FC_SLANT, 0, &foundSlant);
    resolved.syntheticBold = weight >= 600 && foundWeight < FC_WEIGHT_DEMIBOLD;
    resolved.syntheticItalic = request.italic && foundSlant == FC_SLANT_ROMAN;
    return resolved;
}

ResolvedFace FaceResolver::Resolve(const FaceRequest& request) {
    std::string family = Utf8(CleanName(request.faceName));
    if (family.empty()) family = "sans-serif";
    if (!request.symbolCharset) return Match(family, request, 0);

    ResolvedFace resolved = Match(family, request, 0);
    if (SameNameAscii(family, "Wingdings") && !SameNameAscii(resolved.family, "Wingdings")) {
        // Wingdings has no free twin: its codes go through the table to a
        // font that covers the Unicode symbols. Symbola covers all of them;
        // without it the default face still has the common shapes.
        resolved = Match("Symbola", request, 0);
        resolved.mapping = CharMapping::WingdingsTable;
        return resolved;
    }
    resolved.mapping = CharMapping::SymbolCodes;
    return resolved;
}

ResolvedFace FaceResolver::ResolveForCharacter(const FaceRequest& request, char32_t character) {
    std::string family = Utf8(CleanName(request.faceName));
    if (family.empty()) family = "sans-serif";
    return Match(family, request, character);
}

}  // namespace korvel::gdil
