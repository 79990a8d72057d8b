// Callouts as long as their placement is not part of the build: a render
// draws no callouts.
#include "labels/ICalloutList.h"

namespace korvel {

void PlaceAndDrawCallouts(SLayerDrawContext*, ICalloutList*) {}

}  // namespace korvel
