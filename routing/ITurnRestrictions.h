// Turn restrictions: an index of forbidden turns between roads, built from
// XML into a ".tri" file and loaded beside a network. Internal interface:
// QueryInterface answers E_ABORT, counts are interlocked.
#ifndef KORVEL_ROUTING_ITURNRESTRICTIONS_H
#define KORVEL_ROUTING_ITURNRESTRICTIONS_H

#include <korvel/automation.h>

#include "geometry/common/IString.h"
#include "routing/IRouteProgress.h"
#include "routing/SRouteOptions.h"

#include <cstdint>
#include <string_view>

namespace korvel {

struct ITurnRestrictions : IUnknown {
    // Reads the XML file, matching segment ids against the field of the map
    // file's records, and writes the sorted index file. Answers the number
    // of restrictions written, or -1 with the reason in `error`. The new
    // index replaces the old one only once it is complete (no restrictions:
    // the old one is removed); a failure leaves the old one as it was.
    virtual int64_t BuildIndex(std::u16string_view mapFile, std::u16string_view segmentIdField,
                               std::u16string_view xmlFile, std::u16string_view indexFile, IString* error,
                               IRouteProgress* progress) = 0;
    // 1 when the index file was read; 0 leaves no records for a damaged file.
    virtual int LoadIndex(std::u16string_view indexFile) = 0;
    // 1 when the turn from one road onto another (record numbers) is allowed
    // for the search's mode, weekday and time.
    virtual int IsTurnAllowed(int32_t fromLink, int32_t toLink, const SRouteOptions& options) = 0;
    virtual ~ITurnRestrictions() = default;
};

}  // namespace korvel

#endif
