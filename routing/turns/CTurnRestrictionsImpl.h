// Turn restrictions read from XML into a sorted ".tri" index, loaded beside
// a network and asked for each turn of a search.
//
// The XML: root "TurnRestrictions" with empty "tr" elements whose
// attributes "from" and "to" name roads by the text of a segment-id field
// (compared without regard to case), "mode" a transportation mode, "dayOn"
// and "dayOff" weekdays (0-6 or names), "timeOn" and "timeOff" times of day
// (H:M). Restrictions naming an unknown road are passed over.
#ifndef KORVEL_ROUTING_TURNS_CTURNRESTRICTIONSIMPL_H
#define KORVEL_ROUTING_TURNS_CTURNRESTRICTIONSIMPL_H

#include "platform/comrt/InternalObject.h"
#include "routing/ITurnRestrictions.h"
#include "routing/turns/SRestriction.h"

#include <istream>
#include <string>
#include <vector>

namespace korvel {

struct IRecset;

// A weekday of a "dayOn"/"dayOff" value: -1 for an empty text. Raises
// CGenericEx for a text that is no weekday.
int8_t ParseDay(std::u16string_view text);
// Hour and minute of a "timeOn"/"timeOff" value: -1 and -1 for an empty
// text. Raises CGenericEx for a text that is no time of day.
void ParseTime(std::u16string_view text, int8_t* hour, int8_t* minute);

class CTurnRestrictionsImpl final : public CInternalObject<ITurnRestrictions, 1> {
public:
    int64_t BuildIndex(std::u16string_view mapFile, std::u16string_view segmentIdField, std::u16string_view xmlFile,
                       std::u16string_view indexFile, IString* error, IRouteProgress* progress) override;
    int LoadIndex(std::u16string_view indexFile) override;
    int IsTurnAllowed(int32_t fromLink, int32_t toLink, const SRouteOptions& options) override;

    [[nodiscard]] const std::vector<SRestriction>& Records() const { return records_; }

private:
    class CSegmentLookup;
    void ReadXml(std::istream& input, CSegmentLookup& segments, IRouteProgress* progress);
    void SaveIndex(std::u16string_view indexFile);

    std::vector<SRestriction> records_;
};

}  // namespace korvel

#endif
