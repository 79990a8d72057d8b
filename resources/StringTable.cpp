/*
 * Maps message ids to fixed English texts by searching one constant table.
 */
#include "resources/StringTable.h"

namespace korvel {

namespace {

struct Entry {
    uint32_t id;
    const char16_t* text;
};

// Language 1033. 527 has no entry.
constexpr Entry kStrings[] = {
    {kMsgInvalidLayerNumber, u"Invalid layer number."},
    {kMsgInvalidLayerName, u"Invalid layer name."},
    {kMsgInvalidSearchMethod, u"Invalid search method."},
    {kMsgPointInPolygonPolygonsOnly, u"Invalid search method. PointInPolygon is supported for polygonal layers only."},
    {kMsgAfterLastRecord, u"The current record position is after the last record."},
    {kMsgNoRecords, u"Recordset does not contain records."},
    {kMsgShapeRequired, u"Shape required."},
    {kMsgEditingNotSupported, u"An error occured or the data source does not support record editing."},
    {kMsgRecordDeleted, u"The current record has been deleted."},
    {kMsgInvalidFilterMethod, u"Invalid filter method."},
};

}  // namespace

// The text is a literal with static storage, so callers may keep the pointer and must not free it.
const char16_t* LoadModuleString(uint32_t id) {
    // Rows are matched by id, not position, so gaps need no filler: 527 passes every row and
    // yields null.
    for (const Entry& e : kStrings)
        if (e.id == id) return e.text;
    return nullptr;
}

}  // namespace korvel
