// A host program: loads libkorvel.so.1 at run time, reaches the factory
// through dlsym, reports what the library offers and writes pictures of
// Maps into the output folder: an empty Map, and maps of the shapefiles in
// the test data (KORVEL_TEST_DATA).
//
//   korvel-demo PATH/TO/libkorvel.so.1 OUTPUT-FOLDER
#include <korvel/hostdc.h>
#include <korvel/korvel.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Pointers to the library's entry points, one field each. decltype takes each type from the
// headers' declarations without calling the function, so a field follows its header if a signature
// changes. The fields stay null until Bind fills them, and the helpers below call through them
// without checking, so main binds all of them before it passes the struct on.
struct Library {
    decltype(&CreateUtil) createUtil = nullptr;
    decltype(&InitUtil) initUtil = nullptr;
    decltype(&LatLongToDouble) latLongToDouble = nullptr;
    decltype(&SysAllocStringLen) sysAllocStringLen = nullptr;
    decltype(&SysStringLen) sysStringLen = nullptr;
    decltype(&SysFreeString) sysFreeString = nullptr;
    decltype(&VariantInit) variantInit = nullptr;
    decltype(&VariantClear) variantClear = nullptr;
    decltype(&SafeArrayGetUBound) safeArrayGetUBound = nullptr;
    decltype(&SafeArrayAccessData) safeArrayAccessData = nullptr;
    decltype(&SafeArrayUnaccessData) safeArrayUnaccessData = nullptr;
    decltype(&CreateCompatibleDC) createCompatibleDC = nullptr;
    decltype(&CreateDIBSection) createDIBSection = nullptr;
    decltype(&SelectObject) selectObject = nullptr;
    decltype(&DeleteObject) deleteObject = nullptr;
    decltype(&DeleteDC) deleteDC = nullptr;
    decltype(&GdiFlush) gdiFlush = nullptr;
};

// F is deduced from the field passed as target, so the untyped dlsym result is cast to that
// field's own type. The compiler can't compare the name string with the field: the two must be
// kept in step by hand at each call. A missing symbol leaves the field null, is reported on stderr
// and returns false.
template <class F>
bool Bind(void* handle, const char* name, F& target) {
    target = reinterpret_cast<F>(dlsym(handle, name));
    if (!target) std::fprintf(stderr, "korvel-demo: %s is not exported\n", name);
    return target != nullptr;
}

// A printable name with a reference to its class id. The id is not copied, and main passes its
// address straight to CreateUtil.
struct NamedClass {
    const char* name;
    const CLSID& clsid;
};

// The order here is the order of the printed report, and the total in the report is computed from
// the array's size, so a new class needs just a new entry.
const NamedClass kClasses[] = {
    {"Map", CLSID_Map}, {"MyRectangle", CLSID_MyRectangle}, {"Symbol", CLSID_Symbol},
    {"CoordSystem", CLSID_CoordSystem}, {"DynamicLayer", CLSID_DynamicLayer},
    {"DynamicPoints", CLSID_DynamicPoints}, {"Font", CLSID_Font}, {"Legend", CLSID_Legend},
    {"Network", CLSID_Network}, {"points", CLSID_points}, {"Point", CLSID_Point}, {"Shape", CLSID_Shape},
    {"Tools", CLSID_Tools}, {"Callout", CLSID_Callout}, {"Callouts", CLSID_Callouts},
    {"Statistics", CLSID_Statistics}, {"Feature", CLSID_Feature}, {"FeatureRenderer", CLSID_FeatureRenderer},
    {"Layer", CLSID_Layer}, {"NetworkBuilder", CLSID_NetworkBuilder}, {"Recordset", CLSID_Recordset},
    {"Route", CLSID_Route}, {"CChartRenderer", CLSID_CChartRenderer}, {"WmsLayer", CLSID_WmsLayer},
    {"CTileLayer", CLSID_CTileLayer}, {"CTurnRestrictions", CLSID_CTurnRestrictions},
    {"dataSource", CLSID_dataSource},
};

// Text for the library: UTF-8 widened to UTF-16 (the demo's names are
// ASCII paths or UTF-8).
std::u16string Widen(const std::string& text) {
    // Each turn of the loop decodes one code point and writes one or two UTF-16 units. The index
    // moves by the whole sequence, which is why the for statement has no step of its own.
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = c;
        // The lead byte tells how many continuation bytes follow: 0xF0 and up three, 0xE0 and up
        // two, 0xC0 and up one, otherwise none.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Drops the length bits of the lead byte. The degree sign is C2 B0: extra is 1, the mask
        // is 0x1F, and C2 leaves 2; the next line then makes (2 << 6) | 0x30 = 0xB0.
        if (extra) cp = c & (0x3F >> extra);
        // The bound on i + k stops a sequence that is cut off at the end of the text from reading
        // past it; the code point is then built from the bytes that are there.
        for (int k = 1; k <= extra && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
        i += 1 + extra;
        // Code points beyond 16 bits become a surrogate pair. U+1F600 less 0x10000 is 0xF600; its
        // upper bits give D83D and its lower ten bits DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// For console messages, not for round trips: every UTF-16 unit outside ASCII becomes a question
// mark, so a surrogate pair prints as two. The length is passed in because the text is not
// searched for a terminator.
std::string Narrow(const char16_t* text, unsigned length) {
    std::string out;
    for (unsigned i = 0; i < length; ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

// Owns one BSTR for the length of a scope: allocated by the library in the constructor and freed
// by the same library in the destructor. The Library it refers to must outlive it.
class Text {
public:
    Text(const Library& lib, const std::string& text) : lib_(lib) {
        const std::u16string wide = Widen(text);
        // The length is passed explicitly, so the string's size does not depend on finding a zero
        // unit.
        bstr_ = lib.sysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    ~Text() { lib_.sysFreeString(bstr_); }
    // A copy would hold the same BSTR and free it a second time, so copying is ruled out.
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    // Lends the string. The caller must not free it, nor keep it beyond the life of this object.
    BSTR get() const { return bstr_; }

private:
    const Library& lib_;
    BSTR bstr_;
};

// The first pictures of a Map without layers: its back colour in each
// format, as a file, from memory, under a temporary name and copied into
// the host's own pixels.
bool WriteMapImages(const Library& lib, const std::string& folder) {
    IUnknown* object = nullptr;
    // Both results are checked: a nonzero return with a null object is the case main reports as
    // out of memory.
    if (!lib.createUtil(&CLSID_Map, &object) || !object) return false;
    ICMap* map = nullptr;
    const HRESULT hr = object->QueryInterface(IID_ICMap, reinterpret_cast<void**>(&map));
    // QueryInterface took its own reference for map, so the first one is dropped here whether or
    // not the query succeeded.
    object->Release();
    if (FAILED(hr)) return false;

    bool ok = true;
    // COLORREF keeps red in the lowest byte, so this value is red 240, green 230, blue 200. The
    // DrawMapHdc check further down prints a pixel that can be compared with these numbers.
    map->put_BackColor(0x00C8E6F0);  // COLORREF: a pale sand
    map->put_Width(320);
    map->put_Height(200);

    const struct {
        eImageFormat format;
        const char* name;
    } files[] = {{mcBMP, "map.bmp"}, {mcJPEG, "map.jpg"}, {mcPNG, "map.png"}, {mcGIF, "map.gif"}};
    std::printf("Map images in %s:\n", folder.c_str());
    for (const auto& file : files) {
        // The format is set before each save from the same row as the file name, which keeps the
        // extension and the encoding in agreement.
        map->put_ImageFormat(file.format);
        VARIANT_BOOL saved = VARIANT_FALSE;
        Text path(lib, folder + "/" + file.name);
        map->SaveImage(path.get(), &saved);
        std::printf("  %-18s %s\n", file.name, saved ? "written" : "NOT written");
        // One failed format makes the result false but does not stop the loop, so the report
        // covers all four.
        ok = ok && saved;
    }

    // Image hands the encoded bytes back in memory.
    map->put_ImageFormat(mcPNG);
    VARIANT image;
    lib.variantInit(&image);
    // The data is read as bytes, so the variant must hold exactly an array of unsigned bytes; any
    // other type takes the failure branch.
    if (SUCCEEDED(map->get_Image(&image)) && image.vt == (VT_ARRAY | VT_UI1)) {
        // The upper bound is inclusive, so with a lower bound of 0 the byte count is upper + 1.
        // Starting at -1 makes that count 0 if the bound is not filled in.
        LONG upper = -1;
        void* data = nullptr;
        lib.safeArrayGetUBound(image.parray, 1, &upper);
        const std::string path = folder + "/map-from-memory.png";
        // Access locks the array and gives a plain pointer to its bytes. The pointer is good until
        // the matching SafeArrayUnaccessData, which is called even when the output file could not
        // be opened.
        if (SUCCEEDED(lib.safeArrayAccessData(image.parray, &data))) {
            if (FILE* out = std::fopen(path.c_str(), "wb")) {
                std::fwrite(data, 1, static_cast<size_t>(upper + 1), out);
                std::fclose(out);
            } else {
                ok = false;
            }
            lib.safeArrayUnaccessData(image.parray);
        }
        std::printf("  %-18s %ld bytes from Image\n", "map-from-memory.png", static_cast<long>(upper + 1));
    } else {
        std::printf("  Image failed\n");
        ok = false;
    }
    // Releases the array held by the variant. It has to come after the bytes are written, and it
    // runs on the failure branch too, which is why the variant was initialised first.
    lib.variantClear(&image);

    BSTR temp = nullptr;
    Text dir(lib, folder);
    // Success needs three things: a good result code, a string, and a string that is not empty.
    // The returned name belongs to the caller and is freed below on both branches.
    if (SUCCEEDED(map->SaveTempImage(dir.get(), &temp)) && temp && lib.sysStringLen(temp)) {
        std::printf("  %s (SaveTempImage)\n", Narrow(temp, lib.sysStringLen(temp)).c_str());
    } else {
        std::printf("  SaveTempImage failed\n");
        ok = false;
    }
    lib.sysFreeString(temp);

    // A device context over the host's own pixels.
    BITMAPINFO info{};
    // 320 by 200 pixels at 24 bits, uncompressed, the same size as the Map. The positive height
    // makes the bitmap bottom-up: its first row in memory is the lowest on the picture.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 320, 200, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = lib.createCompatibleDC(nullptr);
    HBITMAP section = lib.createDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The bitmap that was in the context before is kept, because it must be put back before the
    // section can be deleted.
    HGDIOBJ previous = lib.selectObject(dc, section);
    if (dc && section && previous && bits) {
        map->DrawMapHdc(reinterpret_cast<intptr_t>(dc), 0, 0, VARIANT_FALSE);
        // GDI may batch drawing calls, so the queue is flushed before the pixels are read directly
        // through bits.
        lib.gdiFlush();
        // A row is 320 * 3 = 960 bytes, already a multiple of 4, so it has no padding. This is row
        // 100, column 160; a change of width must change the 960 too. The bytes are stored blue,
        // green, red, hence the reversed indexes in the print below.
        const unsigned char* pixel = static_cast<const unsigned char*>(bits) + 100 * 960 + 160 * 3;
        std::printf("  DrawMapHdc: a pixel in the middle of the host's bitmap is red %d, green %d, blue %d\n",
                    pixel[2], pixel[1], pixel[0]);
    } else {
        std::printf("  no device context for DrawMapHdc\n");
        ok = false;
    }
    // The order matters: the section leaves the context first, then it is deleted, and the context
    // goes last.
    lib.selectObject(dc, previous);
    lib.deleteObject(section);
    lib.deleteDC(dc);

    map->Release();
    return ok;
}


// Maps over the real shapefiles of the test data: the world's countries
// coloured by continent with the cities as markers, both named; the North
// Carolina counties with a fill, an outline and their names; and the
// counties over the countries on a projected Map. Written in every image
// format and with and without antialiasing.
// The world map's fill colours (COLORREF), shared with its legend.
const struct {
    // This text serves twice: WriteWorld uses it as the value to match in the continent field, and
    // WriteWorldLegend prints it as the item's label. Rewording it for the key would therefore
    // also change what the map matches.
    const char* continent;
    // Red is the low byte: Africa's 0x0060B4E6 is red 230, green 180, blue 96.
    OLE_COLOR color;
} kContinentColours[] = {{"Africa", 0x0060B4E6},        {"Asia", 0x0070C890},
                         {"Europe", 0x00D2A08C},        {"North America", 0x0078A0F0},
                         {"South America", 0x00A0D2C8}, {"Oceania", 0x00B48CDC},
                         {"Antarctica", 0x00F5F5F5}};

// Keeps what all the pictures share: the bound library, the data folder and the output folder.
// Each Write method builds its own Map or Legend, fills it, saves it and releases it, so the
// pictures do not depend on each other or on their order.
class Maps {
public:
    Maps(const Library& lib, std::string data, std::string folder)
        : lib_(lib), data_(std::move(data)), folder_(std::move(folder)) {}

    bool WriteAll() {
        std::printf("Maps of the test data in %s:\n", folder_.c_str());
        bool ok = true;
        const struct {
            const char* name;
            eImageFormat format;
            int smoothing;
        } world[] = {{"world-antialias.png", mcPNG, 1},
                     {"world-plain.png", mcPNG, 0},
                     {"world.jpg", mcJPEG, 1},
                     {"world.gif", mcGIF, 1}};
        // The call stands to the left of && so that it runs even after an earlier failure; with ok
        // first, one bad picture would skip all that follow.
        for (const auto& file : world) ok = WriteWorld(file.name, file.format, file.smoothing) && ok;
        ok = WriteCounties("nc-counties.png", mcPNG, 1) && ok;
        ok = WriteCounties("nc-counties.bmp", mcBMP, 0) && ok;
        ok = WriteCountiesOverWorld("nc-over-world.png") && ok;
        ok = WriteOverlays("overlays-antialias.png", 1) && ok;
        ok = WriteOverlays("overlays-plain.png", 0) && ok;
        ok = WriteCountyPies("nc-pies.png", 1) && ok;
        ok = WriteCountyPies("nc-pies-plain.png", 0) && ok;
        ok = WriteWorldBars("world-bars.png") && ok;
        ok = WriteWorldLegend("world-legend.png") && ok;
        return ok;
    }

private:
    template <class T>
    T* New(const CLSID& clsid, const IID& iid) {
        IUnknown* object = nullptr;
        if (!lib_.createUtil(&clsid, &object) || !object) return nullptr;
        T* typed = nullptr;
        object->QueryInterface(iid, reinterpret_cast<void**>(&typed));
        object->Release();
        return typed;
    }

    // A Map with its size and smoothing set, or null. The caller owns the reference; coordinates
    // passed to the drawing calls in pixels depend on the width and height given here.
    ICMap* NewMap(int width, int height, int smoothing) {
        IUnknown* object = nullptr;
        if (!lib_.createUtil(&CLSID_Map, &object) || !object) return nullptr;
        ICMap* map = nullptr;
        object->QueryInterface(IID_ICMap, reinterpret_cast<void**>(&map));
        object->Release();
        if (!map) return nullptr;
        map->put_Width(width);
        map->put_Height(height);
        map->put_SmoothingMode(static_cast<eSmoothingMode>(smoothing));
        // Grey antialiased text for the smooth pictures: colour fringes meant
        // for one screen's subpixels do not belong in an image file.
        map->put_FontQuality(smoothing ? mcAntialiasedQuality : mcDefaultQuality);
        return map;
    }

    // The layer of the file, now on top, or null.
    ICLayer* Add(ICMap* map, const std::string& relative) {
        Text path(lib_, data_ + "/" + relative);
        VARIANT source;
        lib_.variantInit(&source);
        source.vt = VT_BSTR;
        // The variant borrows the string from path, which frees it at the end of the method.
        // Clearing this variant as well would free it twice.
        source.bstrVal = path.get();
        VARIANT_BOOL added = VARIANT_FALSE;
        map->AddLayer(source, &added);
        // The outcome is read from added, not from the call's result code. On failure the Map's
        // own error text is printed, and that string is freed here.
        if (!added) {
            BSTR error = nullptr;
            map->get_FileError(&error);
            std::printf("  %s not added: %s\n", relative.c_str(), Narrow(error, lib_.sysStringLen(error)).c_str());
            lib_.sysFreeString(error);
            return nullptr;
        }
        VARIANT index;
        lib_.variantInit(&index);
        index.vt = VT_I4;
        // Index 0 is the top layer, which is the one just added. The caller receives a reference
        // and must release it.
        index.lVal = 0;
        ICLayer* layer = nullptr;
        map->get_Layer(index, &layer);
        return layer;
    }

    bool Save(ICMap* map, const std::string& name, eImageFormat format) {
        map->put_ImageFormat(format);
        Text path(lib_, folder_ + "/" + name);
        VARIANT_BOOL saved = VARIANT_FALSE;
        map->SaveImage(path.get(), &saved);
        std::printf("  %-22s %s\n", name.c_str(), saved ? "written" : "NOT written");
        // VARIANT_TRUE is -1, not 1, so the flag is compared with the constant to get a plain
        // bool.
        return saved == VARIANT_TRUE;
    }

    // Sets the three properties every picture needs. The fill style is left alone, so callers that
    // want a hatch or no fill set it separately.
    static void Style(ISymbol* symbol, OLE_COLOR fill, OLE_COLOR line, int32_t size) {
        symbol->put_FillColor(fill);
        symbol->put_LineColor(line);
        symbol->put_Size(size);
    }

    // Labels from the field, in a font of the given pixel height with a
    // white halo.
    void Label(ICLayer* layer, const char* field, int32_t size, bool bold, OLE_COLOR color) {
        Text name(lib_, field);
        layer->put_LabelField(name.get());
        layer->put_ShowLabels(VARIANT_TRUE);
        ICFont* font = nullptr;
        // Labels are already switched on at this point, so without a font object they stay on in
        // the layer's own font and the method just leaves the styling out.
        if (FAILED(layer->get_LabelFont(&font)) || !font) return;
        Text face(lib_, "DejaVu Sans");
        font->put_Name(face.get());
        font->put_Size(size);
        font->put_Bold(bold ? VARIANT_TRUE : VARIANT_FALSE);
        font->put_Color(color);
        font->put_Outline(VARIANT_TRUE);
        font->put_OutlineColor(0x00FFFFFF);
        // The changes were made through the layer's font object and nothing is put back into the
        // layer; this drops the reference that get_LabelFont handed out.
        font->Release();
    }

    // Countries are added before cities because each new layer goes on top; the other way round
    // the fills would cover the markers. The picture is saved if both layers loaded, otherwise the
    // result is false.
    bool WriteWorld(const char* name, eImageFormat format, int smoothing) {
        ICMap* map = NewMap(1280, 640, smoothing);
        if (!map) return false;
        map->put_BackColor(0x00F0DCB4);  // COLORREF: sea blue
        bool ok = false;
        if (ICLayer* countries = Add(map, "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp")) {
            ISymbol* symbol = nullptr;
            countries->get_Symbol(&symbol);
            Style(symbol, 0x00D0D0D0, 0x00707070, 1);
            symbol->Release();
            IFeatureRenderer* renderer = nullptr;
            countries->get_Renderer(&renderer);
            Text field(lib_, "continent");
            renderer->put_Field(field.get());
            for (const auto& c : kContinentColours) {
                IFeature* feature = nullptr;
                // Each turn adds one feature to the renderer and gets it back to be filled in:
                // first the value it stands for, then the symbol for that value.
                renderer->Add(&feature);
                Text value(lib_, c.continent);
                VARIANT v;
                lib_.variantInit(&v);
                v.vt = VT_BSTR;
                // Borrowed from value, which lives until the end of this turn, so the variant is
                // not cleared.
                v.bstrVal = value.get();
                feature->put_Value(v);
                ISymbol* fill = nullptr;
                feature->get_Symbol(&fill);
                Style(fill, c.color, 0x00505050, 1);
                fill->Release();
                feature->Release();
            }
            renderer->Release();
            // Country names in dark grey on a white halo; the labeler
            // leaves out those that would overlap.
            Label(countries, "name", 11, true, 0x00303030);
            // Drops the demo's reference. The Map still has the layer, which is drawn later, when
            // Save runs.
            countries->Release();
            if (ICLayer* cities = Add(map, "python3-geopandas/naturalearth_cities/naturalearth_cities.shp")) {
                ISymbol* marker = nullptr;
                cities->get_Symbol(&marker);
                Style(marker, 0x000000B4, 0x00FFFFFF, 6);
                marker->Release();
                Label(cities, "name", 10, false, 0x00000080);
                cities->Release();
                ok = Save(map, name, format);
            }
        }
        map->Release();
        return ok;
    }

    // One layer with plain labels: the field is set directly rather than through Label, so the
    // names keep the layer's own font and get no halo.
    bool WriteCounties(const char* name, eImageFormat format, int smoothing) {
        ICMap* map = NewMap(1200, 500, smoothing);
        if (!map) return false;
        map->put_BackColor(0x00FFFFFF);
        bool ok = false;
        if (ICLayer* counties = Add(map, "r-cran-sf/nc.shp")) {
            ISymbol* symbol = nullptr;
            counties->get_Symbol(&symbol);
            Style(symbol, 0x0090D8B0, 0x00305030, 1);
            symbol->Release();
            Text field(lib_, "NAME");
            counties->put_LabelField(field.get());
            counties->put_ShowLabels(VARIANT_TRUE);
            counties->Release();
            ok = Save(map, name, format);
        }
        map->Release();
        return ok;
    }

    // The North Carolina counties (NAD 27) over the world's countries
    // (WGS 84) on a Map in Conus Albers metres, zoomed to the state. The
    // countries' outlines are drawn a second time over the counties, so the
    // coast of the USA polygon can be compared with the counties' own.
    bool WriteCountiesOverWorld(const char* name) {
        ICMap* map = NewMap(1200, 640, 1);
        if (!map) return false;
        map->put_BackColor(0x00F0DCB4);
        bool ok = false;
        ICoordSystem* albers = New<ICoordSystem>(CLSID_CoordSystem, IID_ICoordSystem);
        if (albers && SUCCEEDED(albers->put_Code(mcPCS_NAD1983ContiguousUSAAlbers))) {
            // ZoomTo below is given this same system, because the extent it sets on the Map has to
            // be in the Map's units, here metres.
            map->putref_CoordinateSystem(albers);
            const char* world = "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp";
            ICLayer* land = Add(map, world);
            // Each layer is tried only if the one before it loaded, so a coast that is not null
            // proves that all three are there. The order of the calls is also the stacking order:
            // land, counties, coast.
            ICLayer* counties = land ? Add(map, "r-cran-sf/nc.shp") : nullptr;
            ICLayer* coast = counties ? Add(map, world) : nullptr;
            if (coast) {
                ISymbol* symbol = nullptr;
                land->get_Symbol(&symbol);
                Style(symbol, 0x00C8E6F0, 0x00808080, 1);
                symbol->Release();
                // The same variable is used for three symbols in turn, so each one has to be
                // released before the next call overwrites the pointer.
                counties->get_Symbol(&symbol);
                Style(symbol, 0x0090D8B0, 0x00305030, 1);
                symbol->Release();
                Label(counties, "NAME", 10, false, 0x00203020);
                coast->get_Symbol(&symbol);
                Style(symbol, 0x00000000, 0x000000C0, 2);
                // The third layer lies over the counties; without a transparent fill it would hide
                // them and leave nothing to compare.
                symbol->put_FillStyle(mcTransparentFill);
                symbol->Release();
                ok = ZoomTo(map, counties, albers) && Save(map, name, mcPNG);
            }
            // Runs also when loading stopped halfway, so the layers that did load are released and
            // the null ones skipped.
            for (ICLayer* layer : {land, counties, coast})
                if (layer) layer->Release();
        } else {
            std::printf("  %s: no Albers coordinate system\n", name);
        }
        if (albers) albers->Release();
        map->Release();
        return ok;
    }

    // A free-standing symbol for the items drawn onto a Map, as opposed to a layer's own symbol.
    // Null on failure; otherwise the caller releases it.
    ISymbol* NewSymbol(OLE_COLOR fill, OLE_COLOR line, int32_t size, eFillStyle fillStyle) {
        ISymbol* symbol = New<ISymbol>(CLSID_Symbol, IID_ISymbol);
        if (!symbol) return nullptr;
        Style(symbol, fill, line, size);
        symbol->put_FillStyle(fillStyle);
        return symbol;
    }

    // The counterpart of NewSymbol for text. Unlike Label it sets no outline, so the text is drawn
    // without a halo.
    ICFont* NewFont(int32_t size, bool bold, OLE_COLOR color) {
        ICFont* font = New<ICFont>(CLSID_Font, IID_ICFont);
        if (!font) return nullptr;
        Text face(lib_, "DejaVu Sans");
        font->put_Name(face.get());
        font->put_Size(size);
        font->put_Bold(bold ? VARIANT_TRUE : VARIANT_FALSE);
        font->put_Color(color);
        return font;
    }

    // Western Europe with items drawn over the countries: in map units a
    // hatched box, a flight line, an ellipse, markers with their labels and a
    // text; callouts on five cities; in pixels a title bar, a framed inset
    // Map of the world with its own items, and a small key.
    bool WriteOverlays(const char* name, int smoothing) {
        // Everything is created first and checked in one condition below, so there is a single
        // cleanup at the end. A new object must be added to both the condition and the release
        // list.
        ICMap* map = NewMap(900, 600, smoothing);
        ICMap* inset = NewMap(220, 110, smoothing);
        ISymbol* box = NewSymbol(0x00C08040, 0x00C08040, 2, mcDownwardDiagonalFill);
        ISymbol* flight = NewSymbol(0, 0x002020C0, 3, mcSolidFill);
        ISymbol* ring = NewSymbol(0, 0x00008000, 2, mcTransparentFill);
        ISymbol* marker = NewSymbol(0x000000C0, 0x00FFFFFF, 9, mcSolidFill);
        ISymbol* bar = NewSymbol(0x00503010, 0x00503010, 1, mcSolidFill);
        ISymbol* frame = NewSymbol(0, 0x00202020, 2, mcTransparentFill);
        ISymbol* view = NewSymbol(0, 0x000000FF, 2, mcTransparentFill);
        ICFont* title = NewFont(20, true, 0x00FFFFFF);
        ICFont* labels = NewFont(12, true, 0x00000080);
        ICFont* note = NewFont(13, false, 0x00303030);
        bool ok = false;
        const char* world = "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp";
        if (map && inset && box && flight && ring && marker && bar && frame && view && title && labels && note) {
            map->put_BackColor(0x00F0DCB4);
            inset->put_BackColor(0x00F0DCB4);
            ICLayer* countries = Add(map, world);
            ICLayer* insetCountries = countries ? Add(inset, world) : nullptr;
            if (insetCountries) {
                ISymbol* symbol = nullptr;
                countries->get_Symbol(&symbol);
                Style(symbol, 0x00C8E6F0, 0x00808080, 1);
                symbol->Release();
                insetCountries->get_Symbol(&symbol);
                Style(symbol, 0x00C8E6F0, 0x00A0A0A0, 1);
                symbol->Release();
                IRectangle* extent = New<IRectangle>(CLSID_MyRectangle, IID_IRectangle);
                // Degrees of longitude and latitude: 36 wide and 24 high, the same 3:2 shape as
                // the 900 by 600 picture, which gives 25 pixels to a degree both ways.
                extent->put_Left(-12);
                extent->put_Top(60);
                extent->put_Right(24);
                extent->put_Bottom(36);
                map->putref_Extent(extent);
                extent->Release();

                // Map units.
                map->put_DrawingUnits(mcMapUnits);
                map->DrawRectangle(5.9, 55.1, 15.0, 47.3, box);
                map->DrawLine(-0.45, 51.47, 12.25, 41.8, flight);
                // Like the rectangle above, the ellipse is given by its bounding box: left, top,
                // right, bottom.
                map->DrawEllipse(-9.5, 44.0, 3.3, 36.0, ring);
                const struct {
                    const char* name;
                    // Longitude first, then latitude, to match the x, y order of the drawing
                    // calls.
                    double x, y;
                } cities[] = {{"London", -0.13, 51.51}, {"Paris", 2.35, 48.86}, {"Berlin", 13.40, 52.52},
                              {"Madrid", -3.70, 40.42}, {"Rome", 12.50, 41.90}, {"Oslo", 10.75, 59.91}};
                for (const auto& city : cities) {
                    map->DrawPoint(city.x, city.y, marker);
                    // DrawLabelEx takes its position as a point object, so one is made for each
                    // city and released after the call.
                    IPoint* at = New<IPoint>(CLSID_Point, IID_IPoint);
                    at->put_X(city.x);
                    at->put_Y(city.y);
                    Text label(lib_, city.name);
                    map->DrawLabelEx(label.get(), at, labels, 9);
                    at->Release();
                }
                Text iberia(lib_, "Iberia");
                map->DrawString(-6.5, 40.8, iberia.get(), note);

                // Callouts, placed around their anchors.
                ICallouts* callouts = nullptr;
                map->get_Callouts(&callouts);
                const struct {
                    const char* text;
                    double x, y;
                    OLE_COLOR back;
                } balloons[] = {{"Amsterdam\n0.9 million", 4.90, 52.37, 0x00FFFFFF},
                                {"Brussels: 1.2 million", 4.35, 50.85, 0x00C0FFFF},
                                {"Vienna: 1.9 million", 16.37, 48.21, 0x00E0FFE0},
                                {"Lisbon: 0.5 million", -9.14, 38.72, 0x00FFE8D0},
                                {"Copenhagen: 0.6 million", 12.57, 55.68, 0x00E0E0FF}};
                for (const auto& b : balloons) {
                    ICallout* callout = nullptr;
                    // The collection creates the callout and hands it back to be filled in;
                    // releasing it afterwards gives up this reference, not the callout's place in
                    // the collection.
                    callouts->Add(&callout);
                    Text text(lib_, b.text);
                    callout->put_Text(text.get());
                    callout->put_X(b.x);
                    callout->put_Y(b.y);
                    callout->put_BackColor(b.back);
                    callout->put_LineColor(0x00404040);
                    callout->put_TextAlignment(mcCenter);
                    ICFont* font = nullptr;
                    callout->get_Font(&font);
                    Text face(lib_, "DejaVu Sans");
                    font->put_Name(face.get());
                    font->put_Size(13);
                    font->Release();
                    callout->Release();
                }
                callouts->Release();

                // Pixels: a title bar, the inset with the view marked, a key.
                map->put_DrawingUnits(mcPixels);
                map->DrawRectangle(0, 0, 900, 34, bar);
                Text heading(lib_, "Queued items and callouts over Western Europe");
                map->DrawString(12, 6, heading.get(), title);
                inset->put_DrawingUnits(mcMapUnits);
                // These are the main Map's extent values from above, repeated so that the box
                // marks the visible part; a change to one must be made to the other. The inset has
                // its own drawing units, set just before.
                inset->DrawRectangle(-12, 60, 24, 36, view);
                // The inset is 220 by 110, so it covers 668 to 888 and 478 to 588, leaving 12
                // pixels to the right and lower edges. The frame in the next call lies one pixel
                // outside it on each side.
                map->DrawMap(inset, 668, 478);
                map->DrawRectangle(667, 477, 889, 589, frame);
                // The same marker symbol as on the cities, here at a pixel position, since the key
                // must stay in its corner.
                map->DrawPoint(20, 580, marker);
                Text key(lib_, "city (map units, moves with the view)");
                map->DrawString(32, 572, key.get(), note);
                ok = Save(map, name, mcPNG);
            }
            if (countries) countries->Release();
            if (insetCountries) insetCountries->Release();
        }
        // The list has to name IUnknown* as its type because the pointers are of different
        // interfaces. It runs after Save, so the inset, symbols and fonts used by the drawing
        // calls are still held while the picture is written.
        for (IUnknown* object : std::initializer_list<IUnknown*>{box, flight, ring, marker, bar, frame, view, title,
                                                                 labels, note, inset, map})
            if (object) object->Release();
        return ok;
    }

    // The charts' items: a field and its colour each.
    struct ChartItem {
        const char* field;
        OLE_COLOR color;
    };

    // Fetches the layer's chart renderer and gives it one item per field, in the order of the
    // list. Null means there was no renderer, and the callers then skip the chart settings;
    // otherwise they release it.
    ICChartRenderer* Charts(ICLayer* layer, std::initializer_list<ChartItem> items) {
        ICChartRenderer* charts = nullptr;
        if (FAILED(layer->get_ChartRenderer(&charts)) || !charts) return nullptr;
        for (const ChartItem& item : items) {
            Text field(lib_, item.field);
            charts->AddItem(field.get(), item.color);
        }
        return charts;
    }

    // A legend item: a box of the colour, or a marker, with its text.
    void AddLegendItem(ILegend* legend, const char* text, OLE_COLOR fill, eLayerType type, int32_t size) {
        int32_t index = -1;
        legend->AddItem(&index);
        // The index starts at -1, so an AddItem that does not set it is noticed here, before it is
        // used to address an item.
        if (index < 0) return;
        Text label(lib_, text);
        legend->put_ItemText(index, label.get());
        legend->put_ItemType(index, type);
        ISymbol* symbol = nullptr;
        legend->get_ItemSymbol(index, &symbol);
        if (!symbol) return;
        // Markers get a white edge, as the cities on the world map have; colour boxes get a dark
        // grey one.
        Style(symbol, fill, type == mcPointLayer ? 0x00FFFFFF : 0x00505050, size);
        symbol->Release();
    }

    // North Carolina's counties with a pie of 1974's births, sudden infant
    // deaths and non-white births each, sized by the total, and their key
    // drawn onto the Map as a Legend.
    bool WriteCountyPies(const char* name, int smoothing) {
        ICMap* map = NewMap(1200, 500, smoothing);
        ILegend* legend = New<ILegend>(CLSID_Legend, IID_ILegend);
        // Either object may be missing while the other exists, so whichever was created is
        // released before leaving.
        if (!map || !legend) {
            if (map) map->Release();
            if (legend) legend->Release();
            return false;
        }
        map->put_BackColor(0x00FFFFFF);
        bool ok = false;
        if (ICLayer* counties = Add(map, "r-cran-sf/nc.shp")) {
            ISymbol* symbol = nullptr;
            counties->get_Symbol(&symbol);
            Style(symbol, 0x00E8F0E8, 0x00709070, 1);
            symbol->Release();
            // The array supplies both the pies and the key, so their colours cannot drift apart.
            // It is passed element by element because an array does not convert to an
            // initializer_list.
            const ChartItem items[] = {{"BIR74", 0x00E0A040}, {"SID74", 0x000000E0}, {"NWBIR74", 0x0040C0F0}};
            if (ICChartRenderer* charts = Charts(counties, {items[0], items[1], items[2]})) {
                charts->put_MinPieSize(12);
                charts->put_MaxPieSize(44);
                charts->put_OutlineColor(0x00404040);
                charts->Release();
            }
            Text field(lib_, "NAME");
            counties->put_LabelField(field.get());
            counties->put_ShowLabels(VARIANT_TRUE);
            counties->Release();
            const char* texts[] = {"Births 1974", "Sudden infant deaths 1974", "Non-white births 1974"};
            // Label i goes with item i, so texts and items must keep the same order and length;
            // the 3 counts both.
            for (int i = 0; i < 3; ++i) AddLegendItem(legend, texts[i], items[i].color, mcPolygonLayer, 1);
            // The legend is complete before it is drawn onto the Map, and it is released after
            // Save.
            map->DrawLegend(legend, 10, 380);
            ok = Save(map, name, mcPNG);
        }
        legend->Release();
        map->Release();
        return ok;
    }

    // The countries with one bar of population each, the bars compared
    // across the world.
    bool WriteWorldBars(const char* name) {
        ICMap* map = NewMap(1280, 640, 1);
        if (!map) return false;
        map->put_BackColor(0x00F0DCB4);
        bool ok = false;
        if (ICLayer* countries = Add(map, "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp")) {
            ISymbol* symbol = nullptr;
            countries->get_Symbol(&symbol);
            Style(symbol, 0x00D0D0D0, 0x00707070, 1);
            symbol->Release();
            if (ICChartRenderer* charts = Charts(countries, {{"pop_est", 0x002050C0}})) {
                // Sets bars instead of the pies used for the counties; the width and height below
                // replace the pie sizes.
                charts->put_ChartType(mcBar);
                charts->put_BarWidth(8);
                charts->put_BarHeight(80);
                charts->Release();
            }
            countries->Release();
            ok = Save(map, name, mcPNG);
        }
        map->Release();
        return ok;
    }

    // The key of the world map: the continents' fills and the cities'
    // marker, written by the Legend itself.
    bool WriteWorldLegend(const char* name) {
        ILegend* legend = New<ILegend>(CLSID_Legend, IID_ILegend);
        if (!legend) return false;
        ISymbol* background = nullptr;
        legend->get_Background(&background);
        Style(background, 0x00FFFFFF, 0x00707070, 1);
        background->Release();
        for (const auto& c : kContinentColours) AddLegendItem(legend, c.continent, c.color, mcPolygonLayer, 1);
        // Colour and size repeat the city marker of WriteWorld by hand, so a change there has to
        // be made here as well. The continents come from the shared table.
        AddLegendItem(legend, "City", 0x000000B4, mcPointLayer, 6);
        legend->put_ImageFormat(mcPNG);
        Text path(lib_, folder_ + "/" + name);
        VARIANT_BOOL saved = VARIANT_FALSE;
        legend->SaveImage(path.get(), &saved);
        std::printf("  %-22s %s\n", name, saved ? "written" : "NOT written");
        legend->Release();
        return saved == VARIANT_TRUE;
    }

    // Shows the layer's extent, in the Map's system, with a margin.
    bool ZoomTo(ICMap* map, ICLayer* layer, ICoordSystem* mapSystem) {
        IRectangle* extent = nullptr;
        ICoordSystem* layerSystem = nullptr;
        IRectangle* view = nullptr;
        // Each step needs the result of the one before: the layer's extent, the system that extent
        // is in, then the rectangle converted from that system into mapSystem. The chain stops at
        // the first failure, and the pointers not reached stay null for the cleanup.
        bool ok = SUCCEEDED(layer->get_Extent(&extent)) && extent &&
                  SUCCEEDED(layer->get_CoordinateSystem(&layerSystem)) && layerSystem &&
                  SUCCEEDED(mapSystem->TransformRect(layerSystem, extent, &view)) && view;
        if (ok) {
            double left = 0, top = 0, right = 0, bottom = 0;
            view->get_Left(&left);
            view->get_Top(&top);
            view->get_Right(&right);
            view->get_Bottom(&bottom);
            // Six percent of the width, used on all four sides so that the border is even. A view
            // 1000 wide and 400 high grows by 60 each way, to 1120 by 520.
            const double margin = 0.06 * (right - left);
            view->put_Left(left - margin);
            view->put_Right(right + margin);
            // The margin must push outwards whichever way the vertical axis runs. With margin 6,
            // top 100 and bottom 40 become 106 and 34, while top 40 and bottom 100 become 34 and
            // 106.
            view->put_Top(top + (top > bottom ? margin : -margin));
            view->put_Bottom(bottom + (top > bottom ? -margin : margin));
            ok = SUCCEEDED(map->putref_Extent(view));
        }
        if (view) view->Release();
        if (layerSystem) layerSystem->Release();
        if (extent) extent->Release();
        return ok;
    }

    // A reference, not a copy: the Library in main must outlive this object.
    const Library& lib_;
    std::string data_;
    std::string folder_;
};

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "libkorvel.so.1";
    // RTLD_NOW resolves the library's undefined functions at once, so a missing dependency fails
    // here and not in the middle of a picture. RTLD_LOCAL keeps its symbols out of the global
    // scope, so they are looked up through this handle.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "korvel-demo: %s\n", dlerror());
        return 1;
    }
    Library lib;
    // The chain stops at the first symbol that is not exported, so at most one name is reported
    // before the program exits with 1.
    if (!Bind(handle, "CreateUtil", lib.createUtil) || !Bind(handle, "InitUtil", lib.initUtil) ||
        !Bind(handle, "LatLongToDouble", lib.latLongToDouble) ||
        !Bind(handle, "SysAllocStringLen", lib.sysAllocStringLen) || !Bind(handle, "SysStringLen", lib.sysStringLen) ||
        !Bind(handle, "SysFreeString", lib.sysFreeString) || !Bind(handle, "VariantInit", lib.variantInit) ||
        !Bind(handle, "VariantClear", lib.variantClear) ||
        !Bind(handle, "SafeArrayGetUBound", lib.safeArrayGetUBound) ||
        !Bind(handle, "SafeArrayAccessData", lib.safeArrayAccessData) ||
        !Bind(handle, "SafeArrayUnaccessData", lib.safeArrayUnaccessData) ||
        !Bind(handle, "CreateCompatibleDC", lib.createCompatibleDC) ||
        !Bind(handle, "CreateDIBSection", lib.createDIBSection) || !Bind(handle, "SelectObject", lib.selectObject) ||
        !Bind(handle, "DeleteObject", lib.deleteObject) || !Bind(handle, "DeleteDC", lib.deleteDC) ||
        !Bind(handle, "GdiFlush", lib.gdiFlush))
        return 1;
    const std::string folder = argc > 2 ? argv[2] : ".";

    std::printf("Korvel loaded from %s; InitUtil() = %d\n", path, lib.initUtil());

    int available = 0;
    std::printf("Classes:\n");
    for (const NamedClass& cls : kClasses) {
        IUnknown* object = nullptr;
        // The return value and the object are read separately: zero means the class is not
        // offered, nonzero with a null object is reported as out of memory, and an object counts
        // as available.
        const int known = lib.createUtil(&cls.clsid, &object);
        std::printf("  %-18s %s\n", cls.name, known ? (object ? "available" : "out of memory") : "not yet built");
        if (object) {
            ++available;
            object->Release();
        }
    }
    std::printf("%d of %zu classes available\n", available, sizeof(kClasses) / sizeof(kClasses[0]));

    // The second sample is split into two literals because a hex escape takes every hex digit that
    // follows; written as one, the 1 and 5 after B0 would become part of the escape.
    const char* samples[] = {"45 30 0 N", "122\xC2\xB0" "15'30 W", "-73.5", "10.5S"};
    std::printf("LatLongToDouble:\n");
    for (const char* text : samples) std::printf("  %-14s -> %.7f\n", text, lib.latLongToDouble(text));

    bool ok = WriteMapImages(lib, folder);
    // The real maps need the test data that scripts/fetch-test-data caches.
    if (const char* data = std::getenv("KORVEL_TEST_DATA"); data && *data) {
        // WriteAll comes first in the expression so that the data maps are attempted even if the
        // plain images failed.
        ok = Maps(lib, data, folder).WriteAll() && ok;
    } else {
        std::printf("KORVEL_TEST_DATA is not set: no maps of real data\n");
    }
    // Zero means that every picture attempted was written. The number of available classes is
    // printed but does not enter into the exit code.
    return ok ? 0 : 1;
}
