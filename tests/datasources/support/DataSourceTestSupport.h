// Helpers shared by the data-source tests: real test data, opening sources,
// walking cursors, and small binary writers for fixtures.
#ifndef KORVEL_TESTS_DATASOURCES_SUPPORT_DATASOURCETESTSUPPORT_H
#define KORVEL_TESTS_DATASOURCES_SUPPORT_DATASOURCETESTSUPPORT_H

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace korvel::testsupport {

// A file of the real test data cache (python3-geopandas/..., r-cran-sf/...);
// empty when the cache does not hold it.
inline std::string RealData(const std::string& relative) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    std::filesystem::path base = root && *root ? root : "/root/.cache/korvel-test-data";
    const auto path = base / relative;
    return std::filesystem::exists(path) ? path.string() : std::string();
}

#define KORVEL_REQUIRE_DATA(var, relative)                                                   \
    const std::string var = ::korvel::testsupport::RealData(relative);                       \
    if (var.empty()) KORVEL_DATA_SKIP() << "test data " << (relative) << " missing: run scripts/fetch-test-data"

// The ids a cursor walks, in order.
inline std::vector<int32_t> WalkIds(IRecset* cursor) {
    std::vector<int32_t> ids;
    if (!cursor) return ids;
    VARIANT id;
    VariantInit(&id);
    for (int more = cursor->MoveFirst(); more; more = cursor->MoveNext()) {
        if (cursor->GetFeatureID(&id) && id.vt == VT_I4) ids.push_back(id.lVal);
        VariantClear(&id);
    }
    return ids;
}

// The ids of a cursor that starts on its first record (region searches).
inline std::vector<int32_t> WalkIdsFromCurrent(IRecset* cursor) {
    std::vector<int32_t> ids;
    VARIANT id;
    VariantInit(&id);
    do {
        if (cursor->GetFeatureID(&id) && id.vt == VT_I4) ids.push_back(id.lVal);
        VariantClear(&id);
    } while (cursor->MoveNext());
    return ids;
}

inline std::string FieldName(IFieldDesc* fields, int index) {
    CIStr name;
    fields->GetFieldName(index, &name);
    return ToUtf8(name.Text());
}

// Little-endian and big-endian byte builders for fixtures.
class Bytes {
public:
    Bytes& U8(uint8_t v) {
        data_.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& I32BE(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        const uint8_t b[4] = {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
        return Raw(b, 4);
    }
    Bytes& U16(uint16_t v) { return Raw(&v, 2); }
    Bytes& F64(double v) { return Raw(&v, 8); }
    Bytes& Text(const std::string& s) { return Raw(s.data(), s.size()); }
    Bytes& Fill(size_t n, char c = 0) {
        data_.append(n, c);
        return *this;
    }
    Bytes& Raw(const void* p, size_t n) {
        data_.append(static_cast<const char*>(p), n);
        return *this;
    }
    const std::string& str() const { return data_; }
    size_t size() const { return data_.size(); }

private:
    std::string data_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace korvel::testsupport

#endif
