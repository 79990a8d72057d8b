/*
 * Filters candidate records by region and expression and collects the ids that pass into a
 * CSearchRecset. RunRegionSearch gets its candidates from a rectangle query and hands them to
 * RunRegionSearchOver, which calls PassesRegionSearch on each. The ids come from the candidates,
 * but the resulting cursor reads through `access`, so both must number records alike.
 */
#include "datasources/cursors/RegionSearch.h"

#include "datasources/IRecset.h"
#include "datasources/cursors/CSearchRecset.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

bool PassesRegionSearch(IRecset* candidates, const SearchArgs& args, DRect* bounds) {
    *bounds = DRect();
    int pass = 1;
    if (args.region) {
        ComPtr<IShape> shape;
        // Passing 0 lets the cursor refill its own shape; the reference taken here ends with this
        // block, before the candidates move on.
        if (!candidates->GetShape(shape.put(), 0) || !shape) return false;
        pass = args.method == SearchArgs::kInside ? args.region->ContainsShape(shape.get())
                                                  : args.region->IntersectsShape(shape.get());
        shape->GetExtent(bounds);
    } else if (!candidates->GetBounds(bounds)) {
        bounds->SetEmpty();
    }
    if (pass && args.filter) {
        ComPtr<IShapeAttr> attributes;
        int value = 0;
        // Runs only for records that passed the region test. Missing attributes or a failed
        // evaluation reject the record, and `value` counts only after a successful evaluation.
        pass = candidates->GetAttributes(attributes.put()) && attributes &&
               args.filter->EvaluateBool(attributes.get(), &value) && value;
    }
    return pass != 0;
}

int RunRegionSearch(IGeoDS* source, IDirectAccess* access, const SearchArgs& args, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    try {
        // The extent only when there is no region: an in-memory source may
        // have to walk its records for it.
        DRect query;
        // A region that cannot give its bounds falls back to the source's extent, which widens the
        // query but leaves the region test to decide.
        if (!args.region || !args.region->GetBounds(&query)) source->GetExtent(&query);

        ComPtr<IRecset> candidates;
        if (!source->SearchRect(query, candidates.put()) || !candidates) return 0;
        return RunRegionSearchOver(candidates.get(), access, args, result);
    } catch (const std::exception&) {
        return 0;
    }
}

int RunRegionSearchOver(IRecset* candidates, IDirectAccess* access, const SearchArgs& args, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    if (!candidates) return 0;
    try {
        ComPtr<CSearchRecset> found(new CSearchRecset(access));
        VARIANT id;
        // GetFeatureID clears the variant before writing, so it must be initialised before the
        // first pass.
        VariantInit(&id);
        for (int more = candidates->MoveFirst(); more; more = candidates->MoveNext()) {
            DRect bounds;
            // An exception from this test ends the whole search with 0, and the entries found so
            // far are released.
            if (!PassesRegionSearch(candidates, args, &bounds)) continue;
            int32_t number;
            const bool haveId = candidates->GetFeatureID(&id) && FeatureIdToInt32(&id, &number);
            VariantClear(&id);
            // A record without an id that converts to int32_t is left out, even though it passed.
            if (!haveId) continue;
            found->Append(number, bounds);
        }
        if (found->Ids().empty()) return 0;
        found->SetPosition(0);
        *result = found.detach();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace korvel
