// Writes small dBASE tables for the reader's tests.
#ifndef KORVEL_TESTS_DATASOURCES_DBF_DBFFIXTURE_H
#define KORVEL_TESTS_DATASOURCES_DBF_DBFFIXTURE_H

#include "datasources/support/DataSourceTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace korvel::testsupport {

struct DbfFieldSpec {
    std::string name;  // up to 11 bytes, written as given
    char type;
    uint8_t length;
    uint8_t decimals;
};

struct DbfSpec {
    std::vector<DbfFieldSpec> fields;
    std::vector<std::vector<std::string>> records;  // values, padded with blanks
    uint8_t languageDriver = 0;
    std::optional<int32_t> recordCountOverride;  // none: the number of records
    int headerLengthOverride = -1;     // -1: computed
    int recordLengthOverride = -1;     // -1: the sum of the field lengths and the flag byte
    uint8_t terminator = 0x0D;
    std::string afterTerminator;  // padding counted in the header length
};

// Numbers are right-aligned and text left-aligned, as writers do.
inline std::string BuildDbf(const DbfSpec& spec) {
    const int headerLength = spec.headerLengthOverride >= 0
                                 ? spec.headerLengthOverride
                                 : static_cast<int>(32 + 32 * spec.fields.size() + 1 + spec.afterTerminator.size());
    int recordLength = 1;
    for (const auto& f : spec.fields) recordLength += f.length;
    if (spec.recordLengthOverride >= 0) recordLength = spec.recordLengthOverride;
    Bytes b;
    b.U8(3).U8(124).U8(1).U8(1);
    b.I32(spec.recordCountOverride ? *spec.recordCountOverride : static_cast<int32_t>(spec.records.size()));
    b.U16(static_cast<uint16_t>(headerLength)).U16(static_cast<uint16_t>(recordLength));
    b.Fill(17).U8(spec.languageDriver).Fill(2);
    for (const auto& f : spec.fields) {
        std::string name = f.name.substr(0, 11);
        name.resize(11, '\0');
        b.Text(name).U8(static_cast<uint8_t>(f.type)).Fill(4).U8(f.length).U8(f.decimals).Fill(14);
    }
    b.U8(spec.terminator).Text(spec.afterTerminator);
    for (const auto& record : spec.records) {
        b.U8(' ');
        for (size_t i = 0; i < spec.fields.size(); ++i) {
            std::string v = i < record.size() ? record[i] : "";
            const auto& f = spec.fields[i];
            v = v.substr(0, f.length);
            const bool numeric = f.type == 'N' || f.type == 'F';
            if (numeric)
                v = std::string(f.length - v.size(), ' ') + v;
            else
                v.resize(f.length, ' ');
            b.Text(v);
        }
    }
    b.U8(0x1A);
    return b.str();
}

}  // namespace korvel::testsupport

#endif
