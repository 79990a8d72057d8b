// Opens a road layer with its network file and, when one lies beside the
// layer, its turn-restriction index.
#ifndef KORVEL_ROUTING_NET_CROUTELOADER_H
#define KORVEL_ROUTING_NET_CROUTELOADER_H

#include "platform/comrt/ComPtr.h"
#include "routing/IRouteNet.h"

#include <string>
#include <string_view>

namespace korvel {

class CRouteLoader {
public:
    // Loads the network of the line layer at `roadLayer`: from `networkFile`,
    // or when that is empty from the ".RTN" file beside the layer. The ".tri"
    // index beside the layer is attached when it loads; a missing or damaged
    // index never fails the opening. A null password keeps the stored one.
    // Answers 1, or 0 holding no network.
    int OpenNetwork(std::u16string_view roadLayer, const char16_t* password, std::u16string_view networkFile);
    void Close();

    // The network held (no reference added); null when none.
    [[nodiscard]] IRouteNet* Network() const { return network_.get(); }
    [[nodiscard]] const std::u16string& RoadLayerPath() const { return roadLayer_; }
    [[nodiscard]] const std::u16string& Password() const { return password_; }

private:
    std::u16string roadLayer_;
    std::u16string password_;
    ComPtr<IRouteNet> network_;
};

// The companion file of `path` with the extension, found without regard to
// letter case; the composed name when none exists.
std::u16string CompanionFilePath(std::u16string_view path, std::u16string_view extension);

}  // namespace korvel

#endif
