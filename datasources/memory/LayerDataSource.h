// The private interface identifier through which the DynamicPoints and
// DynamicLayer objects hand their internal data source (IGeoDS, with one
// added reference) to a Map that adds them as a layer.
#ifndef KORVEL_DATASOURCES_MEMORY_LAYERDATASOURCE_H
#define KORVEL_DATASOURCES_MEMORY_LAYERDATASOURCE_H

#include <korvel/automation.h>

namespace korvel {

// {DCD63B81-989A-11D4-A1D1-E42B373BCC40}
inline constexpr IID IID_LayerDataSource = {
    0xDCD63B81, 0x989A, 0x11D4, {0xA1, 0xD1, 0xE4, 0x2B, 0x37, 0x3B, 0xCC, 0x40}};

}  // namespace korvel

#endif
