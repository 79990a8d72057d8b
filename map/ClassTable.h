// The classes CreateUtil makes, each with the function that creates it.
#ifndef KORVEL_MAP_CLASSTABLE_H
#define KORVEL_MAP_CLASSTABLE_H

#include <korvel/korvel.h>

#include <span>

namespace korvel {

struct ClassFactoryEntry {
    const CLSID* clsid;
    // A new object with one reference, or null when memory ran out.
    IDispatch* (*create)();
};

// Only classes that exist are listed: any other identifier is unknown.
std::span<const ClassFactoryEntry> ClassFactoryTable();

}  // namespace korvel

#endif
