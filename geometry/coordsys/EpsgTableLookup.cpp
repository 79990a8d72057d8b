// Lookups in the generated tables. Each table is sorted by code with unique
// codes, so a binary search finds the same row a scan would.
#include "geometry/coordsys/EpsgTables.h"

#include <algorithm>
#include <string>

namespace korvel {

namespace {

// The search stops at the first row whose code is not below the wanted one, so a gap in the table
// lands on a neighbour. The equality test turns that into null.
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

// Characters other than ASCII letters, digits and "+" are dropped, so spacing and punctuation do
// not matter. The result has to equal the generator's key exactly, or the binary search misses the
// row.
int FindDatumCodeByName(std::string_view name) {
    // The same reduction the generator applies to the names it writes.
    if (name.size() >= 2 && (name[0] == 'D' || name[0] == 'd') && name[1] == '_') name.remove_prefix(2);
    std::string key;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') key += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
        else if (c == '+') key += "plus";
    }
    // A name made up of dropped characters alone leaves nothing to look up.
    if (key.empty()) return 0;
    const auto rows = EpsgDatumNames();
    // With a std::string on one side, `<` and `==` compare the characters, not the pointers.
    auto it = std::lower_bound(rows.begin(), rows.end(), key,
                               [](const SEpsgDatumName& row, const std::string& k) { return row.name < k; });
    return it != rows.end() && it->name == key ? it->datumCode : 0;
}

// The table is sorted by code, not by datum, so this scans it in order. The first match is kept as
// the fallback while the search for one with a shift goes on.
const SEpsgGeographic* FindGeographicSystemOfDatum(int datumCode) {
    if (datumCode == 0) return nullptr;
    const SEpsgGeographic* first = nullptr;
    for (const SEpsgGeographic& row : EpsgGeographicSystems()) {
        if (row.datumCode != datumCode) continue;
        if (row.shiftMethod != 0) return &row;
        if (!first) first = &row;
    }
    return first;
}

}  // namespace korvel
