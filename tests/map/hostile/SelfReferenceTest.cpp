// Setters that keep an object refuse the object itself: a Map drawn behind
// itself, or a Feature or Layer holding itself in a VARIANT, would keep its
// own count above zero and never be freed (the leak checker reports it at
// exit). Other objects, and values that are no object, are kept as before.
#include "../object/MapTestSupport.h"
#include "support/ErrorText.h"

#include <functional>

namespace korvel::test {
namespace {

using testsupport::ErrorText;


// A one-element array of VARIANT holding `object`; the caller clears it.
VARIANT ArrayHolding(IDispatch* object) {
    // One element with lower bound 0, so index 0 below is the only valid one.
    SAFEARRAYBOUND bound{1, 0};
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = SafeArrayCreate(VT_VARIANT, 1, &bound);
    LONG at = 0;
    VARIANT element = Dispatch(object);
    // SafeArrayPutElement copies the VARIANT and takes a reference of its own to the object. The
    // array therefore holds a count until the caller's VariantClear gives it back.
    SafeArrayPutElement(v.parray, &at, &element);
    return v;
}

// One row of the test: put and storedType work on the same property, and object is the one that
// property must refuse, alone, in an array or as IUnknown.
struct VariantSetter {
    const char* name;
    ComPtr<IDispatch> object;
    std::function<HRESULT(VARIANT)> put;
    std::function<VARTYPE()> storedType;
};

TEST(SelfReference, VariantPropertiesRefuseTheirOwnObject) {
    ComPtr<IFeature> feature = Create<IFeature>(CLSID_Feature, IID_IFeature);
    ComPtr<ICLayer> layer = Create<ICLayer>(CLSID_Layer, IID_ICLayer);
    // An item's tag on a DynamicLayer, by index and by ID.
    ComPtr<IDynamicLayer> dynamic = Create<IDynamicLayer>(CLSID_DynamicLayer, IID_IDynamicLayer);
    ComPtr<IDispatch> itemPoint = Create<IDispatch>(CLSID_Point, IID_IDispatch);
    int32_t itemId = -1;
    VARIANT noTag;
    VariantInit(&noTag);
    // VT_ERROR with DISP_E_PARAMNOTFOUND is how COM passes an omitted optional argument, so the
    // item starts without a tag being given.
    noTag.vt = VT_ERROR;
    noTag.scode = DISP_E_PARAMNOTFOUND;
    ASSERT_EQ(dynamic->AddShape(itemPoint.get(), nullptr, noTag, &itemId), S_OK);
    // Turns a property getter into a function that tells the type stored. The type is read before
    // VariantClear, which resets it to VT_EMPTY and releases whatever reference the getter handed
    // out.
    auto typeOf = [](auto getter) {
        return [getter]() {
            VARIANT v;
            VariantInit(&v);
            getter(&v);
            const VARTYPE vt = v.vt;
            VariantClear(&v);
            return vt;
        };
    };
    // In the two DynamicLayer rows the refused object is the layer, not the item's Point. Index 0
    // and itemId name the same item, so both rows set one tag by different routes.
    const VariantSetter setters[] = {
        {"Feature.Value", ComPtr<IDispatch>(static_cast<IDispatch*>(feature.get())),
         [&](VARIANT v) { return feature->put_Value(v); },
         typeOf([&](VARIANT* v) { return feature->get_Value(v); })},
        {"Feature.Tag", ComPtr<IDispatch>(static_cast<IDispatch*>(feature.get())),
         [&](VARIANT v) { return feature->put_Tag(v); }, typeOf([&](VARIANT* v) { return feature->get_Tag(v); })},
        {"Layer.Tag", ComPtr<IDispatch>(static_cast<IDispatch*>(layer.get())),
         [&](VARIANT v) { return layer->put_Tag(v); }, typeOf([&](VARIANT* v) { return layer->get_Tag(v); })},
        {"DynamicLayer.Tag", ComPtr<IDispatch>(static_cast<IDispatch*>(dynamic.get())),
         [&](VARIANT v) { return dynamic->put_Tag(0, v); },
         typeOf([&](VARIANT* v) { return dynamic->get_Tag(0, v); })},
        {"DynamicLayer.TagID", ComPtr<IDispatch>(static_cast<IDispatch*>(dynamic.get())),
         [&](VARIANT v) { return dynamic->put_TagID(itemId, v); },
         typeOf([&](VARIANT* v) { return dynamic->get_TagID(itemId, v); })},
    };
    ComPtr<IDispatch> point = Create<IDispatch>(CLSID_Point, IID_IDispatch);
    for (const VariantSetter& s : setters) {
        SCOPED_TRACE(s.name);
        // A plain number goes in first, so that the refusals below have an old value to leave in
        // place.
        ASSERT_EQ(s.put(I4(7)), S_OK);
        // Clears the thread's error object, so the text read next can only come from the refused
        // put.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(s.put(Dispatch(s.object.get())), E_INVALIDARG);
        EXPECT_EQ(ErrorText(), u"An object cannot refer to itself.");
        VARIANT inArray = ArrayHolding(s.object.get());
        EXPECT_EQ(s.put(inArray), E_INVALIDARG);
        // The array still belongs to the test after a refusal, and clearing it drops its count on
        // the object.
        VariantClear(&inArray);
        // The same object reached through another of its interfaces.
        ComPtr<IUnknown> unknown;
        // COM gives one IUnknown pointer per object whichever interface is asked, but it may
        // differ from the IDispatch pointer; comparing the raw pointers could miss the match.
        s.object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.put()));
        VARIANT asUnknown;
        VariantInit(&asUnknown);
        asUnknown.vt = VT_UNKNOWN;
        // The pointer is lent: the ComPtr releases it, so this VARIANT is not cleared.
        asUnknown.punkVal = unknown.get();
        EXPECT_EQ(s.put(asUnknown), E_INVALIDARG);
        EXPECT_EQ(s.storedType(), VT_I4) << "a refused value leaves the old one";

        EXPECT_EQ(s.put(Dispatch(point.get())), S_OK);
        EXPECT_EQ(s.storedType(), VT_DISPATCH);
        VARIANT others = ArrayHolding(point.get());
        // An array holding another object is taken, so the refusal above depends on what the array
        // holds and not on its being an array.
        EXPECT_EQ(s.put(others), S_OK);
        VariantClear(&others);
    }
}

TEST(SelfReference, DynamicLayerItemIsNotTaggedWithItsLayer) {
    ComPtr<IDynamicLayer> dynamic = Create<IDynamicLayer>(CLSID_DynamicLayer, IID_IDynamicLayer);
    ComPtr<IDispatch> point = Create<IDispatch>(CLSID_Point, IID_IDispatch);
    int32_t id = 7;
    // Here the tag comes in with the new item, a route that passes by put_Tag and put_TagID and
    // needs the same refusal.
    EXPECT_EQ(dynamic->AddShape(point.get(), nullptr, Dispatch(dynamic.get()), &id), E_INVALIDARG);
    EXPECT_EQ(id, -1);
    int32_t count = -1;
    dynamic->get_Count(&count);
    EXPECT_EQ(count, 0) << "a refused item is not added";
}

TEST(SelfReference, MapIsNotItsOwnBackMap) {
    ComPtr<ICMap> map = NewMap();
    ComPtr<ICMap> other = NewMap();
    map->put_Width(20);
    map->put_Height(10);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(map->putref_BackMap(map.get()), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), u"An object cannot refer to itself.");
    ComPtr<ICMap> back;
    // The refused Map was not stored: the property still answers with success and a null pointer.
    ASSERT_EQ(map->get_BackMap(back.put()), S_OK);
    EXPECT_FALSE(back);
    // Through IDispatch, as a script sets it.
    ByName byName(map.get());
    // The property-put-reference flag picks the setter that takes an object, and the late-bound
    // call is expected to return the same HRESULT.
    EXPECT_EQ(byName.Call(u"BackMap", DISPATCH_PROPERTYPUTREF, {Dispatch(map.get())}, nullptr), E_INVALIDARG);

    EXPECT_EQ(map->putref_BackMap(other.get()), S_OK);
    ASSERT_EQ(map->get_BackMap(back.put()), S_OK);
    EXPECT_EQ(back.get(), other.get());
    // Null is accepted and removes the back Map, so it must not be caught by the refusal.
    EXPECT_EQ(map->putref_BackMap(nullptr), S_OK);
    ASSERT_EQ(map->get_BackMap(back.put()), S_OK);
    EXPECT_FALSE(back);
}

}  // namespace
}  // namespace korvel::test
