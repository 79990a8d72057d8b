// Layers over the data source of an in-memory source object (the route the
// DynamicPoints, DynamicLayer and Route objects take into a Map), played by
// a small fake: their shared ID, removal by identity, and an add that fails
// after the insert.
#include "../object/MapTestSupport.h"

#include "datasources/CBaseGeoDS.h"
#include "map/ILayer.h"
#include "platform/comrt/ComObject.h"

#include <new>

namespace korvel::test {
namespace {

// {DCD63B81-989A-11D4-A1D1-E42B373BCC40}
constexpr IID IID_LayerDataSource = {0xDCD63B81, 0x989A, 0x11D4, {0xA1, 0xD1, 0xE4, 0x2B, 0x37, 0x3B, 0xCC, 0x40}};

// An empty point source whose extent read can be made to throw, as a read
// that runs out of memory does.
class FakeSource final : public CBaseGeoDS {
public:
    explicit FakeSource(int kind) : kind_(kind) {}
    // Public so that a test can turn the failure on after the source is already wrapped in its
    // host object, and off again later.
    bool throwOnExtent = false;
    int GetSourceKind() override { return kind_; }
    int GetShapeKind() override { return 0; }
    // The throw comes before the write, so a failed read leaves the caller's rectangle as it was.
    // Otherwise each source reports the same 10 by 10 box: left 0, top 10, right 10, bottom 0.
    int GetExtent(DRect* extent) override {
        if (throwOnExtent) throw std::bad_alloc();
        *extent = DRect(0, 10, 10, 0);
        return 1;
    }
    int SearchRect(const DRect&, IRecset**) override { return 0; }
    int SearchRegion(const SearchArgs&, IRecset**) override { return 0; }
    int GetAllRecords(IRecset**) override { return 0; }
    void Close() override {}
    int GetFieldCount() override { return 0; }
    int GetFieldName(int, IString*) override { return 0; }
    int GetFieldWidth(int) override { return 0; }
    int GetFieldDecimals(int) override { return 0; }
    int GetFieldType(int) override { return 0; }

private:
    int kind_;
};

// The host-side object: answers the private identifier with its source.
class FakeSourceObject final : public CDispatchObject<FakeSourceObject, IPoint> {
public:
    static constexpr const CLSID& kClassId = CLSID_Point;
    explicit FakeSourceObject(FakeSource* source) : source_(source) {}
    // An identifier other than the private one is refused with the out pointer untouched. On a
    // match a reference is added for the caller, who must release it, and the cast to IGeoDS fixes
    // which base address the void pointer carries.
    bool QueryPrivateInterface(REFIID riid, void** object) {
        if (riid != IID_LayerDataSource) return false;
        source_->AddRef();
        *object = static_cast<IGeoDS*>(source_.get());
        return true;
    }
    HRESULT get_X(double*) override { return E_NOTIMPL; }
    HRESULT put_X(double) override { return E_NOTIMPL; }
    HRESULT get_Y(double*) override { return E_NOTIMPL; }
    HRESULT put_Y(double) override { return E_NOTIMPL; }
    HRESULT DistanceTo(IDispatch*, double*) override { return E_NOTIMPL; }

private:
    ComPtr<FakeSource> source_;
};

struct SourceObject {
    // Members are initialised in declaration order, so source must stay declared before object,
    // whose initialiser reads it. Keeping the source here lets a test reach throwOnExtent later.
    explicit SourceObject(int kind)
        : source(new FakeSource(kind)), object(ComPtr<IPoint>::Adopt(NewObject<FakeSourceObject>(source.get()))) {}
    // The variant borrows the object without adding a reference, so it must not outlive this
    // SourceObject or be passed to VariantClear, which would release a reference nobody took.
    VARIANT AsVariant() const {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        v.pdispVal = object.get();
        return v;
    }
    ComPtr<FakeSource> source;
    ComPtr<IPoint> object;
};

std::u16string NameAt(ICMap* map, int32_t index) {
    ComPtr<ICLayer> layer;
    map->get_Layer(I4(index), layer.put());
    BSTR name = nullptr;
    layer->get_Name(&name);
    std::u16string text(name, SysStringLen(name));
    SysFreeString(name);
    return text;
}

// The later add lands on top: Points goes in first and ends at index 1, Items goes in second and
// sits at index 0.
TEST(SourceObjectLayers, ShareIdOneYetRemoveByIdRemovesTheLayerGiven) {
    ComPtr<ICMap> map = NewMap();
    SourceObject points(SourceKind::Points), items(SourceKind::Items);
    VARIANT_BOOL added = VARIANT_FALSE;
    ASSERT_EQ(map->AddLayer(points.AsVariant(), &added), S_OK);
    ASSERT_EQ(added, VARIANT_TRUE);
    ASSERT_EQ(map->AddLayer(items.AsVariant(), &added), S_OK);
    ASSERT_EQ(added, VARIANT_TRUE);
    EXPECT_EQ(NameAt(map.get(), 0), u"DynamicLayer");
    EXPECT_EQ(NameAt(map.get(), 1), u"DynamicPoints");

    ComPtr<ICLayer> lower;
    map->get_Layer(I4(1), lower.put());
    BSTR field = nullptr;
    lower->get_LabelField(&field);
    EXPECT_EQ(std::u16string(field, SysStringLen(field)), u"LABEL");
    SysFreeString(field);
    for (int32_t index : {0, 1}) {
        ComPtr<ICLayer> layer;
        map->get_Layer(I4(index), layer.put());
        int id = 0;
        layer.query<ILayer>(IID_ILayer)->GetID(&id);
        EXPECT_EQ(id, 1);
    }

    // The lower layer goes, though the upper one has the same ID.
    EXPECT_EQ(map->RemoveLayerByID(lower.get()), S_OK);
    // A removal that went by the number 1 and took the first match from the top would leave
    // DynamicPoints here instead.
    int32_t count = 0;
    map->get_LayerCount(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(NameAt(map.get(), 0), u"DynamicLayer");
}

TEST(SourceObjectLayers, AddThatFailsInTheZoomLeavesTheListAsItWas) {
    ComPtr<ICMap> map = NewMap();
    SourceObject good(SourceKind::Points), failing(SourceKind::Points);
    VARIANT_BOOL added = VARIANT_FALSE;
    ASSERT_EQ(map->AddLayer(good.AsVariant(), &added), S_OK);
    ASSERT_EQ(added, VARIANT_TRUE);
    const DRect view = Extent(map.get());

    failing.source->throwOnExtent = true;
    // Preset to true because the call still returns S_OK when the add fails; a false flag must
    // therefore have been written by AddLayer itself.
    added = VARIANT_TRUE;
    ASSERT_EQ(map->AddLayer(failing.AsVariant(), &added), S_OK);
    EXPECT_EQ(added, VARIANT_FALSE);
    int32_t count = 0;
    map->get_LayerCount(&count);
    EXPECT_EQ(count, 1);
    // Turned off before the extent is read again, so the comparison cannot run into the throw.
    // Both sources report the same box, so it is the count above that shows the failed layer is
    // gone.
    failing.source->throwOnExtent = false;
    EXPECT_EQ(Extent(map.get()), view);
}

}  // namespace
}  // namespace korvel::test
