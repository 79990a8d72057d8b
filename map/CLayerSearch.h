// The searches a Layer object answers: each turns the host's question into
// a region, a method and an optional expression, lets the layer's data
// source select the records, and hands them out in a new Recordset.
//
// Failures, first one wins: a raster layer ("This property or method can't
// be used with raster layers.", E_INVALIDARG); no internal layer (E_FAIL);
// a null argument or out-pointer (E_POINTER); a method out of range
// (message 522) or point-in-polygon on a layer that is not polygonal
// (message 523), E_INVALIDARG; a region that cannot be built (the
// builder's HRESULT); an expression that does not compile ("Invalid
// expression syntax" and the compiler's HRESULT); no data source or a
// failure while selecting (E_OUTOFMEMORY). A search that finds nothing hands
// out a Recordset without records.
#ifndef KORVEL_MAP_CLAYERSEARCH_H
#define KORVEL_MAP_CLAYERSEARCH_H

#include <korvel/korvel.h>

#include "geometry/CPointFloat64.h"
#include "map/ILayer.h"

namespace korvel {

struct IGeoDS;
struct IRecset;
struct ISearchRegion;

class CLayerSearch {
public:
    // `owner` is the Layer the Recordsets report (may be null); `layer` the
    // internal layer (null answers E_FAIL); `passthrough` hands expressions
    // to the source uncompiled. Nothing is held beyond the call.
    CLayerSearch(ICLayer* owner, ILayer* layer, int passthrough)
        : owner_(owner), layer_(layer), passthrough_(passthrough) {}

    // Method 0 inside, 1 intersect, 2 point in polygon (polygon layers only).
    HRESULT SearchShape(IDispatch* shape, eSearchMethod method, BSTR expression, IRecordset** result);
    // Records wholly inside the circle.
    HRESULT SearchByDistance(IPoint* center, double radius, BSTR expression, IRecordset** result);
    // Method 2 searches as 1. With `sort` exactly VARIANT_TRUE the records
    // come nearest first.
    HRESULT SearchByDistanceEx(IPoint* center, double radius, eSearchMethod method, BSTR expression,
                               VARIANT_BOOL sort, IRecordset** result);
    // Method 2 searches as 0.
    HRESULT SearchBuffer(IDispatch* shape, double distance, eSearchMethod method, BSTR expression,
                         IRecordset** result);
    // E_INVALIDARG for an empty expression.
    HRESULT SearchExpression(BSTR expression, IRecordset** result);
    // The Layer's Recordset property: every record.
    HRESULT AllRecords(IRecordset** result);
    // A Recordset over the source's separate attribute table; E_FAIL
    // without a source, message 528 and E_FAIL when it has no such table.
    HRESULT NewRecord(IRecordset** result);

private:
    // Checks 1 and 2 of the order above; S_OK to go on.
    HRESULT CheckLayer() const;
    // Selects with the region and method and hands out the Recordset.
    HRESULT Run(ISearchRegion* region, int method, BSTR expression, const CPointFloat64* sortCenter,
                IRecordset** result);
    HRESULT Hand(IRecset* cursor, IRecordset** result) const;

    ICLayer* owner_;
    ILayer* layer_;
    int passthrough_;
};

}  // namespace korvel

#endif
