/*
 * Pairs class identifiers with the functions that make their objects, in one constant table that
 * CreateUtil searches from the front, calling the creator of the first match. The rows hold only
 * addresses, so no object exists until a creator is called. Making another class available takes
 * its header here and a row in the table.
 */
#include "map/ClassTable.h"

#include "drawing/symbols/CCSymbol.h"
#include "datasources/memory/CPointDataSource.h"
#include "datasources/ado/CDataSource.h"
#include "datasources/recordset/CCRecordset.h"
#include "datasources/recordset/CCStatistics.h"
#include "datasources/tools/CTools.h"
#include "drawing/text/CCFont.h"
#include "geometry/objects/CCShape.h"
#include "geometry/objects/CCoordSystem.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "geometry/objects/CPointObj.h"
#include "geometry/objects/CPointsObj.h"
#include "labels/callouts/CCallout.h"
#include "labels/callouts/CCallouts.h"
#include "map/CCTileLayer.h"
#include "map/CChartRenderer.h"
#include "map/CDynamicLayer.h"
#include "map/CFeature.h"
#include "map/CFeatureRenderer.h"
#include "map/CGeoLayer.h"
#include "map/CGeoMap.h"
#include "map/CLegend.h"
#include "map/CWmsLayer.h"
#include "routing/objects/CCTurnRestrictions.h"
#include "routing/objects/CNetwork.h"
#include "routing/objects/CNetworkBuilder.h"
#include "routing/objects/CRoute.h"

namespace korvel {

namespace {

// CreateUtil reads through the identifier pointer and calls the creator without testing either for
// null, so each row after the first needs both. Identifiers are compared by content, so row order
// would matter only if two rows held equal ones.
constexpr ClassFactoryEntry kFactories[] = {
    {nullptr, nullptr},
    {&CLSID_MyRectangle, &CreateMyRectangleObject},
    {&CLSID_Point, &CreatePointObject},
    {&CLSID_points, &CreatePointsObject},
    {&CLSID_Shape, &CreateShapeObject},
    {&CLSID_CoordSystem, &CreateCoordSystemObject},
    {&CLSID_Font, &CreateFontObject},
    {&CLSID_Map, &CreateMapObject},
    {&CLSID_Recordset, &CreateRecordsetObject},
    {&CLSID_Statistics, &CreateStatisticsObject},
    {&CLSID_Symbol, &CreateSymbolObject},
    {&CLSID_Feature, &CreateFeatureObject},
    {&CLSID_FeatureRenderer, &CreateFeatureRendererObject},
    {&CLSID_Layer, &CreateLayerObject},
    {&CLSID_Tools, &CreateToolsObject},
    {&CLSID_NetworkBuilder, &CreateNetworkBuilderObject},
    {&CLSID_Network, &CreateNetworkObject},
    {&CLSID_Route, &CreateRouteObject},
    {&CLSID_CTurnRestrictions, &CreateTurnRestrictionsObject},
    {&CLSID_DynamicPoints, &CreateDynamicPointsObject},
    {&CLSID_DynamicLayer, &CreateDynamicLayerObject},
    {&CLSID_dataSource, &CreateDataSourceObject},
    {&CLSID_CChartRenderer, &CreateChartRendererObject},
    {&CLSID_WmsLayer, &CreateWmsLayerObject},
    {&CLSID_CTileLayer, &CreateTileLayerObject},
    {&CLSID_Legend, &CreateLegendObject},
    {&CLSID_Callout, &CreateCalloutObject},
    {&CLSID_Callouts, &CreateCalloutsObject},
};

}  // namespace

// The span points into static storage and stays valid for the whole run. New rows belong after the
// null row: one placed before it would be cut off here, and the null row would reach the callers
// instead.
std::span<const ClassFactoryEntry> ClassFactoryTable() {
    // The first row only keeps the array non-empty.
    return std::span<const ClassFactoryEntry>(kFactories).subspan(1);
}

}  // namespace korvel
