/*
 * The legend keeps a list of items, each with a symbol, a text and a layer type, and draws them on
 * a private Map made for each picture. MeasureItems and Look turn the items and settings into
 * plain numbers, from which LegendSize and LegendPlacements work out the size and positions.
 * LayOut then draws the background and the items, and the image, the saved file and the drawing on
 * another surface all come from the Map it returns. Width and height are computed when either is
 * below 1 and then kept, so after a change to the items CalculateSize must be called to fit them
 * again.
 */
#include "map/CLegend.h"
#include "map/SizeProperties.h"

#include "geometry/common/Exceptions.h"
#include "map/ObjectFactory.h"
#include "map/PictureSize.h"
#include "platform/comrt/BStr.h"
#include "platform/kernel/Uuid.h"
#include "typelib/ErrorReport.h"

#include <algorithm>

namespace korvel {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

// A null BSTR gives an empty string, since SysStringLen answers 0 for it.
std::u16string TextOf(BSTR text) { return std::u16string(text ? text : u"", SysStringLen(text)); }

// Numbers without a case, such as 1 or 7, get .jpg, in line with the JPEG fallback in PictureFits.
std::u16string_view ExtensionOf(int32_t format) {
    switch (format) {
        case 0: return u".bmp";
        case 2: return u".png";
        case 3: return u".gif";
        default: return u".jpg";
    }
}

// Measures with the Font as it draws; a text it cannot measure counts as
// empty.
int32_t Measure(ICFont* font, const std::u16string& text, bool height) {
    BStr string{std::u16string_view(text)};
    int32_t value = 0;
    // The Font takes a BSTR, hence the copy above. A negative measure is raised to 0 so that it
    // cannot shrink the layout.
    const HRESULT hr = height ? font->GetStringHeight(string.get(), &value) : font->GetStringWidth(string.get(), &value);
    return SUCCEEDED(hr) ? std::max(value, 0) : 0;
}

// The width of the outline a polygon drawn with the symbol gets.
int OutlineWidth(ISymbol* symbol) {
    ::eLineStyle style = mcSolidLine;
    int32_t size = 0;
    // An invisible line takes no room whatever its size. A style or size that cannot be read
    // counts as no outline too.
    if (FAILED(symbol->get_LineStyle(&style)) || style == mcInvisibleLine) return 0;
    if (FAILED(symbol->get_Size(&size))) return 0;
    return std::max(size, 0);
}

// A copy of the symbol with a narrower outline; the host's symbol stays as
// it is.
ComPtr<ISymbol> Narrowed(ISymbol* symbol, int outlineWidth) {
    ComPtr<ISymbol> copy;
    // Null tells LayOut to leave the box out rather than draw it with the full outline.
    if (FAILED(symbol->Clone(copy.put())) || !copy) return nullptr;
    copy->put_Size(outlineWidth);
    return copy;
}

}  // namespace

IDispatch* CreateLegendObject() {
    try {
        // A failed construction becomes null here, so no exception reaches the caller.
        return NewObject<CLegend>();
    } catch (...) {
        return nullptr;
    }
}

CLegend::CLegend() {
    // The default background is a white box with a white outline one pixel wide, which can't be
    // told from its fill.
    m_background = CreateClassObjectAs<ISymbol>(CLSID_Symbol, IID_ISymbol);
    m_background->put_FillColor(kWhite);
    m_background->put_LineColor(kWhite);
    m_background->put_Size(1);
    m_font = CreateClassObjectAs<ICFont>(CLSID_Font, IID_ICFont);
    m_font->put_Size(14);
}

bool CLegend::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid != IID_IGeometryObject) return false;
    // The geometry interface lives in a member object, not in CLegend's own bases. The reference
    // added here belongs to the caller.
    m_geometry.AddRef();
    *object = static_cast<IGeometryObject*>(&m_geometry);
    return true;
}

// Each item gets a new symbol of its own, so a change the host makes to one item's symbol does not
// show in another's.
CLegendItem CLegend::NewItem() const {
    CLegendItem item;
    item.symbol = CreateClassObjectAs<ISymbol>(CLSID_Symbol, IID_ISymbol);
    return item;
}

SLegendLook CLegend::Look() const {
    SLegendLook look;
    look.iconWidth = m_iconWidth;
    look.iconHeight = m_iconHeight;
    int32_t size = 1;
    // Set again on failure because the call may have written to it; 1 is also the constructor's
    // outline size.
    if (FAILED(m_background->get_Size(&size))) size = 1;
    look.backgroundSize = size;
    return look;
}

// Gives one entry per item in the order of the list. LayOut relies on this to match placement i
// with item i.
std::vector<SLegendEntry> CLegend::MeasureItems() const {
    std::vector<SLegendEntry> entries;
    entries.reserve(m_items.size());
    for (const CLegendItem& item : m_items) {
        SLegendEntry entry;
        entry.textWidth = Measure(m_font.get(), item.text, false);
        entry.textHeight = Measure(m_font.get(), item.text, true);
        entry.symbolSet = item.symbolSet;
        entry.type = item.type;
        // Only polygon boxes have an outline that needs room; for the other types the entry keeps
        // its default.
        if (item.type == mcPolygonLayer) entry.outlineWidth = OutlineWidth(item.symbol.get());
        entries.push_back(entry);
    }
    return entries;
}

// Replaces both values, including a width or height the host has put.
void CLegend::ComputeSize() {
    const SIZE size = LegendSize(MeasureItems(), Look());
    m_width = size.cx;
    m_height = size.cy;
}

ComPtr<ICMap> CLegend::LayOut() {
    // The size must be settled before it is given to the Map. One missing value is enough to
    // compute both: with a width of 200 and a height of 0, the 200 is replaced.
    if (m_width < 1 || m_height < 1) ComputeSize();
    ComPtr<ICMap> map = CreateClassObjectAs<ICMap>(CLSID_Map, IID_ICMap);
    map->put_Width(m_width);
    map->put_Height(m_height);
    map->put_JPEGCompression(m_jpegCompression);
    map->put_Interlaced(m_interlaced);
    map->put_ImageFormat(static_cast<::eImageFormat>(m_imageFormat));
    // Set before the first drawing call, because all positions below are in pixels.
    map->put_DrawingUnits(mcPixels);
    // Drawn first so that the items lie on top of it.
    map->DrawRectangle(0, 0, m_width, m_height, m_background.get());

    const std::vector<SLegendPlacement> placements = LegendPlacements(MeasureItems(), Look());
    for (size_t i = 0; i < placements.size(); ++i) {
        const SLegendPlacement& p = placements[i];
        const CLegendItem& item = m_items[i];
        const RECT& box = p.pictureBox;
        switch (p.picture) {
            case LegendPicture::Point: map->DrawPoint(box.left, box.top, item.symbol.get()); break;
            // Both ends use the top of the box, so the line is level: a box from (10, 20) to (40,
            // 30) gives a line from (10, 20) to (40, 20).
            case LegendPicture::Line: map->DrawLine(box.left, box.top, box.right, box.top, item.symbol.get()); break;
            case LegendPicture::Box: {
                ComPtr<ISymbol> symbol = item.symbol;
                // The layout may allow less outline than the symbol has. With a symbol outline of
                // 9 and a placed width of 4, the box is drawn with a copy of size 4; a symbol that
                // already fits is used as it is.
                if (p.outlineWidth < OutlineWidth(symbol.get())) symbol = Narrowed(symbol.get(), p.outlineWidth);
                if (symbol) map->DrawRectangle(box.left, box.top, box.right, box.bottom, symbol.get());
                break;
            }
            case LegendPicture::None: break;
        }
        BStr text{std::u16string_view(item.text)};
        // Outside the switch, so an item without a picture, or whose box was skipped, still shows
        // its text.
        map->DrawString(p.text.x, p.text.y, text.get(), m_font.get());
    }
    return map;
}

bool CLegend::PictureFits(bool inMemory) {
    // Sizes the legend first, as the limits are tested against the final width and height. Callers
    // run this before LayOut, so a refused picture costs no drawing.
    if (m_width < 1 || m_height < 1) ComputeSize();
    // The private Map keeps only the formats it knows, else JPEG.
    const int format = m_imageFormat >= mcBMP && m_imageFormat <= mcGIF ? m_imageFormat : mcJPEG;
    // An empty refusal means the picture fits. Otherwise the text is reported as the Legend's
    // error, and the callers still return S_OK.
    const std::u16string refusal = PictureSizeRefusal(m_width, m_height, format, inMemory);
    if (refusal.empty()) return true;
    ReportError(CLSID_Legend, refusal.c_str());
    return false;
}

void CLegend::GeometryPart::Draw(CDrawDC* surface, int x, int y) {
    try {
        // Lays the legend out anew for each draw and lets the private Map paint itself at the
        // given position. A failure leaves the surface without the legend, and no exception gets
        // out.
        const ComPtr<ICMap> map = owner_->LayOut();
        ComPtr<IGeometryObject> drawing = map.query<IGeometryObject>(IID_IGeometryObject);
        if (drawing) drawing->Draw(surface, x, y);
    } catch (...) {
    }
}

HRESULT CLegend::get_Background(ISymbol** pVal) {
    // The temporary ComPtr adds a reference and detach passes it to the caller. It is the legend's
    // own symbol, so what the host changes on it shows in the next layout.
    if (!pVal) return E_POINTER;
    *pVal = ComPtr<ISymbol>(m_background).detach();
    return S_OK;
}

HRESULT CLegend::get_Font(ICFont** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = ComPtr<ICFont>(m_font).detach();
    return S_OK;
}

HRESULT CLegend::get_IconHeight(int32_t* pVal) { return GetInt(m_iconHeight, pVal); }
// Icon sizes reach the layout through Look; a width and height already settled do not change with
// them.
HRESULT CLegend::put_IconHeight(int32_t newVal) { return PutPositive(newVal, &m_iconHeight); }
HRESULT CLegend::get_IconWidth(int32_t* pVal) { return GetInt(m_iconWidth, pVal); }
HRESULT CLegend::put_IconWidth(int32_t newVal) { return PutPositive(newVal, &m_iconWidth); }
HRESULT CLegend::get_ItemCount(int32_t* pVal) { return GetInt(static_cast<int32_t>(m_items.size()), pVal); }
HRESULT CLegend::get_Height(int32_t* pVal) { return GetInt(m_height, pVal); }
HRESULT CLegend::put_Height(int32_t newVal) { return PutPositive(newVal, &m_height); }
HRESULT CLegend::get_Width(int32_t* pVal) { return GetInt(m_width, pVal); }
HRESULT CLegend::put_Width(int32_t newVal) { return PutPositive(newVal, &m_width); }
HRESULT CLegend::get_JPEGCompression(int32_t* pVal) { return GetInt(m_jpegCompression, pVal); }

HRESULT CLegend::put_JPEGCompression(int32_t newVal) {
    m_jpegCompression = newVal;
    return S_OK;
}

HRESULT CLegend::get_ItemSymbol(int32_t Index, ISymbol** pVal) {
    if (!pVal) return E_POINTER;
    if (!IsValidIndex(Index)) return E_INVALIDARG;
    // Reading the symbol marks it as set, because the host can alter the object it receives
    // without calling the legend again.
    m_items[Index].symbolSet = true;
    *pVal = ComPtr<ISymbol>(m_items[Index].symbol).detach();
    return S_OK;
}

HRESULT CLegend::putref_ItemSymbol(int32_t Index, ISymbol* newVal) {
    if (!IsValidIndex(Index)) return E_INVALIDARG;
    CLegendItem& item = m_items[Index];
    // Null clears only the flag. The old symbol stays, so the layout still has one to draw with.
    if (newVal) item.symbol = ComPtr<ISymbol>(newVal);
    item.symbolSet = newVal != nullptr;
    return S_OK;
}

HRESULT CLegend::get_ItemText(int32_t Index, BSTR* pVal) {
    if (!pVal) return E_POINTER;
    if (!IsValidIndex(Index)) return E_INVALIDARG;
    // Allocated by length, so a NUL inside the text survives. The caller owns the string.
    const std::u16string& text = m_items[Index].text;
    *pVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CLegend::put_ItemText(int32_t Index, BSTR newVal) {
    if (!IsValidIndex(Index)) return E_INVALIDARG;
    return Guarded([&] {
        // A null text empties the item's text.
        m_items[Index].text = TextOf(newVal);
        return S_OK;
    });
}

HRESULT CLegend::get_ItemType(int32_t Index, eLayerType* pVal) {
    if (!pVal) return E_POINTER;
    if (!IsValidIndex(Index)) return E_INVALIDARG;
    *pVal = static_cast<eLayerType>(m_items[Index].type);
    return S_OK;
}

HRESULT CLegend::put_ItemType(int32_t Index, eLayerType newVal) {
    if (!IsValidIndex(Index)) return E_INVALIDARG;
    // The type decides at the next measuring whether the symbol's outline is counted.
    m_items[Index].type = newVal;
    return S_OK;
}

HRESULT CLegend::get_IsSymbolSet(int32_t Index, VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    if (!IsValidIndex(Index)) return E_INVALIDARG;
    *pVal = m_items[Index].symbolSet ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CLegend::get_Image(VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    try {
        // A refused or failed picture still returns S_OK and leaves the host's VARIANT as it was.
        if (!PictureFits(true)) return S_OK;
        const ComPtr<ICMap> map = LayOut();
        VARIANT image;
        VariantInit(&image);
        if (SUCCEEDED(map->get_Image(&image)) && image.vt != VT_EMPTY) {
            // The old value is released only once a new image is there. The plain copy that
            // follows hands the image's contents over, so the local VARIANT must not be cleared on
            // this path.
            VariantClear(pVal);
            *pVal = image;
        } else {
            VariantClear(&image);
        }
    } catch (...) {
    }
    return S_OK;
}

HRESULT CLegend::get_ImageFormat(::eImageFormat* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<::eImageFormat>(m_imageFormat);
    return S_OK;
}

HRESULT CLegend::put_ImageFormat(::eImageFormat newVal) {
    // Stored as given, so the host reads back the same number; PictureFits and ExtensionOf deal
    // with values out of range.
    m_imageFormat = newVal;
    return S_OK;
}

HRESULT CLegend::get_Interlaced(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_interlaced;
    return S_OK;
}

HRESULT CLegend::put_Interlaced(VARIANT_BOOL newVal) {
    m_interlaced = newVal;
    return S_OK;
}

HRESULT CLegend::AddItem(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = -1;
    try {
        // On failure the index stays -1 with S_OK, so the host has to look at the index. With four
        // items already present, the new one gets 4.
        m_items.push_back(NewItem());
        *pVal = static_cast<int32_t>(m_items.size() - 1);
    } catch (...) {
    }
    return S_OK;
}

HRESULT CLegend::InsertItem(int32_t Index) {
    // An index equal to the count is accepted and appends: with three items 3 is valid and 4 is
    // not.
    if (Index < 0 || static_cast<size_t>(Index) > m_items.size()) return E_INVALIDARG;
    try {
        m_items.insert(m_items.begin() + Index, NewItem());
    } catch (...) {
    }
    return S_OK;
}

HRESULT CLegend::CalculateSize() {
    return Guarded([&] {
        // Computes even when a size is already set, which LayOut and PictureFits do not.
        ComputeSize();
        return S_OK;
    });
}

HRESULT CLegend::SaveImage(BSTR Filename, VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = VARIANT_FALSE;
    try {
        if (!PictureFits(false)) return S_OK;
        const ComPtr<ICMap> map = LayOut();
        VARIANT_BOOL saved = VARIANT_FALSE;
        // Any nonzero answer becomes VARIANT_TRUE. A refusal, a failed call or an exception shows
        // only as VARIANT_FALSE, with S_OK.
        if (SUCCEEDED(map->SaveImage(Filename, &saved))) *pVal = saved ? VARIANT_TRUE : VARIANT_FALSE;
    } catch (...) {
    }
    return S_OK;
}

HRESULT CLegend::SaveTempImage(BSTR tempDir, BSTR* pVal) {
    if (!pVal) return E_POINTER;
    if (!tempDir) return E_INVALIDARG;
    return Guarded([&] {
        std::u16string name = kernel::UuidToText(kernel::NewUuid());
        // A new UUID gives each call its own name; its dashes become the letter A, so the name
        // holds none.
        std::replace(name.begin(), name.end(), u'-', u'A');
        name = u"temp_" + name;
        name += ExtensionOf(m_imageFormat);
        std::u16string path = TextOf(tempDir);
        // "/tmp" and "/tmp/" lead to the same path. An empty directory gets no slash, so the path
        // stays relative.
        if (!path.empty() && path.back() != u'/') path += u'/';
        path += name;
        VARIANT_BOOL saved = VARIANT_FALSE;
        BStr file{std::u16string_view(path)};
        SaveImage(file.get(), &saved);
        // The HRESULT of SaveImage is not used, as the flag alone tells success. The host gets
        // just the file name, such as one starting with temp_ and ending in .png, or an empty
        // string when nothing was saved.
        if (!saved) name.clear();
        *pVal = BStr(name).Detach();
        return S_OK;
    });
}

HRESULT CLegend::Clear() {
    // Width and height stay as they were, so the next picture keeps the old size unless it is
    // computed again.
    m_items.clear();
    return S_OK;
}

HRESULT CLegend::Remove(int32_t Index) {
    if (!IsValidIndex(Index)) return E_INVALIDARG;
    // Later items move down by one: after removing 1 of three items, the former item 2 answers to
    // index 1.
    m_items.erase(m_items.begin() + Index);
    return S_OK;
}

}  // namespace korvel
