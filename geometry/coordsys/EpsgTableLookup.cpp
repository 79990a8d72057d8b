// Lookups in the generated tables. Each table is sorted by code with unique
// codes, so a binary search finds the same row a scan would.
#include "geometry/coordsys/EpsgTables.h"

#include <algorithm>

namespace korvel {

namespace {

template <class Row>
const Row* FindByCode(std::span<const Row> rows, int code) {
    auto it = std::lower_bound(rows.begin(), rows.end(), code, [](const Row& row, int c) { return row.code < c; });
    return it != rows.end() && it->code == code ? &*it : nullptr;
}

}  // namespace

const SEpsgEllipsoid* FindEllipsoid(int code) { return FindByCode(EpsgEllipsoids(), code); }
const SEpsgGeographic* FindGeographicSystem(int code) { return FindByCode(EpsgGeographicSystems(), code); }
const SEpsgProjected* FindProjectedSystem(int code) { return FindByCode(EpsgProjectedSystems(), code); }
const SEpsgUnit* FindUnit(int code) { return FindByCode(EpsgUnits(), code); }
const SEpsgPrimeMeridian* FindPrimeMeridian(int code) { return FindByCode(EpsgPrimeMeridians(), code); }
const SCodeWkt* FindCodeWkt(int code) { return FindByCode(CodeWktTable(), code); }

}  // namespace korvel
