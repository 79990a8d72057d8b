/*
 * Forwards a host's calls to the one internal ICoordSys held in system_ and turns the answers into
 * automation types. The pointer is set at construction and not replaced here: setting a code, a
 * WKT or a file changes the system in place, so other holders of the same system see the change.
 * The transform members follow one path: clear the out-parameter, take the input into a local
 * value, transform that into this system, and wrap it in a new object.
 */
#include "geometry/objects/CCoordSystem.h"

#include "geometry/objects/CCShape.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "geometry/objects/CPointObj.h"
#include "geometry/objects/ObjectConversions.h"
#include "geometry/shape/CShapeImpl.h"
#include "resources/StringTable.h"
#include "typelib/ErrorReport.h"

namespace korvel {

namespace {

VARIANT_BOOL ToVariantBool(int value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

HRESULT CCoordSystem::get_Code(eCoordSystemCode* pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&] {
        *pVal = static_cast<eCoordSystemCode>(system_->GetCode());
        return S_OK;
    });
}

HRESULT CCoordSystem::put_Code(eCoordSystemCode newVal) {
    return Guarded([&] {
        system_->SetCode(static_cast<int>(newVal));
        return S_OK;
    });
}

HRESULT CCoordSystem::get_IsGeographic(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = ToVariantBool(system_->IsGeographic());
    return S_OK;
}

HRESULT CCoordSystem::get_IsProjected(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = ToVariantBool(system_->IsProjected());
    return S_OK;
}

HRESULT CCoordSystem::TransformShape(ICoordSystem* fromCoordSystem, IDispatch* fromShape, ICShape** pVal) {
    if (!fromShape || !pVal) return E_POINTER;
    *pVal = nullptr;
    // Declared outside the lambda, so it is destroyed only after the lambda's locals are gone, on
    // whichever return the lambda takes.
    ReleaseTransformBuffers release(system_.get());
    return Guarded([&]() -> HRESULT {
        ComPtr<IShape> shape;
        if (FAILED(fromShape->QueryInterface(IID_IShape, reinterpret_cast<void**>(shape.put()))) || !shape) {
            ReportError(kClassId, kMsgShapeRequired);
            return E_INVALIDARG;
        }
        // The host's shape stays as it is: the copy is transformed.
        ComPtr<CShapeImpl> copy(new CShapeImpl);
        IShape* result = shape.get();
        // A copy that fails is no error: result still points at the host's shape, and the caller
        // gets an untransformed duplicate of it.
        if (copy->CopyFrom(shape.get(), 0)) {
            result = copy.get();
            // An ICoordSystem that is not ours gives null here, and that null is passed on as the
            // source system.
            if (fromCoordSystem) TransformShapeBetween(GetCoordSysImpl(fromCoordSystem), system_.get(), copy.get());
        }
        // MakeShapeObject copies the parts again, so the new object does not depend on copy, which
        // is released when the lambda ends.
        ICShape* object = MakeShapeObject(result);
        if (!object) return E_OUTOFMEMORY;
        *pVal = object;
        return S_OK;
    });
}

HRESULT CCoordSystem::TransformPoint(ICoordSystem* fromCoordSystem, double X, double Y, IPoint** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    ReleaseTransformBuffers release(system_.get());
    return Guarded([&]() -> HRESULT {
        CPointFloat64 point{X, Y};
        // Transformed in place as a single point; without a source system, X and Y go into the new
        // Point unchanged.
        if (fromCoordSystem) TransformPointsBetween(GetCoordSysImpl(fromCoordSystem), system_.get(), &point);
        IPoint* object = NewPointObject(point);
        if (!object) return E_OUTOFMEMORY;
        *pVal = object;
        return S_OK;
    });
}

HRESULT CCoordSystem::TransformRect(ICoordSystem* fromCoordSystem, IRectangle* fromRect, IRectangle** pVal) {
    if (!fromRect || !pVal) return E_POINTER;
    *pVal = nullptr;
    ReleaseTransformBuffers release(system_.get());
    return Guarded([&]() -> HRESULT {
        DRect rect;
        if (HRESULT hr = GetRectFromIRectangle(fromRect, &rect); FAILED(hr)) return hr;
        if (fromCoordSystem) TransformRectBetween(GetCoordSysImpl(fromCoordSystem), system_.get(), &rect);
        IRectangle* object = NewRectangleObject(rect);
        if (!object) return E_OUTOFMEMORY;
        *pVal = object;
        return S_OK;
    });
}

HRESULT CCoordSystem::SetWKT(BSTR wkt, VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&] {
        *pVal = ToVariantBool(system_->SetWKT(wkt ? wkt : u""));
        return S_OK;
    });
}

HRESULT CCoordSystem::LoadFromFile(BSTR Filename, VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&] {
        *pVal = ToVariantBool(system_->LoadFromFile(Filename ? Filename : u""));
        return S_OK;
    });
}

HRESULT CCoordSystem::get_Unit(eMeasureUnit* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<eMeasureUnit>(system_->GetUnit());
    return S_OK;
}

HRESULT CCoordSystem::put_Unit(eMeasureUnit) { return S_OK; }

HRESULT CCoordSystem::Clone(ICoordSystem** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&]() -> HRESULT {
        ICoordSys* copy = nullptr;
        if (!system_->Clone(&copy)) return E_OUTOFMEMORY;
        // Clone leaves one reference in copy, and Adopt takes it over without adding another. The
        // new object adds its own, so the count goes from 1 to 2 and back to 1 when owned goes; if
        // no object could be made, owned frees the clone.
        ComPtr<ICoordSys> owned = ComPtr<ICoordSys>::Adopt(copy);
        ICoordSystem* object = NewCoordSystemObject(owned.get());
        if (!object) return E_OUTOFMEMORY;
        *pVal = object;
        return S_OK;
    });
}

HRESULT CCoordSystem::GetICoordSys(intptr_t* sys) {
    // A null out-parameter has to leave before AddRef, because nobody would receive the reference
    // to release it.
    if (!sys) return S_OK;
    system_->AddRef();
    *sys = reinterpret_cast<intptr_t>(system_.get());
    return S_OK;
}

bool CCoordSystem::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid != IID_CCoordSystem) return false;
    AddRef();
    *object = this;
    return true;
}

IDispatch* CreateCoordSystemObject() {
    ICoordSys* system = nullptr;
    if (!CreateCoordSys(&system)) return nullptr;
    ComPtr<ICoordSys> owned = ComPtr<ICoordSys>::Adopt(system);
    return NewObject<CCoordSystem>(owned.get());
}

ICoordSystem* NewCoordSystemObject(ICoordSys* system) {
    if (!system) return nullptr;
    return NewObject<CCoordSystem>(system);
}

ICoordSys* GetCoordSysImpl(ICoordSystem* object) {
    if (!object) return nullptr;
    CCoordSystem* ours = nullptr;
    if (FAILED(object->QueryInterface(IID_CCoordSystem, reinterpret_cast<void**>(&ours))) || !ours) return nullptr;
    ICoordSys* system = ours->CoordSys();
    // The query's reference is given back at once, so the returned pointer is valid only while the
    // caller holds on to the object.
    ours->Release();
    return system;
}

}  // namespace korvel
