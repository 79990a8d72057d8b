// Reading the network file's header, speed table and graph stream from any
// byte source; the network object reads files through it.
#ifndef KORVEL_ROUTING_NET_NETWORKFILEFORMAT_H
#define KORVEL_ROUTING_NET_NETWORKFILEFORMAT_H

#include "routing/IRouteNet.h"
#include "routing/net/GraphStream.h"

#include <vector>

namespace korvel {

inline constexpr char kNetworkFileMagic[5] = {'R', 'T', 'N', '1', '0'};

// Map units of old files were an index of five units; other values are
// EPSG codes and kept.
[[nodiscard]] int32_t MapLegacyUnitCode(uint32_t unit);

struct SNetworkFileHeader {
    int32_t mapUnit = 0;  // mapped with MapLegacyUnitCode
    uint16_t defaultSpeed = 0;
};

namespace NetworkFileError {
inline constexpr int BadMagic = 200;
}

// Reads a whole network file of `length` bytes (-1 when unknown) into the
// header, the speed table and `graph` (initialised and flat on success).
// Answers GraphStreamError::None, a graph-stream error, or BadMagic; on
// failure the graph is not initialised.
int ReadNetworkFile(const GraphStreamReader& read, int64_t length, SNetworkFileHeader* header,
                    std::vector<SLinkInfo>* speeds, dglGraph_s* graph);

}  // namespace korvel

#endif
