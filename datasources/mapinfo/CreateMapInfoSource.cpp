#include "datasources/mapinfo/CreateMapInfoSource.h"

namespace korvel {

// MapInfo tables are not read yet: every table fails to open.
int CreateMapInfoSource(std::u16string_view, IGeoDS** source) {
    if (source) *source = nullptr;
    return 0;
}

}  // namespace korvel
