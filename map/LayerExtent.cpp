/*
 * Takes the layer's own extent when it has one, and otherwise unites the record bounds, a slow
 * path confined to database sources.
 */
#include "map/LayerExtent.h"

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "map/ILayer.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

DRect LayerExtent(ILayer* layer) {
    DRect extent;
    if (!layer) return extent;
    // A failed call may leave values behind; emptying them lets failure follow the same path as an
    // unknown extent.
    if (!layer->GetExtent(&extent)) extent.SetEmpty();
    ComPtr<IGeoDS> source;
    if (!extent.IsEmpty() || !layer->GetDataSource(source.put()) || !source ||
        source->GetSourceKind() != SourceKind::Database)
        return extent;
    // A host's table may not know its extent: its records' bounds make it.
    ComPtr<IRecset> records;
    if (source->GetAllRecords(records.put()) && records) {
        for (int more = records->MoveFirst(); more; more = records->MoveNext()) {
            DRect bounds;
            if (records->GetBounds(&bounds)) extent.Union(bounds);
        }
    }
    return extent;
}

}  // namespace korvel
