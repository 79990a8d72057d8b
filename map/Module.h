// The module-level objects: built when the library is loaded, in this order,
// and destroyed in reverse order when it is unloaded.
#ifndef KORVEL_MAP_MODULE_H
#define KORVEL_MAP_MODULE_H

#include "drawing/raster/CExtFormats.h"

#include <mutex>

namespace korvel {

// The application object. On this platform the library is its own module:
// there is no framework state to start, no stream limit to raise (the C
// library has none) and no ECW SDK; GEOS contexts are made per thread on
// first use, with handlers that discard its messages. Its start-up hands
// the points and Shape objects the search regions and the label point they
// cannot link to from geometry.
struct CKorvelApp {
    CKorvelApp();
    ~CKorvelApp();
};

struct CKorvelModule {
    CKorvelApp app;
    // Held by every Map while it tears down its drawing objects.
    std::recursive_mutex mapTearDownLock;
    // The raster format modules beside the library.
    CExtFormats extFormats;
    // The lock around every call into the MapInfo table reader lives with
    // the reader (MapInfoLibraryLock), below the Map.
};

CKorvelModule& Module();

}  // namespace korvel

#endif
