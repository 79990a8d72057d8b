// A coordinate system as PROJ sees it: the coordinate reference system made
// from a definition text, the transformations into it from other systems,
// and the scratch arrays of the transforms.
#ifndef KORVEL_GEOMETRY_COORDSYS_CNATIVEPROJECTION_H
#define KORVEL_GEOMETRY_COORDSYS_CNATIVEPROJECTION_H

#include "geometry/CPointFloat64.h"
#include "geometry/coordsys/ProjHandles.h"

#include <string>
#include <vector>

namespace korvel {

// Not thread-safe: PROJ objects belong to this object's own context, and
// the scratch arrays are reused from one transform to the next. Two
// threads must not transform into the same system at once; a source system
// is only read (its definition text).
class CNativeProjection {
public:
    CNativeProjection() = default;
    CNativeProjection(const CNativeProjection&) = delete;
    CNativeProjection& operator=(const CNativeProjection&) = delete;
    virtual ~CNativeProjection();

    // Makes the system from a definition text (without "+type=crs", which
    // is added here: without it PROJ makes an operation, not a system).
    // 1/0; on 0 nothing is made.
    int Make(const std::string& definition);
    [[nodiscard]] bool IsMade() const { return crs_ != nullptr; }
    // The text the system was made from; empty until made.
    [[nodiscard]] const std::string& Definition() const { return definition_; }
    // Forgets the system and every cached transformation; the scratch
    // arrays stay.
    void Free();

    // Transforms n points from `source` into this system, in place. Both
    // must be made. Geographic coordinates are degrees (longitude first),
    // projected ones in the system's linear unit. A point PROJ cannot
    // transform becomes (HUGE_VAL, HUGE_VAL) and the call still succeeds;
    // 0 (points unchanged) when the transformation cannot be made or PROJ
    // fails as a whole.
    int Transform(const CNativeProjection& source, CPointFloat64* points, int n);

    // Frees the scratch arrays.
    void ReleaseBuffers();

    // The number of doubles each scratch array holds (for tests).
    [[nodiscard]] size_t ScratchCapacity() const { return xs_.capacity(); }

private:
    // The way from one source into this system: one PROJ operation, or two
    // with geographic WGS 84 between them.
    struct SCachedOperation {
        std::string sourceDefinition;
        ProjObjectPtr firstStep;  // null for a single step
        ProjObjectPtr operation;
    };

    const SCachedOperation* OperationFrom(const std::string& sourceDefinition);

    // Declared first so that it is destroyed after the objects made in it.
    ProjContextPtr ctx_;
    ProjObjectPtr crs_;
    std::string definition_;
    std::vector<SCachedOperation> operations_;
    std::vector<double> xs_;
    std::vector<double> ys_;
};

}  // namespace korvel

#endif
