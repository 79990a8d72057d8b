// Builds a network file from a line layer: a first pass collects the end
// points of the usable roads as nodes, a second adds one link per road,
// longest first, with its length, one-way direction and speed.
//
// A road is usable when its parts chain exactly (each part starts where the
// previous one ended); its link runs from the first point of the first part
// to the last point of the last part. Speeds come from the speed field, else
// from the road-class table by the road-class field, else DefaultSpeed, all
// in SpeedUnit, and are stored in whole metres per second.
#ifndef KORVEL_ROUTING_BUILDER_CROUTENETBUILDER_H
#define KORVEL_ROUTING_BUILDER_CROUTENETBUILDER_H

#include "geometry/CPointFloat64.h"
#include "geometry/IShape.h"
#include "routing/IRouteProgress.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvel {

struct IShapeAttr;

// eSpeedUnit
inline constexpr int kSpeedMilesPerHour = 0;
inline constexpr int kSpeedKilometresPerHour = 1;

class CRouteNetBuilder {
public:
    // Answers 1 when at least one road was handled (the file is written
    // whenever the build gets that far). Failures raise CRouteEx with the
    // reason, or the framework's exceptions.
    int BuildNetwork(std::u16string_view mapFile, std::u16string_view networkFile, IRouteProgress* progress);

    // The class text is upper-cased but not trimmed; the speed is truncated
    // (outside the 32-bit range: INT32_MIN). An existing class is replaced.
    void AddRoadClass(std::u16string_view roadClass, double speed);
    // Replaces the table by the "RoadClasses" section of an INI file;
    // 1 when the section was read.
    int LoadRoadClasses(std::u16string_view iniFile);

    // Settings; setters ignore values they do not accept.
    [[nodiscard]] int32_t MapUnit() const { return mapUnit_; }
    void SetMapUnit(int32_t unit) { mapUnit_ = unit; }
    [[nodiscard]] const std::u16string& SpeedField() const { return speedField_; }
    void SetSpeedField(std::u16string_view name) { speedField_ = name; }
    [[nodiscard]] double DefaultSpeed() const { return defaultSpeed_; }
    void SetDefaultSpeed(double speed);
    [[nodiscard]] int SpeedUnit() const { return speedUnit_; }
    void SetSpeedUnit(int unit);
    [[nodiscard]] const std::u16string& RoadClassField() const { return roadClassField_; }
    void SetRoadClassField(std::u16string_view name) { roadClassField_ = name; }
    [[nodiscard]] const std::u16string& OneWayRoadField() const { return oneWayField_; }
    void SetOneWayRoadField(std::u16string_view name) { oneWayField_ = name; }
    [[nodiscard]] const std::u16string& FromToValue() const { return fromTo_; }
    void SetFromToValue(std::u16string_view value);
    [[nodiscard]] const std::u16string& ToFromValue() const { return toFrom_; }
    void SetToFromValue(std::u16string_view value);
    [[nodiscard]] const std::u16string& ClosedRoadValue() const { return closed_; }
    void SetClosedRoadValue(std::u16string_view value);

    // A speed in SpeedUnit as whole metres per second (0 .. 65535).
    [[nodiscard]] uint16_t ToMetresPerSecond(double speed) const;
    // The road's length in decimetres, truncated and clamped to 0 .. INT32_MAX.
    [[nodiscard]] int32_t LinkLength(IShape* shape) const;

private:
    struct SFields {
        int oneWay = -1;
        int speed = -1;
        int roadClass = -1;
    };
    // 0 closed, 1 both directions, 2 one-way as digitised, 3 one-way against.
    int GetOneWayKind(IShapeAttr* attributes, const SFields& fields) const;
    uint16_t GetLinkSpeed(IShapeAttr* attributes, const SFields& fields) const;

    int32_t mapUnit_ = 9093;
    std::u16string speedField_;
    double defaultSpeed_ = 25.0;
    int speedUnit_ = kSpeedMilesPerHour;
    std::u16string roadClassField_;
    std::u16string oneWayField_;
    std::u16string fromTo_;
    std::u16string toFrom_;
    std::u16string closed_;
    std::unordered_map<std::u16string, int32_t> roadClasses_;
};

// The first point of the first part and the last point of the last part of
// a line whose parts chain exactly; false for anything else (and for ends
// that are not finite numbers).
bool GetChainEnds(IShape* shape, CPointFloat64* first, CPointFloat64* last);

// The length of a line in metres: summed on the sphere for a network in
// degrees, else the planar length converted from the map unit.
double ShapeLengthMetres(IShape* shape, int32_t mapUnit);
// The same for the points of a one-part line, to the last bit.
double LineLengthMetres(std::span<const CPointFloat64> points, int32_t mapUnit);

}  // namespace korvel

#endif
