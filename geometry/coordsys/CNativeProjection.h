// A coordinate system as PROJ sees it: the coordinate reference system made
// from a definition text, the transformations into it from other systems,
// and the scratch arrays of the transforms.
#ifndef KORVEL_GEOMETRY_COORDSYS_CNATIVEPROJECTION_H
#define KORVEL_GEOMETRY_COORDSYS_CNATIVEPROJECTION_H

#include "geometry/CPointFloat64.h"
#include "geometry/coordsys/ProjHandles.h"

#include <mutex>
#include <string>
#include <vector>

namespace korvel {

// Safe to use from several threads: every member takes the object's lock,
// and PROJ's objects and context, the cached transformations and the
// scratch arrays are only touched under it (PROJ objects and contexts must
// never be used from two threads at once). Transforms into one system
// therefore run one at a time; transforms into different systems run side
// by side. A source system is only read (its definition text).
class CNativeProjection {
public:
    CNativeProjection() = default;
    CNativeProjection(const CNativeProjection&) = delete;
    CNativeProjection& operator=(const CNativeProjection&) = delete;
    virtual ~CNativeProjection();

    // Makes the system from a definition text (without "+type=crs", which
    // is added here: without it PROJ makes an operation, not a system).
    // 1/0; on 0 nothing is made. Made already from the same text: 1 at once.
    int Make(const std::string& definition);
    [[nodiscard]] bool IsMade() const;
    // The text the system was made from; empty until made.
    [[nodiscard]] std::string Definition() const;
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
    [[nodiscard]] size_t ScratchCapacity() const;

private:
    // The way from one source into this system: one PROJ operation, or two
    // with geographic WGS 84 between them.
    struct SCachedOperation {
        std::string sourceDefinition;
        ProjObjectPtr firstStep;  // null for a single step
        ProjObjectPtr operation;
    };

    // The lock is held for these.
    const SCachedOperation* OperationFrom(const std::string& sourceDefinition);
    void FreeLocked();
    void ReleaseBuffersLocked();

    mutable std::mutex mutex_;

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
