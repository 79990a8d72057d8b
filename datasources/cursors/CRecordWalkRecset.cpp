/*
 * Answers reads for cursors that differ only in how they walk. Each record read asks the derived
 * class for its record through CurrentRecord and passes that number to the source, so a false
 * answer there makes the read return 0. Positions are kept by the derived class, not here.
 */
#include "datasources/cursors/CRecordWalkRecset.h"

#include "datasources/cursors/CShapeRecset.h"

namespace korvel {

CRecordWalkRecset::CRecordWalkRecset(IDirectAccess* source, const DRect& rect)
    : source_(source), rect_(rect), shape_(new CShapeImpl()) {}

CRecordWalkRecset::~CRecordWalkRecset() = default;

int CRecordWalkRecset::GetShape(IShape** shape, int newObject) {
    if (shape) *shape = nullptr;
    int32_t record = 0;
    // The output was nulled before this test, so a caller with no current record gets a null
    // pointer along with the 0.
    if (!shape || !CurrentRecord(&record)) return 0;
    return ReadRecordShape(source_.get(), record, newObject ? nullptr : shape_.get(), shape);
}

int CRecordWalkRecset::GetAttributes(IShapeAttr** attributes) {
    if (attributes) *attributes = nullptr;
    int32_t record = 0;
    if (!attributes || !CurrentRecord(&record)) return 0;
    return source_->GetAttributes(record, attributes);
}

int CRecordWalkRecset::GetBounds(DRect* bounds) {
    int32_t record = 0;
    if (!bounds || !CurrentRecord(&record)) return 0;
    return source_->GetBounds(record, bounds);
}

int CRecordWalkRecset::MoveToFeature(const VARIANT* featureId) {
    int32_t id;
    if (!FeatureIdToInt32(featureId, &id)) return 0;
    // MoveToIndex is left to the derived cursor, which decides whether the record number belongs
    // to its walk.
    return MoveToIndex(id);
}

int CRecordWalkRecset::GetFeatureID(VARIANT* featureId) {
    int32_t record = 0;
    if (!featureId || !CurrentRecord(&record)) return 0;
    VariantClear(featureId);
    featureId->vt = VT_I4;
    featureId->lVal = record;
    return 1;
}

int CRecordWalkRecset::GetExtent(DRect* extent) {
    if (!extent) return 0;
    *extent = rect_;
    return 1;
}

}  // namespace korvel
