/*
 * Counts edits in one relaxed atomic, so concurrent edits are counted but order no other memory.
 */
#include "geometry/shape/ShapeEditEpoch.h"

#include <atomic>

namespace korvel {

namespace {
std::atomic<uint64_t> g_edits{0};
}  // namespace

void NoteShapeEdit() noexcept { g_edits.fetch_add(1, std::memory_order_relaxed); }

uint64_t ShapeEditEpoch() noexcept { return g_edits.load(std::memory_order_relaxed); }

}  // namespace korvel
