// Builds the network of a road layer in metres whose TYPE field says how a
// road may be travelled: FT or TF makes it one-way, X closes it.
#ifndef KORVEL_TESTS_ROUTING_SUPPORT_TYPEFIELDNETWORK_H
#define KORVEL_TESTS_ROUTING_SUPPORT_TYPEFIELDNETWORK_H

#include "routing/builder/CRouteNetBuilder.h"

#include <string_view>

namespace korvel::testsupport {

// 1 when the network file was written, as BuildNetwork answers.
inline int BuildTypeFieldNetwork(std::u16string_view layer, std::u16string_view network) {
    CRouteNetBuilder builder;
    builder.SetMapUnit(9001);
    builder.SetOneWayRoadField(u"TYPE");
    builder.SetFromToValue(u"FT");
    builder.SetToFromValue(u"TF");
    builder.SetClosedRoadValue(u"X");
    return builder.BuildNetwork(layer, network, nullptr);
}

}  // namespace korvel::testsupport

#endif
