// The Map's scaler: world <-> device transform, the full and visible
// extents, fitting a requested extent to the device while keeping its
// aspect ratio, zoom limits, rotation about the device centre and map
// scales (1:n) from the unit of the coordinates and the resolution.
//
// Every view change goes through Fit: the visible extent always has the
// device's aspect ratio. Before the first SetView with a non-empty extent
// there is no scale and every point maps to (0, 0).
//
// Device coordinates are computed in 64 bits and clamped to +-2^30 pixels,
// so a deep zoom on large projected coordinates (UTM northings at a few
// millimetres per pixel) neither wraps around nor lets the difference of
// two device coordinates overflow an int32.
#ifndef KORVEL_DRAWING_SCALER_CSCALER_H
#define KORVEL_DRAWING_SCALER_CSCALER_H

#include "drawing/IScaler.h"

#include <cstdint>

namespace korvel {

class CScaler final : public IScaler {
public:
    // The zoom-in limit at construction, in world units per pixel.
    static constexpr double kDefaultMinUnitsPerPixel = 5e-7;
    // EPSG degree: the unit the scaler assumes until the Map sets one.
    static constexpr int kDefaultUnit = 9102;

    CScaler() = default;

    void TransformRect(DRect* world, RECT* device, int toDevice) override;
    void WorldToDevice(const CPointFloat64* world, POINT* device, int count) override;
    void DeviceToWorld(const POINT* device, CPointFloat64* world, int count) override;
    double GetScale() override { return GetMapScale(); }
    BOOL IsRotated() override { return m_rotation != 0.0; }
    void GetVisibleExtent(DRect* out) override;
    double GetRotation() override { return m_rotation; }

    // WorldToDevice that keeps only the points differing from the one kept
    // before them (the first always); returns how many were kept.
    //
    // With `exact`, each kept point's device position before truncation
    // goes there too (x, y pairs): what a surface that draws partial pixels
    // places, so that an edge keeps its place within its pixel. A position
    // beyond the device limit is given as the whole point. Such a surface
    // also sees what an outline does inside one pixel, so then the points
    // near the device (see kOutlineReach) that matter inside a pixel are
    // kept as well, each with the run's whole point:
    // - for a line (`areas` false), every point that changes the exact
    //   path by more than kOutlineTolerance: a point is dropped only where
    //   the exact segment between the points kept around it passes within
    //   it (a stroke shows a line that wiggles inside a pixel by the ink of
    //   its length; wiggles of a sixteenth of a pixel add next to none,
    //   while the stroker pays for every point);
    // - for the rings of a fill (`areas` true), of each run of points inside
    //   one pixel its first point, its last, and between them at most a
    //   point that sweeps the same area inside the pixel (a run that turns
    //   back is cut in two at a point that stays, and each half alike): a
    //   rasteriser that sums per pixel the cover and the area of the
    //   outline's segments there covers every pixel as it would from all
    //   the points.
    // Without `exact` the result is the same as ever, and removing the
    // repeats from the result with `exact` gives it.
    static constexpr double kOutlineTolerance = 1.0 / 16;
    // Beyond this many pixels off the device rectangle only the distinct
    // points are kept.
    static constexpr int kOutlineReach = 64;
    int WorldToDeviceDistinct(const CPointFloat64* world, POINT* device, int count, double* exact = nullptr,
                              bool areas = false);

    // Exact placement, for a surface that draws partial pixels: a world
    // point lies at (x - x-min) x scale device pixels from the left and
    // (y - y-min) x scale above the bottom of the visible extent, with no
    // whole-pixel offset in between, and its whole point is the pixel it
    // lies in (the floor). Every conversion follows it while it is on:
    // whole and exact points, rectangles and device to world. Off at
    // construction, where the offsets truncated to whole pixels place
    // points.
    void SetExactPlacement(bool on) { m_exactPlacement = on; }
    bool GetExactPlacement() const { return m_exactPlacement; }

    // One point either way.
    void ConvertPoint(CPointFloat64* world, POINT* device, int toDevice);

    // Makes `extent` (normalised) the full extent and fits it to `device`.
    // Ignored for a device narrower or lower than one pixel.
    void SetView(const RECT& device, const DRect& extent);
    // Stores the device rectangle and refits the visible extent.
    void SetDeviceRect(const RECT& device);
    // Normalises and fits; 1 when a view results.
    BOOL SetVisibleExtent(const DRect& extent);
    BOOL CenterAt(const CPointFloat64& point);
    void ZoomIn(const CPointFloat64& point);
    void ZoomOut(const CPointFloat64& point);
    // The view at the scale 1:x about the current centre; 0 without change
    // for x <= 0 or an empty device.
    BOOL SetMapScale(double x);
    void ZoomScale(const CPointFloat64& point, double x);
    double GetMapScale();
    // The scale at which `worldWidth` in `unit` fills `pixelWidth` pixels.
    double CalculateScale(double worldWidth, int unit, int pixelWidth);
    // Converts between EPSG units; angular units are measured at the centre
    // of the visible extent.
    double ConvertDistance(double value, int fromUnit, int toUnit);
    // World units per pixel of the view; 0 without a view.
    double GetUnitsPerPixel();
    void SetRotation(double degrees);
    int GetUnit() const { return m_unit; }
    void SetUnit(int unit) { m_unit = unit; }
    // Kept only when n > 0.
    void SetDpi(int n) {
        if (n > 0) m_dpi = n;
    }
    // The set resolution, else the display's (at least 72).
    int GetDpi();
    void SetUseCenter(int flag) { m_useCenter = flag ? 1 : 0; }
    int GetUseCenter() const { return m_useCenter; }
    double GetMinUnitsPerPixel() const { return m_minUnitsPerPixel; }
    void SetMinUnitsPerPixel(double value) { m_minUnitsPerPixel = value; }

    const DRect& GetFullExtent() const { return m_fullExtent; }
    // The unrotated visible extent, as fitted.
    const DRect& GetFittedExtent() const { return m_visibleExtent; }
    const RECT& GetDeviceRect() const { return m_deviceRect; }
    double GetPixelsPerUnit() const { return m_scale; }

private:
    // The unrotated transform of one point, set up once per loop.
    class CUnrotated;
    int Fit(DRect requested);
    void SetDeviceRectOnly(const RECT& device);
    void ApplyZoomInLimit(DRect& extent, int deviceWidth, int deviceHeight) const;
    double InchesPerUnit(int unit) const;
    POINT ToDevice(const CPointFloat64& world) const;
    // Device coordinates before truncation, unrotated, and back.
    double PlacedX(double x) const;
    double PlacedY(double y) const;
    double WorldX(double deviceX) const;
    double WorldY(double deviceY) const;
    // The device position before truncation, turned with the map.
    void Placed(const CPointFloat64& world, double* x, double* y) const;
    // A placed coordinate as a whole device coordinate.
    int64_t Whole(double placed) const;
    void ToDeviceExact(const CPointFloat64& world, POINT whole, double* exact) const;
    // The device rectangle widened by kOutlineReach.
    RECT NearDevice() const;
    template <class Convert>
    int KeepShape(const CPointFloat64* world, POINT* device, int count, double* exact, Convert convert) const;
    template <class Convert>
    int KeepArea(const CPointFloat64* world, POINT* device, int count, double* exact, Convert convert) const;
    CPointFloat64 ToWorld(POINT device) const;
    POINT TurnAboutCentre(int64_t x, int64_t y, double m11, double m12, double m21, double m22) const;

    DRect m_fullExtent;
    DRect m_visibleExtent;
    double m_scale = 0.0;  // pixels per world unit
    int64_t m_offsetX = 0;
    int64_t m_offsetY = 0;
    bool m_exactPlacement = false;
    // The exact placement's origin: the visible extent's x-min and y-min,
    // and the device height.
    double m_originX = 0.0;
    double m_originY = 0.0;
    double m_originHeight = 0.0;
    RECT m_deviceRect{0, 0, 0, 0};
    double m_minUnitsPerPixel = kDefaultMinUnitsPerPixel;
    int m_unit = kDefaultUnit;
    int m_dpi = -1;
    int m_useCenter = 0;
    int m_centerX = 0;
    int m_centerY = 0;
    double m_m11 = 1.0;
    double m_m12 = 0.0;
    double m_m21 = 0.0;
    double m_m22 = 1.0;
    double m_rotation = 0.0;
};

// x-min <= x-max and y-max >= y-min, by swapping. The canonical empty
// rectangle stays empty: "no extent" must not turn into a unit square.
[[nodiscard]] DRect NormalizeRect(const DRect& rect);

}  // namespace korvel

#endif
