// The module's string table: the messages automation members report.
#ifndef KORVEL_RESOURCES_STRINGTABLE_H
#define KORVEL_RESOURCES_STRINGTABLE_H

#include <cstdint>

namespace korvel {

enum eMessage : uint32_t {
    kMsgInvalidLayerNumber = 520,
    kMsgInvalidLayerName = 521,
    kMsgInvalidSearchMethod = 522,
    kMsgPointInPolygonPolygonsOnly = 523,
    kMsgAfterLastRecord = 524,
    kMsgNoRecords = 525,
    kMsgShapeRequired = 526,
    kMsgEditingNotSupported = 528,
    kMsgRecordDeleted = 529,
    kMsgInvalidFilterMethod = 530,
};

// Literal descriptions for arguments the geometry operations refuse: a
// distance that is not a finite number of reasonable size, and a shape with
// such coordinates.
inline constexpr char16_t kTextInvalidDistance[] = u"Invalid distance.";
inline constexpr char16_t kTextInvalidCoordinates[] = u"Invalid shape coordinates.";
// Expressions refused before they are compiled: an empty one, and one with
// a NUL character, which would cut the text short and quietly change what
// it selects.
inline constexpr char16_t kTextEmptyExpression[] = u"The expression is empty.";
inline constexpr char16_t kTextExpressionWithNul[] = u"The expression holds a NUL character.";
// An object asked to keep a reference to itself.
inline constexpr char16_t kTextSelfReference[] = u"An object cannot refer to itself.";

// The text of message `id`, or null when the table has none.
const char16_t* LoadModuleString(uint32_t id);

}  // namespace korvel

#endif
