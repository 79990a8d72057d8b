#include "datasources/cursors/CQuickRecset.h"

namespace korvel {

CQuickRecset::CQuickRecset(IDirectAccess* source, const DRect& rect) : CRecordWalkRecset(source, rect) {}

bool CQuickRecset::CurrentRecord(int32_t* record) const {
    if (position_ < 0 || position_ >= Source()->GetRecordCount()) return false;
    *record = position_;
    return true;
}

int CQuickRecset::MoveFirst() {
    if (Source()->GetRecordCount() <= 0) return 0;
    position_ = -1;
    visited_ = 0;
    return MoveNext();
}

int CQuickRecset::MoveNext() {
    const int32_t count = Source()->GetRecordCount();
    // Past the last member the position stays past the end, so reads answer
    // 0 instead of repeating the last record.
    if (visited_ >= bits_.GetSetCount() || position_ >= count) {
        position_ = count;
        return 0;
    }
    const int64_t next = bits_.NextSet(static_cast<uint32_t>(position_ + 1));
    if (next < 0 || next >= count) {
        position_ = count;
        return 0;
    }
    position_ = static_cast<int32_t>(next);
    ++visited_;
    return 1;
}

int CQuickRecset::MoveToIndex(int index) {
    if (index < 0 || index >= Source()->GetRecordCount() || !bits_.Test(static_cast<uint32_t>(index))) return 0;
    position_ = index;
    return 1;
}

}  // namespace korvel
