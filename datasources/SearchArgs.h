// The record a layer search hands to a data source: a region, how records
// must relate to it, an optional compiled filter and an optional expression
// text passed through to the source unparsed.
#ifndef KORVEL_DATASOURCES_SEARCHARGS_H
#define KORVEL_DATASOURCES_SEARCHARGS_H

#include "datasources/IExpression.h"
#include "datasources/ISearchRegion.h"
#include "platform/comrt/ComPtr.h"

#include <string>
#include <utility>

namespace korvel {

class SearchArgs {
public:
    // The search methods: records inside the region, or records meeting it
    // (any non-zero value).
    static constexpr int kInside = 0;
    static constexpr int kIntersect = 1;

    SearchArgs() = default;
    SearchArgs(ISearchRegion* searchRegion, int searchMethod) : region(searchRegion), method(searchMethod) {}
    SearchArgs(ISearchRegion* searchRegion, int searchMethod, IExpression* filterExpression)
        : region(searchRegion), method(searchMethod), filter(filterExpression) {}

    // Counted; may be null.
    ComPtr<ISearchRegion> region;
    // kInside (0) or any other value for intersection.
    int method = 0;
    // Counted; may be null.
    ComPtr<IExpression> filter;
    // Empty unless the layer passes its expression to the source unparsed.
    std::u16string expressionText;
};

}  // namespace korvel

#endif
