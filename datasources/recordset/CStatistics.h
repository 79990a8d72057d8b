// Summary statistics of one numeric field over every record of a cursor.
#ifndef KORVEL_DATASOURCES_RECORDSET_CSTATISTICS_H
#define KORVEL_DATASOURCES_RECORDSET_CSTATISTICS_H

#include <cstdint>
#include <string_view>

namespace korvel {

struct IRecset;

class CStatistics {
public:
    CStatistics() = default;
    virtual ~CStatistics() = default;

    // All values back to 0.
    void Reset();

    // Walks the cursor from its first record and summarises the field named
    // `fieldName` (any case). Null values are skipped; an empty value counts
    // as 0; text is converted as VariantChangeType converts it to a double.
    // Answers 1, or 0 with every value reset when the cursor has no record,
    // the field does not exist, a value cannot be read or is not numeric.
    // With no counted value the mean is 0 / 0 (not a number). The deviation
    // is the sample one (n - 1), 0 for fewer than two values.
    int Calculate(IRecset* cursor, std::u16string_view fieldName);

    [[nodiscard]] double Sum() const { return sum_; }
    [[nodiscard]] double Min() const { return min_; }
    [[nodiscard]] double Max() const { return max_; }
    [[nodiscard]] double Mean() const { return mean_; }
    [[nodiscard]] double StandardDeviation() const { return standardDeviation_; }
    [[nodiscard]] int32_t Count() const { return count_; }

private:
    int CalculateOrThrow(IRecset* cursor, std::u16string_view fieldName);

    double sum_ = 0;
    double min_ = 0;
    double max_ = 0;
    double mean_ = 0;
    double standardDeviation_ = 0;
    int32_t count_ = 0;
};

}  // namespace korvel

#endif
