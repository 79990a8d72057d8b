// rtn-info FILE.RTN: prints what a network file holds, one "name value"
// line each: map unit, default speed (m/s), node and link counts, one-way
// links, the size of the speed table and the links at each speed.
#include "platform/comrt/WideString.h"
#include "routing/net/CRouteNetImpl.h"

#include <cstdio>
#include <map>

int main(int argc, char** argv) {
    using namespace korvel;
    if (argc != 2) {
        std::fprintf(stderr, "usage: rtn-info FILE.RTN\n");
        return 2;
    }
    auto network = ComPtr<CRouteNetImpl>(new CRouteNetImpl());
    if (!network->Load(FromUtf8(argv[1]))) {
        std::fprintf(stderr, "rtn-info: %s is not a readable network file\n", argv[1]);
        return 1;
    }
    const auto counts = network->GetGraphCounts();
    std::printf("map-unit %d\n", network->GetMapUnit());
    std::printf("default-speed %u\n", unsigned(network->GetDefaultSpeed()));
    std::printf("nodes %lld\n", (long long)counts.nodes);
    std::printf("links %lld\n", (long long)counts.edges);
    std::printf("one-way-links %lld\n", (long long)counts.directedEdges);
    std::printf("total-length-dm %lld\n", (long long)counts.totalCost);
    std::printf("speed-table %zu\n", network->SpeedTable().size());
    std::map<unsigned, long long> bySpeed;
    for (const auto& link : network->SpeedTable()) ++bySpeed[link.speed];
    for (const auto& [speed, links] : bySpeed) std::printf("speed %u %lld\n", speed, links);
    return 0;
}
