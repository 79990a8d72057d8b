// The draw-time filters and the relates of a Layer object. The Layer keeps
// what the host set (the shape object, the method, the expression text) and
// forwards each member here with its internal layer (null answers E_FAIL).
//
// FilterShape builds the region of the shape with the current method;
// changing FilterMethod afterwards takes effect at the next FilterShape.
// AddRelate and AddRelateDT answer FALSE with S_OK for any table the
// internal layer refuses.
#ifndef KORVEL_MAP_CLAYERFILTERS_H
#define KORVEL_MAP_CLAYERFILTERS_H

#include <korvel/korvel.h>

#include "map/ILayer.h"
#include "platform/comrt/ComPtr.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvel {

struct CLayerFilterState {
    ComPtr<ICShape> shape;  // the object given to FilterShape
    int method = 1;         // 0 inside, 1 intersect
    std::optional<std::u16string> expression;
};

class CLayerFilters {
public:
    CLayerFilters(ILayer* layer, CLayerFilterState& state) : layer_(layer), state_(state) {}

    // E_INVALIDARG for a null out-pointer.
    HRESULT GetFilterShape(ICShape** out) const;
    // Null removes the spatial filter. A shape whose region cannot be built
    // answers the builder's HRESULT and changes nothing.
    HRESULT PutFilterShape(ICShape* shape);
    HRESULT GetFilterMethod(eSearchMethod* out) const;
    // 0 and 1 only; anything else reports message 530, E_INVALIDARG.
    HRESULT PutFilterMethod(eSearchMethod method);
    // An empty BSTR when none is set; E_INVALIDARG for a null out-pointer.
    HRESULT GetFilterExpression(BSTR* out) const;
    // A null or empty BSTR removes the filter expression. A text with a NUL
    // character is refused (E_INVALIDARG, nothing changed). A text that does
    // not compile against the source's fields is still kept and handed to
    // the layer, but answers the compiler's HRESULT with the reason.
    HRESULT PutFilterExpression(BSTR text);

    // `dataSource` must hold an ADO recordset object.
    HRESULT AddRelate(BSTR fromField, const VARIANT& dataSource, BSTR toField, VARIANT_BOOL* result);
    // `dataTable` is a host table reader, handed on unchanged.
    HRESULT AddRelateDT(BSTR fromField, intptr_t dataTable, BSTR toField, VARIANT_BOOL* result);
    HRESULT RemoveRelates();

private:
    ILayer* layer_;
    CLayerFilterState& state_;
};

}  // namespace korvel

#endif
