// The process's font engine: the FreeType library, the fontconfig resolver,
// the open font files and a cache of sized fonts shared by every GDI font
// object with the same face request and height, so glyphs rendered for one
// label are reused by the next.
//
// FreeType objects are not thread-safe; every use of the engine, its faces
// and its sized fonts holds Lock(). The lock is recursive, so releasing a
// sized font inside a locked call is fine.
#ifndef KORVEL_PLATFORM_GDIL_TEXT_FONTENGINE_H
#define KORVEL_PLATFORM_GDIL_TEXT_FONTENGINE_H

#include "platform/gdil/text/FaceResolver.h"
#include "platform/gdil/text/SizedFont.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

struct LOGFONTW;

namespace korvel::gdil {

class FontEngine {
public:
    static FontEngine& Instance();
    static std::recursive_mutex& Lock();

    // The sized font for a logical font (its escapement and quality play
    // no part); null when no font file can be opened.
    std::shared_ptr<SizedFont> Realize(const LOGFONTW& font);

    // Lock held for these two.
    FaceResolver& Resolver() { return resolver_; }
    std::shared_ptr<LoadedFace> Face(const std::string& path, int index);

private:
    FontEngine();

    struct Key {
        FaceRequest request;
        int64_t height;
        bool operator<(const Key& other) const;
    };

    FreeTypeLibraryPtr library_;
    FaceResolver resolver_;
    std::map<std::pair<std::string, int>, std::shared_ptr<LoadedFace>> faces_;
    // Most recently used first; a few dozen sizes cover a whole map.
    std::list<std::pair<Key, std::shared_ptr<SizedFont>>> sized_;
};

}  // namespace korvel::gdil

#endif
