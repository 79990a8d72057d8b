// Raster format modules: shared objects named "ef" + an extension + ".so"
// (matched without regard to case) in one folder, each exporting
// "OpenFormat" (see korvel/rasterformat.h). The folder is scanned once, at
// the first raster that needs a module, and the modules stay loaded until
// the registry is destroyed; readers they made must be closed before that.
#ifndef KORVEL_DRAWING_RASTER_CEXTFORMATS_H
#define KORVEL_DRAWING_RASTER_CEXTFORMATS_H

#include "drawing/raster/CFileFormat.h"
#include "platform/kernel/DynamicModule.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// One loaded module.
struct CModuleLoader {
    kernel::DynamicModule module;
    OpenFormatFunction openFormat = nullptr;
    std::u16string title;  // the file name without folder and extension, "efxyz"
};

class CExtFormats {
public:
    // Modules are looked for in `folder`; an empty one means the folder of
    // the library itself.
    explicit CExtFormats(std::u16string folder = {});
    ~CExtFormats();
    CExtFormats(const CExtFormats&) = delete;
    CExtFormats& operator=(const CExtFormats&) = delete;

    // The one-time scan; a module that does not load or lacks the export is
    // skipped. Safe to call from several threads.
    void LoadModules();
    // Asks the first module titled "ef" + the path's extension; its answer
    // is final, even when another module has the same title. `asked`, when
    // given, tells whether there was such a module.
    // A module opens the path itself: a path that names something other
    // than a regular file (a pipe it would wait on) is not handed to it,
    // and `refusal`, when given, says why.
    bool Open(const char16_t* path, CFileFormat** format, bool* asked = nullptr, std::u16string* refusal = nullptr);

    size_t ModuleCount() const { return m_loaders.size(); }

private:
    std::u16string m_folder;
    std::vector<std::unique_ptr<CModuleLoader>> m_loaders;
    std::mutex m_lock;
    std::atomic<bool> m_loaded{false};
};

}  // namespace korvel

#endif
