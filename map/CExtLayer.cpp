#include "map/CExtLayer.h"

#include "drawing/CDrawDC.h"
#include "drawing/IScaler.h"
#include "drawing/agg/CAggDC.h"
#include "drawing/raster/CECWFormat.h"
#include "drawing/raster/CExtFormats.h"
#include "drawing/raster/CGeoJpegFormat.h"
#include "drawing/raster/CTifFormat.h"
#include "drawing/raster/CreateFileFormat.h"
#include "drawing/raster/RasterRefusal.h"
#include "geometry/FiniteRect.h"
#include "geometry/common/PathHelpers.h"

#include <cmath>
#include <new>
#include <string>

namespace korvel {

CBaseExtLayer::~CBaseExtLayer() { Close(); }

int CBaseExtLayer::GetExtent(DRect* extent) {
    double values[4] = {};
    if (!extent || !m_reader || !m_reader->GetExtent(values)) return 0;
    const DRect read(values[1], values[0], values[2], values[3]);
    // A reader (a format module's included) may place its image nowhere.
    if (!IsFiniteRect(read)) return 0;
    *extent = read;
    return 1;
}

namespace {

// A device rectangle and the world window a reader draws into it.
struct RasterPart {
    RECT device;
    DRect window;
};

// A run of device pixels [first, end) along one axis, and the sign of the
// scaled world coordinate the scaler truncates there (1: not negative).
struct PixelRun {
    LONG first;
    LONG end;
    int sign;
};

// [first, end) cut at `split`, where the sign turns from `signBefore`.
int SplitRun(LONG first, LONG end, double split, int signBefore, PixelRun runs[2]) {
    const LONG at = !(split > first) ? first : split >= end ? end : static_cast<LONG>(std::llround(split));
    int count = 0;
    if (at > first) runs[count++] = {first, at, signBefore};
    if (end > at) runs[count++] = {at, end, -signBefore};
    return count;
}

// Where the reader draws, placed as the scaler places vectors, so that an
// edge shared by a raster and a vector falls between the same two device
// pixels. The scaler puts a world coordinate at its scaled value plus an
// offset truncated to whole pixels: the device rectangle turned back
// through the scaler is the window, not the view extent, which may lie up
// to a pixel from it. On the antialiased surface vectors keep the exact
// scaled positions, which the reader's pixel centres sample. The aliased
// surface truncates a scaled coordinate towards zero too: a device pixel
// shows what lies at the end of its world interval that decides which
// vectors cover it (the right end of a column, the top of a row, where the
// scaled coordinate is not negative; the other end where it is), which the
// reader samples in one window per sign, the sample moved a millionth of a
// pixel into the interval. A rotated view, or a scaler without a view,
// draws the context's extent.
int RasterParts(const SLayerDrawContext& context, RasterPart parts[4]) {
    const RECT& device = context.deviceRect;
    parts[0] = {device, context.drawExtent};
    if (!context.scaler || context.scaler->IsRotated()) return 1;
    RECT corners = device;
    DRect view(1, 0, 0, 1);
    context.scaler->TransformRect(&view, &corners, 0);
    const LONG width = device.right - device.left;
    const LONG height = device.bottom - device.top;
    if (!IsFiniteRect(view) || !(view.xmax > view.xmin) || !(view.ymax > view.ymin) || width <= 0 || height <= 0)
        return 1;
    parts[0].window = view;
    if (dynamic_cast<CAggDC*>(context.surface)) return 1;

    const double xPixel = (view.xmax - view.xmin) / width;
    const double yPixel = (view.ymax - view.ymin) / height;
    // Columns left of the scaler's x offset, and rows below its y offset,
    // hold negative scaled coordinates.
    PixelRun columns[2];
    PixelRun rows[2];
    const int columnRuns = SplitRun(device.left, device.right, device.left - view.xmin / xPixel, -1, columns);
    const int rowRuns = SplitRun(device.top, device.bottom, device.top + view.ymax / yPixel, 1, rows);
    int count = 0;
    for (int r = 0; r < rowRuns; ++r) {
        for (int c = 0; c < columnRuns; ++c) {
            const PixelRun& x = columns[c];
            const PixelRun& y = rows[r];
            DRect window;
            window.xmin = view.xmin + (x.first - device.left + 0.5 * x.sign) * xPixel - x.sign * xPixel * 1e-6;
            window.xmax = window.xmin + (x.end - x.first) * xPixel;
            window.ymax = view.ymax - (y.first - device.top - 0.5 * y.sign) * yPixel - y.sign * yPixel * 1e-6;
            window.ymin = window.ymax - (y.end - y.first) * yPixel;
            parts[count++] = {RECT{x.first, y.first, x.end, y.end}, window};
        }
    }
    return count;
}

}  // namespace

int CBaseExtLayer::Draw(SLayerDrawContext* context, ILabeler*) {
    if (!GetVisible()) return 1;
    if (!context || !context->surface || !m_reader) return 0;
    CDrawDC* surface = context->surface;
    RasterPart parts[4];
    const int count = RasterParts(*context, parts);
    bool drawn = false;
    for (int i = 0; i < count; ++i) {
        RasterDrawRequest request{};
        request.hdc = surface->GetSafeHdc();
        request.image = surface->GetImage();
        request.ymax = parts[i].window.ymax;
        request.xmin = parts[i].window.xmin;
        request.xmax = parts[i].window.xmax;
        request.ymin = parts[i].window.ymin;
        request.left = parts[i].device.left;
        request.top = parts[i].device.top;
        request.right = parts[i].device.right;
        request.bottom = parts[i].device.bottom;
        request.transparent = 1;
        request.backColor = context->backColor;
        if (m_reader->Draw(&request)) drawn = true;
    }
    if (drawn) surface->SetDrawn();
    return drawn ? 1 : 0;
}

int CBaseExtLayer::GetPixelValue(double x, double y) { return m_reader ? m_reader->GetPixelColor(x, y) : -1; }

void CBaseExtLayer::Close() {
    CFileFormat* reader = m_reader;
    m_reader = nullptr;
    if (reader) reader->Close();
}

namespace {

class CExtLayer final : public CBaseExtLayer {
public:
    using CBaseExtLayer::CBaseExtLayer;
};

std::u16string Upper(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return text;
}

}  // namespace

ILayer* OpenRasterLayer(std::u16string_view path, CExtFormats& modules, std::u16string* refusal) {
    const std::u16string text(path);
    const std::u16string extension = Upper(GetFileExtension(path));
    CFileFormat* reader = nullptr;
    bool opened = false;
    std::u16string why;
    if (extension == u".TIF" || extension == u".TIFF") {
        opened = CreateFileFormat<CTifFormat>(text.c_str(), &reader, &why);
    } else if (extension == u".JPG" || extension == u".JPEG") {
        opened = CreateFileFormat<CGeoJpegFormat>(text.c_str(), &reader, &why);
    } else if (extension == u".ECW" || extension == u".JP2" || extension == u".JPC" || extension == u".J2K" ||
               Upper(text.substr(0, 5)) == u"ECWP:") {
        opened = CreateFileFormat<CECWFormat>(text.c_str(), &reader, &why);
    }
    if (!opened) {
        reader = nullptr;
        bool asked = false;
        std::u16string moduleRefusal;
        opened = modules.Open(text.c_str(), &reader, &asked, &moduleRefusal);
        if (!opened && asked) why = moduleRefusal.empty() ? RasterFileRefusal(text) : moduleRefusal;
    }
    if (!opened || !reader) {
        if (refusal) *refusal = why;
        return nullptr;
    }
    auto* layer = new (std::nothrow) CExtLayer(reader);
    if (!layer) {
        reader->Close();
        return nullptr;
    }
    layer->AddRef();
    return layer;
}

}  // namespace korvel
