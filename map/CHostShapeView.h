// The geometry of a host's Point, MyRectangle or points object as it is at
// each read. Those objects hand out their IShape as a view of the moment
// (a Point's view keeps the coordinates it had when it was asked for), so
// a DynamicLayer item made from one asks the object again on every read:
// moving the Point afterwards moves the item.
#ifndef KORVEL_MAP_CHOSTSHAPEVIEW_H
#define KORVEL_MAP_CHOSTSHAPEVIEW_H

#include "geometry/IShape.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/InternalObject.h"

namespace korvel {

class CHostShapeView final : public CInternalObject<IShape> {
public:
    // `host` answers QueryInterface for IID_IShape; it is kept counted.
    explicit CHostShapeView(IUnknown* host) : host_(host) {}

    int GetShapeType() override;
    int GetExtent(DRect* extent) override;
    int GetCenter(CPointFloat64* center) override;
    int GetPartCount() override;
    int GetPartPointCount(int part, int* count) override;
    int GetPointCount(int* count) override;
    // Points of the host object, valid while it is unchanged.
    const CPointFloat64* GetPartPoints(int part) override;
    int GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) override;
    int SetExtent(const DRect& extent) override;
    int GetPartRingType(int part) override;

private:
    [[nodiscard]] ComPtr<IShape> Current() const;

    ComPtr<IUnknown> host_;
};

}  // namespace korvel

#endif
