/*
 * Turns a LOGFONTW into a shared SizedFont by way of two caches. Realize reduces the logical font
 * to a key and looks for it among the sized fonts; on a miss the resolver names a font file, and
 * Face opens it or finds it already open. Neither cache is guarded here, so the caller holds
 * Lock() for the whole call.
 */
#include "platform/gdil/text/FontEngine.h"

#include "platform/gdil/text/GdiText.h"

#include <tuple>

namespace korvel::gdil {

namespace {

constexpr size_t kSizedFontsKept = 48;
constexpr size_t kFacesKept = 64;

}  // namespace

bool FontEngine::Key::operator<(const Key& other) const {
    return std::tie(request.faceName, request.weight, request.italic, request.symbolCharset, height) <
           std::tie(other.request.faceName, other.request.weight, other.request.italic, other.request.symbolCharset,
                    other.height);
}

std::recursive_mutex& FontEngine::Lock() {
    // Never destroyed: fonts may be released by other statics at exit.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

FontEngine& FontEngine::Instance() {
    static FontEngine* engine = new FontEngine;
    return *engine;
}

FontEngine::FontEngine() {
    FT_Library library = nullptr;
    // If FreeType fails to start, library_ stays null and Face answers null for every path.
    if (FT_Init_FreeType(&library) == 0) library_.reset(library);
}

std::shared_ptr<LoadedFace> FontEngine::Face(const std::string& path, int index) {
    if (!library_ || path.empty()) return nullptr;
    auto key = std::make_pair(path, index);
    auto found = faces_.find(key);
    if (found != faces_.end()) return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library_.get(), path.c_str(), index, &face) != 0 || !face) return nullptr;
    auto loaded = std::make_shared<LoadedFace>();
    loaded->face.reset(face);
    for (int i = 0; i < face->num_charmaps; ++i) {
        FT_CharMap map = face->charmaps[i];
        if (map->encoding == FT_ENCODING_UNICODE && !loaded->unicodeMap) loaded->unicodeMap = map;
        if (map->encoding == FT_ENCODING_MS_SYMBOL && !loaded->symbolMap) loaded->symbolMap = map;
    }
    // Sized fonts hold their face, so dropping the table's reference only
    // closes files nothing uses.
    if (faces_.size() >= kFacesKept) {
        // A use count of 1 means that the table holds the only reference. When every face is in
        // use nothing is erased, and the table grows past kFacesKept.
        for (auto it = faces_.begin(); it != faces_.end();)
            it = it->second.use_count() == 1 ? faces_.erase(it) : std::next(it);
    }
    faces_.emplace(key, loaded);
    return loaded;
}

std::shared_ptr<SizedFont> FontEngine::Realize(const LOGFONTW& font) {
    Key key;
    size_t length = 0;
    while (length < LF_FACESIZE && font.lfFaceName[length]) ++length;
    key.request.faceName.assign(font.lfFaceName, length);
    key.request.weight = font.lfWeight;
    key.request.italic = font.lfItalic != 0;
    key.request.symbolCharset = font.lfCharSet == SYMBOL_CHARSET;
    key.height = font.lfHeight;

    for (auto it = sized_.begin(); it != sized_.end(); ++it) {
        // Neither key ordering before the other means they are equal. The splice relinks the node
        // without copying it, so the match is then at the front.
        if (key < it->first || it->first < key) continue;
        if (it != sized_.begin()) sized_.splice(sized_.begin(), sized_, it);
        return sized_.front().second;
    }

    ResolvedFace resolved = resolver_.Resolve(key.request);
    std::shared_ptr<LoadedFace> face = Face(resolved.path, resolved.index);
    if (!face) {
        // A file fontconfig knows but FreeType refuses: any sans face will do.
        FaceRequest plain = key.request;
        plain.faceName.clear();
        plain.symbolCharset = false;
        resolved = resolver_.Resolve(plain);
        face = Face(resolved.path, resolved.index);
        if (!face) return nullptr;
    }
    auto sized = std::make_shared<SizedFont>(face, resolved, key.request, key.height, true);
    if (!sized->Usable()) return nullptr;
    // The key still holds the request as asked, even when the plain face stood in, so a repeat of
    // it skips both resolutions.
    sized_.emplace_front(std::move(key), sized);
    // The font dropped here lives on while a Font object still holds it.
    if (sized_.size() > kSizedFontsKept) sized_.pop_back();
    return sized;
}

}  // namespace korvel::gdil
