/*
 * Summarises one field in a single pass over the cursor, then takes a second pass over the kept
 * values for the deviation, which needs the finished mean. Calculate wraps CalculateOrThrow so
 * that exceptions and failures both end as 0 with cleared results. The walk moves the caller's
 * cursor and does not put it back.
 */
#include "datasources/recordset/CStatistics.h"

#include "datasources/IRecset.h"
#include "datasources/recordset/FieldLookup.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/VariantValue.h"

#include <cmath>
#include <limits>
#include <vector>

namespace korvel {

namespace {

// The record count the cursor reports is only a sizing hint.
constexpr int kUnknownCountCapacity = 2000;

}  // namespace

void CStatistics::Reset() {
    sum_ = min_ = max_ = mean_ = standardDeviation_ = 0;
    count_ = 0;
}

int CStatistics::Calculate(IRecset* cursor, std::u16string_view fieldName) {
    Reset();
    int ok = 0;
    try {
        ok = cursor ? CalculateOrThrow(cursor, fieldName) : 0;
    } catch (...) {
        ok = 0;
    }
    // A failure midway, such as text in the tenth record, leaves a partial sum, minimum and
    // maximum behind, so they are cleared here.
    if (!ok) Reset();
    return ok;
}

int CStatistics::CalculateOrThrow(IRecset* cursor, std::u16string_view fieldName) {
    const int reported = cursor->GetRecordCount();
    std::vector<double> values;
    values.reserve(static_cast<size_t>(reported >= 0 ? reported : kUnknownCountCapacity));

    if (!cursor->MoveFirst()) return 0;
    int field = -1;
    {
        ComPtr<IShapeAttr> attributes;
        if (!cursor->GetAttributes(attributes.put()) || !attributes) return 0;
        field = FindFieldNoCase(attributes.get(), fieldName);
    }
    if (field < 0) return 0;

    do {
        ComPtr<IShapeAttr> attributes;
        if (!cursor->GetAttributes(attributes.put()) || !attributes) return 0;
        Variant value;
        if (!attributes->GetValue(field, value.Out())) return 0;
        // In a do-while loop `continue` still evaluates the condition, so MoveNext runs and the
        // walk goes on past a null.
        if (value.IsNull()) continue;
        if (FAILED(value.ChangeType(VT_R8))) return 0;
        const double number = value.get().dblVal;
        sum_ += number;
        // The first counted value, not the first record, seeds both bounds. Starting from 0 would
        // give a wrong minimum for 5, 7.
        if (values.empty()) {
            min_ = max_ = number;
        } else {
            if (number < min_) min_ = number;
            if (number > max_) max_ = number;
        }
        values.push_back(number);
    } while (cursor->MoveNext());

    count_ = static_cast<int32_t>(values.size());
    // No counted value leaves 0 / 0, as callers of the mean have always seen.
    mean_ = count_ > 0 ? sum_ / count_ : std::numeric_limits<double>::quiet_NaN();
    // For 2, 4, 6 the mean is 4, the squares add up to 8, and 8 / 2 gives a deviation of 2.
    if (count_ > 1) {
        double squares = 0;
        for (double v : values) squares += (v - mean_) * (v - mean_);
        standardDeviation_ = std::sqrt(squares / (count_ - 1));
    }
    return 1;
}

}  // namespace korvel
