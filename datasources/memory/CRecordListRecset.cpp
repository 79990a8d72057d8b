#include "datasources/memory/CRecordListRecset.h"

#include <algorithm>

namespace korvel {

CRecordListRecset::CRecordListRecset(IDirectAccess* source, const DRect& rect, std::vector<int32_t> records)
    : CRecordWalkRecset(source, rect), records_(std::move(records)) {
    std::sort(records_.begin(), records_.end());
}

bool CRecordListRecset::CurrentRecord(int32_t* record) const {
    if (position_ >= records_.size() || records_[position_] >= Source()->GetRecordCount()) return false;
    *record = records_[position_];
    return true;
}

int CRecordListRecset::MoveFirst() {
    if (records_.empty()) return 0;
    position_ = 0;
    return 1;
}

int CRecordListRecset::MoveNext() {
    if (position_ >= records_.size()) return 0;
    if (position_ + 1 >= records_.size()) {
        position_ = records_.size();
        return 0;
    }
    ++position_;
    return 1;
}

int CRecordListRecset::MoveToIndex(int index) {
    const auto it = std::lower_bound(records_.begin(), records_.end(), index);
    if (it == records_.end() || *it != index) return 0;
    position_ = static_cast<size_t>(it - records_.begin());
    return 1;
}

}  // namespace korvel
