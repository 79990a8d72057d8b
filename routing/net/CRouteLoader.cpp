/*
 * Opens a road network in stages: the layer must prove to be a line source, its network file must
 * load, and a turn index is attached if one is found and loads. The previous network is dropped at
 * the start and the new one is stored last, so a failed opening leaves none held.
 */
#include "routing/net/CRouteLoader.h"

#include "datasources/shape/OpenVectorDataSource.h"
#include "geometry/common/Exceptions.h"
#include "geometry/common/PathHelpers.h"
#include "platform/kernel/FileSystem.h"
#include "routing/net/CRouteNetImpl.h"
#include "routing/turns/CTurnRestrictionsImpl.h"

namespace korvel {

std::u16string CompanionFilePath(std::u16string_view path, std::u16string_view extension) {
    const std::u16string directory = GetFileDirectory(path);
    const std::u16string title = GetFileTitle(path);
    std::u16string composed = directory.empty() ? MakeFilePath(std::nullopt, title, extension)
                                                : MakeFilePath(directory, title, extension);
    std::u16string found = kernel::FindFileNoCase(composed);
    // When no file matches, the composed name comes back all the same, so a caller has to test for
    // the file or let its loading fail.
    return found.empty() ? composed : found;
}

namespace {

int OpenRoadLayerIsLine(std::u16string_view roadLayer, std::u16string_view password) {
    ComPtr<IGeoDS> source;
    if (!OpenVectorDataSource(roadLayer, password, source.put(), nullptr)) return 0;
    return source->GetShapeKind() == 1 ? 1 : 0;
}

}  // namespace

int CRouteLoader::OpenNetwork(std::u16string_view roadLayer, const char16_t* password,
                              std::u16string_view networkFile) {
    Close();
    if (!OpenRoadLayerIsLine(roadLayer, password ? std::u16string_view(password) : std::u16string_view(password_)))
        return 0;
    try {
        const std::u16string networkPath =
            networkFile.empty() ? CompanionFilePath(roadLayer, u".RTN") : std::u16string(networkFile);
        ComPtr<CRouteNetImpl> network(new CRouteNetImpl());
        if (!network->Load(networkPath)) throw CUserException();
        const std::u16string indexPath = CompanionFilePath(roadLayer, u".tri");
        if (FileExists(indexPath)) {
            // The index is filled before it is attached, so one that does not load never reaches
            // the network.
            ComPtr<CTurnRestrictionsImpl> restrictions = ComPtr<CTurnRestrictionsImpl>::Adopt(new CTurnRestrictionsImpl());
            if (restrictions->LoadIndex(indexPath)) network->SetTurnRestrictions(restrictions.get());
        }
        roadLayer_ = roadLayer;
        // The stored password changes only once the network has loaded; a failed opening keeps the
        // earlier one.
        if (password) password_ = password;
        network_ = ComPtr<IRouteNet>(network.get());
        return 1;
    } catch (...) {
        return 0;
    }
}

void CRouteLoader::Close() { network_ = nullptr; }

}  // namespace korvel
