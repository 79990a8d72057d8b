// A process-wide count of the edits hosts make to geometry through the
// automation shape objects (Point, MyRectangle, points, Shape).
//
// Stores that keep a host's shape objects by reference (the DynamicLayer's
// items) index their bounds; a host may move such an object at any time
// without telling the store. Only objects a store keeps are counted (the
// store marks them); a store compares the count with the value it saw when
// it last checked its bounds, and checks them again only when a kept
// object was edited since.
#ifndef KORVEL_GEOMETRY_SHAPE_SHAPEEDITEPOCH_H
#define KORVEL_GEOMETRY_SHAPE_SHAPEEDITEPOCH_H

#include <atomic>
#include <cstdint>

namespace korvel {

void NoteShapeEdit() noexcept;
[[nodiscard]] uint64_t ShapeEditEpoch() noexcept;

// Embedded in each automation shape object; every member that changes the
// object's geometry calls NoteEdit. Marked objects stay marked.
class CShapeEditWatch {
public:
    void Watch() noexcept { watched_.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool IsWatched() const noexcept { return watched_.load(std::memory_order_relaxed); }
    void NoteEdit() const noexcept {
        if (IsWatched()) NoteShapeEdit();
    }

private:
    std::atomic<bool> watched_{false};
};

}  // namespace korvel

#endif
