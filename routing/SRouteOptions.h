// The settings one route search runs with, handed to the network's search
// and to the turn check.
#ifndef KORVEL_ROUTING_SROUTEOPTIONS_H
#define KORVEL_ROUTING_SROUTEOPTIONS_H

#include <cstdint>

namespace korvel {

struct SRouteOptions {
    int32_t routeType = 0;           // 0 shortest, 1 quickest
    int32_t transportationMode = 0;  // its low byte is compared with a restriction's mode
    int32_t weekday = -1;            // 0 Sunday .. 6 Saturday, -1 none
    int32_t hour = -1;               // 0..23, -1 none
    int32_t minute = -1;             // 0..59, -1 none
    int32_t restrictionsEnabled = 1;
};

}  // namespace korvel

#endif
