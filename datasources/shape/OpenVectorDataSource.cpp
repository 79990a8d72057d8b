#include "datasources/shape/OpenVectorDataSource.h"

#include "datasources/mapinfo/CreateMapInfoSource.h"
#include "datasources/shape/CShpDS.h"
#include "geometry/common/Exceptions.h"
#include "platform/comrt/ComPtr.h"

#include <cstring>

namespace korvel {

namespace {

void CopyMessage(char16_t* buffer, std::u16string_view message) {
    if (!buffer) return;
    const size_t n = std::min(message.size(), kOpenErrorCapacity - 1);
    std::memcpy(buffer, message.data(), n * sizeof(char16_t));
    buffer[n] = u'\0';
}

int CreateSource(std::u16string_view path, std::u16string_view password, bool useIndex, IGeoDS** source,
                 char16_t* errorBuffer) {
    if (!source) return 0;
    *source = nullptr;
    try {
        ComPtr<CShpDS> shp(new CShpDS());
        shp->Open(path, password, useIndex);
        if (!shp->OpenWarning().empty()) CopyMessage(errorBuffer, shp->OpenWarning());
        *source = static_cast<IGeoDS*>(shp.detach());
        return 1;
    } catch (const CException& e) {
        CopyMessage(errorBuffer, e.Message());
    } catch (const std::bad_alloc&) {
        CopyMessage(errorBuffer, CMemoryException().Message());
    } catch (const std::exception& e) {
        CopyMessage(errorBuffer, u"An unexpected error occurred.");
    }
    return 0;
}

}  // namespace

int CreateShapefileSource(std::u16string_view path, std::u16string_view password, IGeoDS** source,
                          char16_t* errorBuffer) {
    return CreateSource(path, password, true, source, errorBuffer);
}

int CreateShapefileSourceWithoutIndex(std::u16string_view path, std::u16string_view password, IGeoDS** source,
                                      char16_t* errorBuffer) {
    return CreateSource(path, password, false, source, errorBuffer);
}

int OpenVectorDataSource(std::u16string_view path, std::u16string_view password, IGeoDS** source,
                         char16_t* errorBuffer) {
    if (errorBuffer) errorBuffer[0] = u'\0';
    if (CreateShapefileSource(path, password, source, errorBuffer)) return 1;
    std::u16string refusal;
    if (CreateMapInfoSource(path, source, &refusal)) {
        if (errorBuffer) errorBuffer[0] = u'\0';
        return 1;
    }
    // A table or MIF file is the MapInfo reader's to explain; anything else
    // keeps the shapefile reader's answer.
    if (IsMapInfoPath(path)) CopyMessage(errorBuffer, refusal);
    return 0;
}

}  // namespace korvel
