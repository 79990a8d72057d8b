// The Legend automation object: a column of items, each a small symbol
// picture (a point marker, a line or a filled box) followed by a text, that
// the host fills and the Legend renders as an image. It reads no layer.
//
// Every output builds a private Map of the legend's size, queues the
// background box, the pictures and the texts on it as pixel-unit drawing
// items and lets that Map render, encode or paint: so the legend looks the
// same on either drawing surface. Through IGeometryObject a Map draws a
// Legend onto its own picture (the Map's DrawLegend).
#ifndef KORVEL_MAP_CLEGEND_H
#define KORVEL_MAP_CLEGEND_H

#include <korvel/korvel.h>

#include "map/IGeometryObject.h"
#include "map/LegendLayout.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

#include <string>
#include <vector>

namespace korvel {

struct CLegendItem {
    ComPtr<ISymbol> symbol;
    std::u16string text;
    int32_t type = 0;        // eLayerType
    bool symbolSet = false;  // no picture until the symbol is set or read
};

class CLegend final : public CDispatchObject<CLegend, ILegend> {
public:
    static constexpr const CLSID& kClassId = CLSID_Legend;
    static constexpr bool kSupportsErrorInfo = true;

    // Throws CMemoryException when the background Symbol or the Font
    // cannot be made.
    CLegend();

    HRESULT get_Background(ISymbol** pVal) override;
    HRESULT get_Font(ICFont** pVal) override;
    HRESULT get_IconHeight(int32_t* pVal) override;
    HRESULT put_IconHeight(int32_t newVal) override;
    HRESULT get_IconWidth(int32_t* pVal) override;
    HRESULT put_IconWidth(int32_t newVal) override;
    HRESULT get_ItemCount(int32_t* pVal) override;
    // Marks the item's symbol as set: the host is expected to style it.
    HRESULT get_ItemSymbol(int32_t Index, ISymbol** pVal) override;
    // Nothing clears the mark and keeps the Symbol.
    HRESULT putref_ItemSymbol(int32_t Index, ISymbol* newVal) override;
    HRESULT get_ItemText(int32_t Index, BSTR* pVal) override;
    HRESULT put_ItemText(int32_t Index, BSTR newVal) override;
    HRESULT get_Height(int32_t* pVal) override;
    // Only values above 0; 0 (the start) has the next output compute it.
    HRESULT put_Height(int32_t newVal) override;
    HRESULT get_Width(int32_t* pVal) override;
    HRESULT put_Width(int32_t newVal) override;
    // The encoded picture; on failure the out value is left untouched.
    HRESULT get_Image(VARIANT* pVal) override;
    HRESULT get_ImageFormat(::eImageFormat* pVal) override;
    HRESULT put_ImageFormat(::eImageFormat newVal) override;
    HRESULT get_JPEGCompression(int32_t* pVal) override;
    HRESULT put_JPEGCompression(int32_t newVal) override;
    HRESULT get_Interlaced(VARIANT_BOOL* pVal) override;
    HRESULT put_Interlaced(VARIANT_BOOL newVal) override;
    // The new item's index; -1 when it could not be made.
    HRESULT AddItem(int32_t* pVal) override;
    HRESULT CalculateSize() override;
    HRESULT SaveImage(BSTR Filename, VARIANT_BOOL* pVal) override;
    HRESULT get_ItemType(int32_t Index, eLayerType* pVal) override;
    HRESULT put_ItemType(int32_t Index, eLayerType newVal) override;
    // Index 0 to ItemCount; ItemCount appends.
    HRESULT InsertItem(int32_t Index) override;
    // "temp_" + a new UUID with "A" for each "-" + the format's extension,
    // written into tempDir (the current folder when it is empty); answers
    // the bare name, or "" when the picture could not be written.
    HRESULT SaveTempImage(BSTR tempDir, BSTR* pVal) override;
    HRESULT Clear() override;
    HRESULT Remove(int32_t Index) override;
    HRESULT get_IsSymbolSet(int32_t Index, VARIANT_BOOL* pVal) override;

    // IID_IGeometryObject: drawing onto another Map's surface.
    bool QueryPrivateInterface(REFIID riid, void** object);

private:
    class GeometryPart final : public IGeometryObject {
    public:
        explicit GeometryPart(CLegend* owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override { return owner_->QueryInterface(riid, object); }
        ULONG AddRef() override { return owner_->AddRef(); }
        ULONG Release() override { return owner_->Release(); }
        void Draw(CDrawDC* surface, int x, int y) override;

    private:
        CLegend* owner_;
    };

    bool IsValidIndex(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < m_items.size(); }
    CLegendItem NewItem() const;
    std::vector<SLegendEntry> MeasureItems() const;
    SLegendLook Look() const;
    void ComputeSize();
    // A private Map of the legend's size with every item queued; throws
    // when it cannot be made.
    ComPtr<ICMap> LayOut();
    // Whether the legend's picture (its size computed when unset) can be
    // drawn and encoded; when not, the thread's error info says why.
    bool PictureFits(bool inMemory);

    ComPtr<ISymbol> m_background;
    ComPtr<ICFont> m_font;
    int32_t m_height = 0;
    int32_t m_width = 0;
    int32_t m_iconHeight = 16;
    int32_t m_iconWidth = 20;
    int32_t m_imageFormat = 1;  // JPEG
    VARIANT_BOOL m_interlaced = 0;
    int32_t m_jpegCompression = 80;
    std::vector<CLegendItem> m_items;
    GeometryPart m_geometry{this};
};

// For the class table: a new empty Legend with one reference, or null.
IDispatch* CreateLegendObject();

}  // namespace korvel

#endif
