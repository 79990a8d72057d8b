// Walks a list of record numbers in ascending order: the answer of an
// in-memory source's rectangle index. Starts before its first record.
#ifndef KORVEL_DATASOURCES_MEMORY_CRECORDLISTRECSET_H
#define KORVEL_DATASOURCES_MEMORY_CRECORDLISTRECSET_H

#include "datasources/cursors/CRecordWalkRecset.h"

#include <vector>

namespace korvel {

class CRecordListRecset final : public CRecordWalkRecset {
public:
    // `records` is sorted here; `rect` is the query the list answers.
    CRecordListRecset(IDirectAccess* source, const DRect& rect, std::vector<int32_t> records);

    int MoveFirst() override;
    // 0 past the last record, where the position stays.
    int MoveNext() override;
    int GetRecordCount() override { return static_cast<int>(records_.size()); }
    // The index is a record number; only record numbers in the list (for
    // MoveToFeature too).
    int MoveToIndex(int index) override;

private:
    // A record that is still the source's (the source may have shrunk).
    bool CurrentRecord(int32_t* record) const override;

    std::vector<int32_t> records_;
    size_t position_ = static_cast<size_t>(-1);
};

}  // namespace korvel

#endif
