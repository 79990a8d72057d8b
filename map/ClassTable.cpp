#include "map/ClassTable.h"

namespace korvel {

namespace {

constexpr ClassFactoryEntry kFactories[] = {
    {nullptr, nullptr},
};

}  // namespace

std::span<const ClassFactoryEntry> ClassFactoryTable() {
    // The first row only keeps the array non-empty.
    return std::span<const ClassFactoryEntry>(kFactories).subspan(1);
}

}  // namespace korvel
