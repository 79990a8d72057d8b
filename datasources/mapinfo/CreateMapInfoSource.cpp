#include "datasources/mapinfo/CreateMapInfoSource.h"

#include "datasources/mapinfo/CMiTabDS.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

namespace {

int Create(std::u16string_view path, bool useIndex, IGeoDS** source) {
    if (!source) return 0;
    *source = nullptr;
    try {
        ComPtr<CMiTabDS> table(new CMiTabDS());
        table->Open(path, useIndex);
        *source = static_cast<IGeoDS*>(table.detach());
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // namespace

int CreateMapInfoSource(std::u16string_view path, IGeoDS** source) { return Create(path, true, source); }

int CreateMapInfoSourceWithoutIndex(std::u16string_view path, IGeoDS** source) { return Create(path, false, source); }

}  // namespace korvel
