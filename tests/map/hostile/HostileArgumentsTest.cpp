// Every member of every class the factory makes, called through IDispatch
// as a script host would, with arguments a hostile or careless host passes:
// NaN, infinities, 1e308, INT_MAX, empty and 1 MB strings, expressions that
// build gigabytes, empty VARIANTs, objects of the wrong class and the object
// itself. Then the Maps render. Nothing may crash, hang, report to the
// sanitizers or leak.
//
// The calls come from a seeded generator. CTest runs a few seeds; the
// script run-hostile-arguments.sh beside this file runs many more by hand
// (KORVEL_HOSTILE_FIRST_SEED and KORVEL_HOSTILE_SEEDS choose them).
#include "../object/MapTestSupport.h"
#include "HostileFixtures.h"
#include "KorvelDispatch.h"
#include "map/ClassTable.h"
#include "support/TempFolder.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const DispatchTable* TableFor(const IID& iid) {
    static const DispatchTable* const kTables[] = {
        &DispatchTableOf<IPoint>(),          &DispatchTableOf<IRectangle>(),
        &DispatchTableOf<IPoints>(),         &DispatchTableOf<ICShape>(),
        &DispatchTableOf<ICoordSystem>(),    &DispatchTableOf<IStatistics>(),
        &DispatchTableOf<IRecordset>(),      &DispatchTableOf<IDynamicPoints>(),
        &DispatchTableOf<IMyDataSource>(),   &DispatchTableOf<ITools>(),
        &DispatchTableOf<ISymbol>(),         &DispatchTableOf<ICFont>(),
        &DispatchTableOf<ICallout>(),        &DispatchTableOf<ICallouts>(),
        &DispatchTableOf<IFeatureRenderer>(), &DispatchTableOf<IFeature>(),
        &DispatchTableOf<ICChartRenderer>(), &DispatchTableOf<ILegend>(),
        &DispatchTableOf<IDynamicLayer>(),   &DispatchTableOf<IWmsLayer>(),
        &DispatchTableOf<ICTileLayer>(),     &DispatchTableOf<INetworkBuilder>(),
        &DispatchTableOf<IRoute>(),          &DispatchTableOf<INetwork>(),
        &DispatchTableOf<ICTurnRestrictions>(), &DispatchTableOf<ICMap>(),
        &DispatchTableOf<ICLayer>(),
    };
    for (const DispatchTable* t : kTables)
        if (*t->iid == iid) return t;
    return nullptr;
}

const ClassDesc* ClassOf(const CLSID& clsid) {
    for (size_t i = 0; i < kKorvelClassCount; ++i)
        if (*kKorvelClasses[i].clsid == clsid) return &kKorvelClasses[i];
    return nullptr;
}

// splitmix64: the same calls for the same seed on every machine.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }

private:
    uint64_t state_;
};

VARIANT Owned(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

VARIANT Text(const std::u16string& text) {
    VARIANT v = Owned(VT_BSTR);
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}

VARIANT Object(IDispatch* object) {
    VARIANT v = Owned(VT_DISPATCH);
    v.pdispVal = object;
    if (object) object->AddRef();
    return v;
}

// The argument objects: plain values of every kind a member may want, and
// a Shape whose coordinates GEOS cannot take. They hold no reference to
// the objects under test, so no cycle through several objects can form.
struct ArgumentObjects {
    std::vector<ComPtr<IDispatch>> objects;

    ArgumentObjects() {
        for (const CLSID* clsid : {&CLSID_Point, &CLSID_MyRectangle, &CLSID_points, &CLSID_Shape, &CLSID_Symbol,
                                   &CLSID_Font, &CLSID_CoordSystem})
            objects.push_back(Create<IDispatch>(*clsid, IID_IDispatch));
        ComPtr<ICShape> ellipse = Create<ICShape>(CLSID_Shape, IID_ICShape);
        ellipse->MakeEllipse(0, 0, -1e308, 1);
        objects.push_back(ComPtr<IDispatch>(static_cast<IDispatch*>(ellipse.get())));
        ComPtr<ICShape> circle = Create<ICShape>(CLSID_Shape, IID_ICShape);
        circle->MakeCircle(2, 1, 1.5);
        objects.push_back(ComPtr<IDispatch>(static_cast<IDispatch*>(circle.get())));
    }
};

// A Map may be made as large as a bitmap can be (2 GB), and drawing and
// encoding such a picture takes as long as its size asks for, which is no
// fault. Sizes up to INT_MAX are still tried; a Map that would make a
// picture of more than 4 megapixels is narrowed to one row.
void KeepPictureSmall(IDispatch* object) {
    ComPtr<ICMap> map;
    if (FAILED(object->QueryInterface(IID_ICMap, reinterpret_cast<void**>(map.put()))) || !map) return;
    int32_t width = 0, height = 0;
    map->get_Width(&width);
    map->get_Height(&height);
    if (int64_t{width} * height > (int64_t{1} << 22)) map->put_Height(1);
}

class HostileCaller {
public:
    HostileCaller(Rng& rng, const ArgumentObjects& arguments, const std::u16string& shapefile)
        : rng_(rng), arguments_(arguments) {
        const std::u16string mb(1 << 20, u'a');
        std::u16string mixed;
        const char16_t pieces[] = {u'"', u'\'', u'*', u'%', u'[', u']', 0xD800, u'\n', u'\\', u'/', 0x00FF, u' '};
        while (mixed.size() < (1u << 20)) mixed += pieces[mixed.size() * 7 % std::size(pieces)];
        texts_ = {u"",
                  mb,
                  mixed,
                  u"Space(1e9)",
                  u"String(2147483647, \"a\")",
                  u"Len(Replace(Space(3000000), \" \", Space(100))) > 0",
                  u"PCase(Space(100000)) = \"\"",
                  u"Len(String(100000, \"x\") & String(100000, \"y\")) > 1",
                  u"0 : 1",
                  u"NAME >",
                  u"ID > 0",
                  u"NAME",
                  u"FEATUREID",
                  u"POLYGON ((nan nan, 1 1, 2 0, nan nan))",
                  u"POLYGON ((0 0, 0 1, 1 1, 1 0))",
                  u"LINESTRING (inf 0, 1e308 -1e308)",
                  u"MULTIPOINT ((1 2), (-inf nan))",
                  u"no/such/folder/file.shp",
                  shapefile,
                  std::u16string(1, char16_t{0xDC00})};
    }

    // Calls every member of `object` (in a shuffled order) `rounds` times.
    void CallEveryMember(IDispatch* object, const char16_t* className, int rounds) {
        ComPtr<IUnknown> identity;
        const DispatchTable* table = nullptr;
        for (size_t i = 0; i < kKorvelClassCount && !table; ++i) {
            ComPtr<IUnknown> typed;
            if (SUCCEEDED(object->QueryInterface(*kKorvelClasses[i].iid, reinterpret_cast<void**>(typed.put()))))
                table = TableFor(*kKorvelClasses[i].iid);
        }
        ASSERT_NE(table, nullptr) << ToUtf8(className);
        std::vector<size_t> order(table->memberCount);
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        for (int round = 0; round < rounds; ++round) {
            for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng_.Below(i)]);
            for (size_t index : order) Call(object, table->members[index], className);
        }
    }

    size_t Calls() const { return calls_; }
    Clock::duration Slowest() const { return slowest_; }
    const std::string& SlowestName() const { return slowestName_; }

private:
    VARIANT Number(VARTYPE vt) {
        static constexpr double kDoubles[] = {std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(),
                                              1e308,
                                              -1e308,
                                              4.9e-324,
                                              2147483647.0,
                                              0.0,
                                              -1.0,
                                              0.5,
                                              1e6};
        static constexpr int32_t kIntegers[] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                                                0, -1, 1, 2, 3, 100, 999999};
        if (vt == VT_R8 || vt == VT_R4 || vt == VT_DATE) {
            VARIANT v = Owned(VT_R8);
            v.dblVal = kDoubles[rng_.Below(std::size(kDoubles))];
            return v;
        }
        VARIANT v = Owned(VT_I4);
        v.lVal = kIntegers[rng_.Below(std::size(kIntegers))];
        return v;
    }

    VARIANT AnObject(IDispatch* self) {
        const size_t pick = rng_.Below(arguments_.objects.size() + 2);
        if (pick == arguments_.objects.size()) return Object(self);
        if (pick > arguments_.objects.size()) return Object(nullptr);
        return Object(arguments_.objects[pick].get());
    }

    VARIANT ArrayHolding(IDispatch* self) {
        SAFEARRAYBOUND bound{2, 0};
        VARIANT v = Owned(VT_ARRAY | VT_VARIANT);
        v.parray = SafeArrayCreate(VT_VARIANT, 1, &bound);
        LONG at = 0;
        VARIANT element = Object(self);
        SafeArrayPutElement(v.parray, &at, &element);
        VariantClear(&element);
        return v;
    }

    VARIANT Anything(IDispatch* self) {
        switch (rng_.Below(9)) {
            case 0: return Number(VT_R8);
            case 1: return Number(VT_I4);
            case 2: return Text(texts_[rng_.Below(texts_.size())]);
            case 3: return AnObject(self);
            case 4: return Owned(VT_EMPTY);
            case 5: return Owned(VT_NULL);
            case 6: {
                VARIANT v = Owned(VT_ERROR);
                v.scode = DISP_E_PARAMNOTFOUND;
                return v;
            }
            case 7: return ArrayHolding(self);
            default: {
                VARIANT v = Owned(VT_BSTR);  // a null BSTR
                return v;
            }
        }
    }

    // Mostly a value of the parameter's own type, so that the member runs
    // rather than the conversion failing; sometimes anything at all.
    VARIANT Argument(const ParamDesc& p, IDispatch* self) {
        if (rng_.Below(8) == 0 || p.vt == VT_VARIANT) return Anything(self);
        switch (p.vt) {
            case VT_BSTR: return Text(texts_[rng_.Below(texts_.size())]);
            case VT_DISPATCH:
            case VT_UNKNOWN: return AnObject(self);
            case VT_R8:
            case VT_R4:
            case VT_DATE: return Number(VT_R8);
            default: return p.iid ? AnObject(self) : Number(VT_I4);
        }
    }

    void Call(IDispatch* object, const MemberDesc& member, const char16_t* className) {
        std::vector<VARIANT> values;   // in declaration order
        std::vector<int> declared;     // the parameter each value is for
        std::vector<VARIANT> outputs;  // what out-parameters point at
        outputs.reserve(member.paramCount);
        const bool isPut = member.kind == DISPATCH_PROPERTYPUT || member.kind == DISPATCH_PROPERTYPUTREF;
        for (int i = 0; i < member.paramCount; ++i) {
            const ParamDesc& p = member.params[i];
            if (p.dir == ParamDir::RetVal) continue;
            declared.push_back(i);
            if (p.dir == ParamDir::In) {
                // AddRelateDT takes the host's table reader as a raw pointer:
                // any number but 0 is the host's own memory fault, not ours.
                if (p.vt == VT_I8 && std::u16string_view(member.name) == u"AddRelateDT") {
                    values.push_back(Owned(VT_I4));
                    values.back().lVal = 0;
                    continue;
                }
                values.push_back(Argument(p, object));
                continue;
            }
            outputs.push_back(Owned(VT_EMPTY));
            VARIANT ref = Owned(VT_BYREF | VT_VARIANT);
            ref.pvarVal = &outputs.back();
            values.push_back(ref);
        }
        // Trailing optional arguments are left out now and then.
        while (!isPut && !values.empty() && member.params[declared[values.size() - 1]].optional &&
               rng_.Below(3) == 0) {
            if (values.back().vt != (VT_BYREF | VT_VARIANT)) VariantClear(&values.back());
            values.pop_back();
        }
        std::vector<VARIANT> reversed(values.rbegin(), values.rend());
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), isPut ? &put : nullptr, static_cast<UINT>(reversed.size()),
                          isPut ? 1u : 0u};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO info{};
        UINT argErr = 0;
        const auto start = Clock::now();
        object->Invoke(member.id, IID_NULL, LOCALE_USER_DEFAULT, member.kind, &params, &result, &info, &argErr);
        const auto took = Clock::now() - start;
        ++calls_;
        std::string name = ToUtf8(className) + "." + ToUtf8(member.name);
        if (took > slowest_) {
            slowest_ = took;
            slowestName_ = name;
        }
        // GetICoordSys hands the host a counted internal interface as a
        // number; the host releases it.
        if (std::u16string_view(member.name) == u"GetICoordSys" && result.vt == VT_I8 && result.llVal)
            reinterpret_cast<IUnknown*>(static_cast<intptr_t>(result.llVal))->Release();
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        VariantClear(&result);
        for (VARIANT& v : values)
            if (v.vt != (VT_BYREF | VT_VARIANT)) VariantClear(&v);
        for (VARIANT& v : outputs) VariantClear(&v);
        KeepPictureSmall(object);
    }

    Rng& rng_;
    const ArgumentObjects& arguments_;
    std::vector<std::u16string> texts_;
    size_t calls_ = 0;
    Clock::duration slowest_{};
    std::string slowestName_;
};

uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// Changes into a folder for the test's life: members that write files
// (SaveImage, Export) with a relative name write them there.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }

private:
    fs::path previous_;
};

void RenderQuietly(ICMap* map) {
    VARIANT image;
    VariantInit(&image);
    map->get_Image(&image);
    VariantClear(&image);
    HostBitmap bitmap(64, 48);
    map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE);
}

TEST(HostileArguments, EveryMemberOfEveryClassThenARender) {
    testsupport::TempFolder temp;
    WorkingFolder inside(temp.Path());
    const uint64_t first = EnvNumber("KORVEL_HOSTILE_FIRST_SEED", 1);
    const uint64_t seeds = EnvNumber("KORVEL_HOSTILE_SEEDS", 3);
    for (uint64_t seed = first; seed < first + seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A set of its own for each seed: members may write over the
        // files they are given (SaveImage to the shapefile's name).
        const fs::path shp = temp.Path() / ("squares" + std::to_string(seed) + ".shp");
        WritePolygonShapefile(shp, {Square(0, 0, 1), Square(2, 2, 1), Square(4, 0, 1)}, {"alpha", "beta", "gamma"});
        const std::u16string shapefile = FromUtf8(shp.string());
        Rng rng(seed);
        const ArgumentObjects arguments;
        HostileCaller caller(rng, arguments, shapefile);

        // A Map with a layer of the fixture, as a host sets one up, and the
        // objects it hands out.
        ComPtr<ICMap> map = NewMap();
        map->put_Width(200);
        map->put_Height(100);
        {
            BStr path = BStrOf(shapefile);
            VARIANT source = Owned(VT_BSTR);
            source.bstrVal = path.get();
            VARIANT_BOOL added = VARIANT_FALSE;
            ASSERT_EQ(map->AddLayer(source, &added), S_OK);
            ASSERT_EQ(added, VARIANT_TRUE);
        }
        ComPtr<ICLayer> layer;
        ASSERT_EQ(map->get_Layer(I4(0), layer.put()), S_OK);
        ComPtr<ISymbol> symbol;
        layer->get_Symbol(symbol.put());
        ComPtr<ICFont> labelFont;
        layer->get_LabelFont(labelFont.put());
        ComPtr<IFeatureRenderer> renderer;
        layer->get_Renderer(renderer.put());
        ComPtr<IRecordset> records;
        layer->get_Recordset(records.put());

        std::vector<std::pair<ComPtr<IDispatch>, std::u16string>> targets = {
            {ComPtr<IDispatch>(static_cast<IDispatch*>(layer.get())), u"Layer of a Map"},
            {ComPtr<IDispatch>(static_cast<IDispatch*>(symbol.get())), u"Symbol of a Layer"},
            {ComPtr<IDispatch>(static_cast<IDispatch*>(labelFont.get())), u"LabelFont of a Layer"},
            {ComPtr<IDispatch>(static_cast<IDispatch*>(renderer.get())), u"Renderer of a Layer"},
            {ComPtr<IDispatch>(static_cast<IDispatch*>(records.get())), u"Recordset of a Layer"},
            {ComPtr<IDispatch>(static_cast<IDispatch*>(map.get())), u"Map with a layer"},
        };
        std::vector<ComPtr<ICMap>> maps = {map};
        for (const ClassFactoryEntry& entry : ClassFactoryTable()) {
            const ClassDesc* desc = ClassOf(*entry.clsid);
            ASSERT_NE(desc, nullptr);
            ComPtr<IDispatch> object = Create<IDispatch>(*entry.clsid, IID_IDispatch);
            ASSERT_TRUE(object);
            if (ComPtr<ICMap> other = object.query<ICMap>(IID_ICMap)) maps.push_back(other);
            targets.emplace_back(object, desc->name);
        }
        for (auto& [object, name] : targets) {
            if (!object) continue;
            caller.CallEveryMember(object.get(), name.c_str(), 2);
        }
        for (const ComPtr<ICMap>& m : maps) RenderQuietly(m.get());

        std::printf("seed %llu: %zu calls, slowest %s (%lld ms)\n", static_cast<unsigned long long>(seed),
                    caller.Calls(), caller.SlowestName().c_str(),
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(caller.Slowest()).count()));
    }
}

// The table of the object's own interface.
const DispatchTable* TableOf(IDispatch* object) {
    for (size_t i = 0; i < kKorvelClassCount; ++i) {
        ComPtr<IUnknown> typed;
        if (SUCCEEDED(object->QueryInterface(*kKorvelClasses[i].iid, reinterpret_cast<void**>(typed.put()))))
            return TableFor(*kKorvelClasses[i].iid);
    }
    return nullptr;
}

bool IsIntegerType(VARTYPE vt) {
    return vt == VT_I1 || vt == VT_I2 || vt == VT_I4 || vt == VT_INT || vt == VT_UI1 || vt == VT_UI2 ||
           vt == VT_UI4 || vt == VT_UINT;
}

HRESULT InvokeProperty(IDispatch* object, DISPID id, WORD kind, VARIANT* value, VARIANT* result) {
    DISPID put = DISPID_PROPERTYPUT;
    const bool isPut = kind == DISPATCH_PROPERTYPUT;
    DISPPARAMS params{isPut ? value : nullptr, isPut ? &put : nullptr, isPut ? 1u : 0u, isPut ? 1u : 0u};
    EXCEPINFO info{};
    UINT argErr = 0;
    const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, &info, &argErr);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return hr;
}

// Every integer property of every object a Map or a Legend draws with is
// set, one at a time, to each value at and next to the ends of int32, and
// the Map and the Legend draw; then the property gets its value back. Sums
// made with such values overflowed (undefined behaviour, which the
// sanitizers stop at) in the legend's icons, the callouts' indents and the
// bitmap of a legend as large as a size can be.
TEST(HostileArguments, ExtremeIntegersInEveryPropertyThenADraw) {
    testsupport::TempFolder temp;
    WorkingFolder inside(temp.Path());
    const fs::path points = temp.Path() / "points.shp";
    WriteShapefile(points, SHPT_POINT, {Square(0, 0, 1), Square(2, 2, 1), Square(4, 0, 1)});
    const fs::path squares = temp.Path() / "squares.shp";
    WritePolygonShapefile(squares, {Square(0, 0, 1), Square(2, 2, 1), Square(4, 0, 1)}, {"alpha", "beta", "gamma"});

    ComPtr<ICMap> map = NewMap();
    map->put_Width(200);
    map->put_Height(100);
    ASSERT_TRUE(AddLayerByPath(map.get(), FromUtf8(squares.string())));
    ASSERT_TRUE(AddLayerByPath(map.get(), FromUtf8(points.string())));
    ComPtr<ICLayer> layer;
    ASSERT_EQ(map->get_Layer(I4(0), layer.put()), S_OK);
    BStr field(std::u16string_view(u"NAME"));
    layer->put_LabelField(field.get());
    layer->put_ShowLabels(VARIANT_TRUE);
    ComPtr<ISymbol> symbol;
    layer->get_Symbol(symbol.put());
    ComPtr<ICFont> labelFont;
    layer->get_LabelFont(labelFont.put());
    ComPtr<ICallouts> callouts;
    ASSERT_EQ(map->get_Callouts(callouts.put()), S_OK);
    ComPtr<ICallout> callout;
    ASSERT_EQ(callouts->Add(callout.put()), S_OK);
    ASSERT_TRUE(callout);
    callout->put_X(2.5);
    callout->put_Y(2.5);
    BStr text(std::u16string_view(u"callout"));
    callout->put_Text(text.get());
    // The callout is drawn, so its indents are used.
    RenderQuietly(map.get());
    ComPtr<IRectangle> shown;
    ASSERT_EQ(map->get_Extent(shown.put()), S_OK);
    const DRect viewed = ReadRect(shown.get());
    const ComPtr<IRectangle> view = NewRectangle(viewed.xmin, viewed.ymax, viewed.xmax, viewed.ymin);
    BSTR coords = nullptr;
    callout->get_Coords(&coords);
    EXPECT_GT(SysStringLen(coords), 0u);
    SysFreeString(coords);

    ComPtr<ILegend> legend = Create<ILegend>(CLSID_Legend, IID_ILegend);
    std::vector<ComPtr<IDispatch>> legendParts;
    for (int32_t type = 0; type < 3; ++type) {
        int32_t index = -1;
        legend->AddItem(&index);
        legend->put_ItemType(index, static_cast<eLayerType>(type));
        legend->put_ItemText(index, text.get());
        ComPtr<ISymbol> itemSymbol;
        legend->get_ItemSymbol(index, itemSymbol.put());
        legendParts.push_back(ComPtr<IDispatch>(static_cast<IDispatch*>(itemSymbol.get())));
    }
    legend->put_Width(200);
    legend->put_Height(100);
    legend->put_ImageFormat(mcBMP);  // the drawing is what is tried, not an encoder
    ComPtr<ISymbol> background;
    legend->get_Background(background.put());
    ComPtr<ICFont> legendFont;
    legend->get_Font(legendFont.put());

    // What a property of the Map's side or of the Legend's side changes.
    const auto drawMap = [&] {
        HostBitmap bitmap(64, 48);
        map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE);
    };
    const auto drawLegend = [&] {
        VARIANT image;
        VariantInit(&image);
        legend->get_Image(&image);
        VariantClear(&image);
    };
    struct Target {
        IDispatch* object;
        const char* name;
        bool legendSide;
    };
    const Target targets[] = {
        {map.get(), "Map", false},
        {layer.get(), "Layer", false},
        {symbol.get(), "Symbol of a Layer", false},
        {labelFont.get(), "LabelFont of a Layer", false},
        {callout.get(), "Callout", false},
        {legend.get(), "Legend", true},
        {background.get(), "Background of a Legend", true},
        {legendFont.get(), "Font of a Legend", true},
        {legendParts[0].get(), "point item Symbol of a Legend", true},
        {legendParts[1].get(), "line item Symbol of a Legend", true},
        {legendParts[2].get(), "polygon item Symbol of a Legend", true},
    };
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const int32_t values[] = {kMax, kMax - 1, kMin, kMin + 1};
    int properties = 0;
    for (const auto& [object, name, legendSide] : targets) {
        const DispatchTable* table = TableOf(object);
        ASSERT_NE(table, nullptr) << name;
        for (size_t m = 0; m < table->memberCount; ++m) {
            const MemberDesc& member = table->members[m];
            if (member.kind != DISPATCH_PROPERTYPUT || member.paramCount != 1 || member.params[0].iid ||
                !IsIntegerType(member.params[0].vt))
                continue;
            ++properties;
            VARIANT old;
            VariantInit(&old);
            const bool readable = SUCCEEDED(InvokeProperty(object, member.id, DISPATCH_PROPERTYGET, nullptr, &old));
            for (int32_t value : values) {
                SCOPED_TRACE(std::string(name) + "." + ToUtf8(member.name) + " = " + std::to_string(value));
                VARIANT v = I4(value);
                InvokeProperty(object, member.id, DISPATCH_PROPERTYPUT, &v, nullptr);
                KeepPictureSmall(map.get());
                legendSide ? drawLegend() : drawMap();
            }
            if (readable) InvokeProperty(object, member.id, DISPATCH_PROPERTYPUT, &old, nullptr);
            VariantClear(&old);
            // A Map narrowed to one row gets its size back, and its view,
            // which a size or unit of the extremes moved.
            map->put_Width(200);
            map->put_Height(100);
            map->putref_Extent(view.get());
        }
    }
    EXPECT_GT(properties, 40);
    // The sizes of a Legend all at the largest together.
    for (int32_t value : {kMax, kMax - 1}) {
        SCOPED_TRACE("every size of the Legend " + std::to_string(value));
        legend->put_Width(value);
        legend->put_Height(value);
        legend->put_IconWidth(value);
        legend->put_IconHeight(value);
        drawLegend();
    }
}

}  // namespace
}  // namespace korvel::test
