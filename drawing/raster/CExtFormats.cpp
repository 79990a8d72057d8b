/*
 * Extends the raster readers with shared objects found in a folder. The first request scans the
 * folder and keeps each module that loads and exports the entry point; later requests compare the
 * path's extension with the stored titles and pass the path to the first match. The scan runs
 * under a lock, and afterwards the list is read without one because it stays unchanged until
 * destruction.
 */
#include "drawing/raster/CExtFormats.h"

#include "drawing/raster/RasterRefusal.h"

#include "geometry/common/PathHelpers.h"
#include "platform/kernel/DirectoryReader.h"

namespace korvel {

namespace {

// Folds ASCII letters only, so matching does not depend on the locale.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// "ef*.so" without regard to case.
bool IsModuleName(std::u16string_view name) {
    // More than 5 characters means at least one between the two parts: "efx.so" passes, "ef.so"
    // does not.
    return name.size() > 5 && EqualNoCase(name.substr(0, 2), u"ef") && EqualNoCase(name.substr(name.size() - 3), u".so");
}

}  // namespace

CExtFormats::CExtFormats(std::u16string folder) : m_folder(std::move(folder)) {}

CExtFormats::~CExtFormats() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_loaders.clear();
}

void CExtFormats::LoadModules() {
    // The acquire pairs with the release at the end, so a thread that sees true also sees the
    // filled list.
    if (m_loaded.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> hold(m_lock);
    // Another thread may have finished the scan while this one waited for the lock.
    if (m_loaded.load(std::memory_order_relaxed)) return;
    try {
        std::u16string folder = m_folder.empty() ? GetModuleDirectory(reinterpret_cast<const void*>(&GetModuleDirectory)) : m_folder;
        if (!folder.empty()) {
            kernel::DirectoryReader reader(folder);
            kernel::DirectoryEntry entry;
            while (reader.Next(entry)) {
                if (entry.isDirectory || !IsModuleName(entry.name)) continue;
                auto loader = std::make_unique<CModuleLoader>();
                const std::u16string path = MakeFilePath(folder, entry.name);
                // The loader would wait in open on a pipe of that name.
                if (!kernel::IsReadableRegularFile(path)) continue;
                loader->module = kernel::DynamicModule(path);
                if (!loader->module.IsLoaded()) continue;
                loader->openFormat = loader->module.SymbolAs<OpenFormatFunction>("OpenFormat");
                if (!loader->openFormat) continue;
                loader->title = GetFileTitle(path);
                m_loaders.push_back(std::move(loader));
            }
        }
    } catch (...) {
        // A scan that fails part-way keeps what it found.
    }
    // Set even after a failed or empty scan, so the folder is not searched again.
    m_loaded.store(true, std::memory_order_release);
}

bool CExtFormats::Open(const char16_t* path, CFileFormat** format, bool* asked, std::u16string* refusal) {
    if (asked) *asked = false;
    if (!path || !format) return false;
    LoadModules();
    std::u16string extension = GetFileExtension(path);
    if (!extension.empty() && extension[0] == u'.') extension.erase(0, 1);
    // "map.XYZ" looks for "efXYZ", which also matches a module titled "efxyz".
    const std::u16string wanted = u"ef" + extension;
    for (const auto& loader : m_loaders) {
        if (!EqualNoCase(loader->title, wanted)) continue;
        if (asked) *asked = loader->openFormat != nullptr;
        kernel::FileError why;
        // The path is held back only when KeepFileRefusal accepts the reason; otherwise the module
        // still gets to answer.
        if (!kernel::IsReadableRegularFile(path, &why) && KeepFileRefusal(why, refusal)) return false;
        return loader->openFormat && loader->openFormat(path, format);
    }
    return false;
}

}  // namespace korvel
