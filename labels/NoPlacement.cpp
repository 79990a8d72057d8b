// Label and callout placement as long as the label engine is not part of
// the build: a render places no labels and draws no callouts, and layers
// draw their features without handing labels over.
#include "labels/ICalloutList.h"
#include "labels/ILabeler.h"

namespace korvel {

std::unique_ptr<ILabeler> CreateLabeler() { return nullptr; }

void PlaceAndDrawCallouts(SLayerDrawContext*, ICalloutList*) {}

}  // namespace korvel
