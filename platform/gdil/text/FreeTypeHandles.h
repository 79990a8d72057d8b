// Owning handles for FreeType and fontconfig objects. Only the font engine
// in this folder reaches either library.
#ifndef KORVEL_PLATFORM_GDIL_TEXT_FREETYPEHANDLES_H
#define KORVEL_PLATFORM_GDIL_TEXT_FREETYPEHANDLES_H

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <memory>

namespace korvel::gdil {

// Ties each FreeType or fontconfig object to a unique_ptr whose deleter calls the matching library
// release function, so early returns leak nothing. Faces must be released before their library.
struct FreeTypeLibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
using FreeTypeLibraryPtr = std::unique_ptr<FT_LibraryRec_, FreeTypeLibraryDeleter>;

struct FreeTypeFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FreeTypeFacePtr = std::unique_ptr<FT_FaceRec_, FreeTypeFaceDeleter>;

// FT_Done_Face also frees the sizes made on that face, so a size handle has to be reset before its
// face goes.
struct FreeTypeSizeDeleter {
    void operator()(FT_Size size) const { FT_Done_Size(size); }
};
using FreeTypeSizePtr = std::unique_ptr<FT_SizeRec_, FreeTypeSizeDeleter>;

struct FontconfigPatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using FontconfigPatternPtr = std::unique_ptr<FcPattern, FontconfigPatternDeleter>;

// FcConfigDestroy drops one reference, so the handle must own the reference it is given.
struct FontconfigConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using FontconfigConfigPtr = std::unique_ptr<FcConfig, FontconfigConfigDeleter>;

}  // namespace korvel::gdil

#endif
