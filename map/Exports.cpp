// The four functions the library exports besides the automation runtime.
#include <korvel/korvel.h>

#include <cstring>
#include <string>

#include "geometry/latlong/CLatLongParser.h"
#include "map/ClassTable.h"
#include "map/Module.h"
#include "map/RemoveTiles.h"

KORVEL_API int CreateUtil(const GUID* clsid, IUnknown** object) {
    // A null identifier or out-pointer is refused without touching anything.
    if (!clsid || !object) return 0;
    // Objects rely on the module's start-up having run. Naming the module
    // here keeps it, and its start-up, in programs that link the libraries
    // statically as well.
    (void)korvel::Module();
    for (const korvel::ClassFactoryEntry& entry : korvel::ClassFactoryTable()) {
        if (std::memcmp(entry.clsid, clsid, sizeof(GUID)) != 0) continue;
        // Null when memory ran out: the class is still known.
        *object = entry.create();
        return 1;
    }
    return 0;
}

KORVEL_API int InitUtil() { return 1; }

KORVEL_API int64_t RemoveTiles(const OLECHAR* folder, int64_t limit, int64_t total) {
    if (!folder) return total;
    try {
        return korvel::RemoveTilesInFolder(std::u16string(folder), limit, total);
    } catch (...) {
        return total;
    }
}

KORVEL_API double LatLongToDouble(const char* text) {
    if (!text) return 0.0;
    return korvel::LatLongToDoubleImpl(text);
}
