#include "datasources/ado/CADODS.h"

#include "datasources/FindFieldIndex.h"
#include "datasources/SearchArgs.h"
#include "datasources/TrimRight.h"
#include "datasources/ZeroOnThrow.h"
#include "datasources/ado/CADOAttrImpl.h"
#include "datasources/ado/CADORecset.h"
#include "datasources/ado/CADOSearchRecset.h"
#include "datasources/ado/CommandTable.h"
#include "datasources/cursors/RegionSearch.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/OleDate.h"
#include "platform/comrt/WideString.h"

#include <cstdio>
#include <map>
#include <optional>
#include <utility>

namespace korvel {

namespace {

// The field names a source looks columns up by.
class AdoFieldNames final : public IFieldDesc {
public:
    explicit AdoFieldNames(AdoFieldCache& fields) : fields_(fields) {}
    int GetFieldCount() override { return fields_.Count(); }
    int GetFieldName(int index, IString* name) override {
        name->SetText(DescribeAdoField(fields_.Get(index)).name.c_str());
        return 1;
    }
    int GetFieldWidth(int) override { return 0; }
    int GetFieldDecimals(int) override { return 0; }
    int GetFieldType(int) override { return 0; }

private:
    AdoFieldCache& fields_;
};

// A field name as Find reads it: in brackets when it holds anything but
// letters, digits and underscores.
std::u16string CriteriaName(const std::u16string& name) {
    for (char16_t c : name)
        if (!(c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x80))
            return u"[" + name + u"]";
    return name;
}

// The Find criteria for a key. Quotes inside a text key are doubled, so a
// key such as Côte d'Ivoire finds its row.
bool BuildCriteria(const std::u16string& field, const Variant& key, std::u16string* criteria) {
    const std::u16string name = CriteriaName(field);
    if (key.IsNull() || key.IsEmpty()) return false;
    if (key.vt() == VT_DATE) {
        OleDateParts parts;
        int month = -1, day = -1, year = -1;
        if (OleDateToParts(key.get().date, parts)) month = parts.month, day = parts.day, year = parts.year;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "'%i/%i/%i'", month, day, year);
        std::u16string literal;
        for (const char* p = buffer; *p; ++p) literal += static_cast<char16_t>(*p);
        *criteria = name + u" = " + literal;
        return true;
    }
    if (key.vt() == VT_BSTR) {
        std::u16string quoted;
        for (char16_t c : TrimRight(key.ToText())) {
            if (c == u'\'') quoted += u'\'';
            quoted += c;
        }
        *criteria = name + u" = '" + quoted + u"'";
        return true;
    }
    *criteria = name + u" = " + key.ToText();
    return true;
}

bool IsBinaryAdoType(int type) { return type == 128 || type == 204 || type == adLongVarBinary; }

// The field named `name` as SQLite compares names; -1 when none is.
int FindSqlField(AdoFieldCache& fields, std::u16string_view name) {
    for (int i = 0; i < fields.Count(); ++i)
        if (EqualsSqlName(DescribeAdoField(fields.Get(i)).name, name)) return i;
    return -1;
}

// The geometry GDAL declares for a column of the recordset.
struct DeclaredGeometry {
    std::u16string column;  // the recordset's field; empty when none is declared
    std::u16string format;  // as "geometry_columns" gives it; empty when unknown
    int shapeKind = -1;     // -1 when the type is generic or not recorded
};

// The kind of a geometry type as "geometry_columns" records it (the OGC
// codes, with or without the ISO Z and M thousands); -1 for the generic
// types and any other.
int ShapeKindOfGeometryType(const Variant& type) {
    if (type.vt() != VT_I4) return -1;
    int code = type.get().lVal;
    if (code >= 1000 && code < 4000) code %= 1000;
    switch (code) {
        case 1: return ShapeKind::Point;
        case 2:
        case 5: return ShapeKind::Line;
        case 3:
        case 6: return ShapeKind::Polygon;
        case 4: return ShapeKind::MultiPoint;
        default: return -1;
    }
}

// One row of "geometry_columns": the table's geometry column, its format
// (the row's "geometry_format", GDAL's own layout: WKB, WKT or Spatialite;
// a SpatiaLite database has no such column and holds SpatiaLite geometry
// only) and kind.
struct GeometryColumnsRow {
    std::u16string column;
    std::u16string format;
    int shapeKind = -1;
};

// The "geometry_columns" rows of a table, read over the recordset's own
// connection from the table's schema (the database "main", "temp" or an
// attached one; empty for the default). None when the database has no
// such table or it cannot be read.
std::vector<GeometryColumnsRow> GeometryColumnsRows(_Recordset* recordset, const std::u16string& schema,
                                                    const std::u16string& table) {
    std::vector<GeometryColumnsRow> found;
    try {
        Variant connection;
        if (FAILED(recordset->get_ActiveConnection(connection.Out())) || connection.IsEmpty()) return found;
        const std::u16string from = schema.empty() ? u"geometry_columns" : SqlQuotedName(schema) + u".geometry_columns";
        const BStr query(std::u16string_view(u"SELECT * FROM " + from + u" WHERE f_table_name = " +
                                             SqlTextLiteral(table) + u" COLLATE NOCASE"));
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = query.get();
        ComPtr<_Recordset> entries;
        if (FAILED(OpenClientRecordset(text, connection.get(), adCmdText, entries.put())) || !entries) return found;
        AdoFieldCache rows(FieldsOf(entries.get()).get());
        const int column = FindSqlField(rows, u"f_geometry_column");
        const int format = FindSqlField(rows, u"geometry_format");
        const int type = FindSqlField(rows, u"geometry_type");
        for (; column >= 0 && !AtEndOf(entries.get()); AdoCheck(entries->MoveNext())) {
            const Variant name = rows.Value(column);
            if (name.vt() != VT_BSTR) continue;
            GeometryColumnsRow row;
            row.column = name.ToText();
            if (type >= 0) row.shapeKind = ShapeKindOfGeometryType(rows.Value(type));
            if (format < 0) {
                row.format = u"SpatiaLite";
            } else if (const Variant value = rows.Value(format); value.vt() == VT_BSTR) {
                row.format = value.ToText();
            }
            found.push_back(std::move(row));
        }
        entries->Close();
    } catch (...) {
    }
    return found;
}

DeclaredGeometry Declared(AdoFieldCache& fields, int field, const GeometryColumnsRow& row) {
    return {DescribeAdoField(fields.Get(field)).name, row.format, row.shapeKind};
}

// A dynamic property of a field as text; empty when the field has none.
std::u16string FieldProperty(Field* field, const char16_t* name) {
    ComPtr<Properties> properties;
    if (FAILED(field->get_Properties(properties.put())) || !properties) return u"";
    const BStr key(name);
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    index.bstrVal = key.get();
    ComPtr<Property> property;
    Variant value;
    if (FAILED(properties->get_Item(index, property.put())) || !property || FAILED(property->get_Value(value.Out())) ||
        value.vt() != VT_BSTR)
        return u"";
    return value.ToText();
}

// The declared geometry among the recordset's fields by where each comes
// from (its base table and column, which the provider traces through
// sub-queries, views and WITH clauses, and which an alias does not hide):
// the first field whose base column is the one its table's
// "geometry_columns" row names.
DeclaredGeometry DeclaredByOrigin(_Recordset* recordset, AdoFieldCache& fields) {
    std::map<std::pair<std::u16string, std::u16string>, std::vector<GeometryColumnsRow>> tables;
    for (int i = 0; i < fields.Count(); ++i) {
        Field* field = fields.Get(i);
        const std::u16string table = FieldProperty(field, u"BASETABLENAME");
        const std::u16string column = FieldProperty(field, u"BASECOLUMNNAME");
        if (table.empty() || column.empty()) continue;
        const std::u16string schema = FieldProperty(field, u"BASESCHEMANAME");
        auto key = std::make_pair(schema, table);
        auto known = tables.find(key);
        if (known == tables.end())
            known = tables.emplace(std::move(key), GeometryColumnsRows(recordset, schema, table)).first;
        for (const GeometryColumnsRow& row : known->second)
            if (EqualsSqlName(row.column, column)) return Declared(fields, i, row);
    }
    return {};
}

// The declared geometry of the one table the recordset's command text
// reads (for a recordset whose fields do not say where they come from):
// the first "geometry_columns" row whose column the recordset has.
DeclaredGeometry DeclaredByCommandText(_Recordset* recordset, AdoFieldCache& fields) {
    BStr source;
    if (FAILED(recordset->get_Source(source.Out())) || source.empty()) return {};
    const std::optional<CommandTable> table = CommandTableOf(source.View());
    if (!table) return {};
    for (const GeometryColumnsRow& row : GeometryColumnsRows(recordset, table->schema, table->name))
        if (const int field = FindSqlField(fields, row.column); field >= 0) return Declared(fields, field, row);
    return {};
}

// The column holding the geometry GDAL declares for the recordset's
// table: found by the fields' origins, else by the command text, else a
// binary column named "GEOMETRY" or "WKB_GEOMETRY" (the names GDAL gives).
// No column when the recordset has none of these.
DeclaredGeometry DeclaredGeometryOf(_Recordset* recordset) {
    try {
        AdoFieldCache fields(FieldsOf(recordset).get());
        if (DeclaredGeometry declared = DeclaredByOrigin(recordset, fields); !declared.column.empty()) return declared;
        if (DeclaredGeometry declared = DeclaredByCommandText(recordset, fields); !declared.column.empty())
            return declared;
        for (int i = 0; i < fields.Count(); ++i) {
            const AdoFieldInfo info = DescribeAdoField(fields.Get(i));
            if ((EqualsNoCase(info.name, u"GEOMETRY") || EqualsNoCase(info.name, u"WKB_GEOMETRY")) &&
                IsBinaryAdoType(info.type))
                return {info.name, {}};
        }
    } catch (...) {
    }
    return {};
}

// Why a declared geometry cannot be read; "" when its format is one the
// source decodes (WKB, or a format nobody recorded).
std::u16string UnreadableGeometryReason(const DeclaredGeometry& declared) {
    if (declared.column.empty() || declared.format.empty() || EqualsSqlName(declared.format, u"WKB")) return u"";
    const std::u16string format = EqualsSqlName(declared.format, u"Spatialite") ? u"SpatiaLite" : declared.format;
    return u"The geometry column \"" + declared.column + u"\" holds " + format +
           u" geometry, which database layers do not read: store it as WKB, for example by copying the table "
           u"to a new file with ogr2ogr -lco FORMAT=WKB.";
}

// Why a recordset without any column the source reads geometry from is
// refused.
constexpr char16_t kNoGeometryReason[] =
    u"The recordset has no geometry a database layer reads: no WKB or ShapeData column (the one geometry_columns "
    u"names, or one named SHP_DATA, SHAPEDATA, GEOMETRY or WKB_GEOMETRY) and no X and Y columns.";

}  // namespace

CADODS::CADODS(_Recordset* recordset, Geometry geometry, const char16_t* shapeColumn, bool closes)
    : recordset_(recordset), closes_(closes), geometry_(geometry) {
    if (!recordset) throw AdoCallFailed(E_POINTER);
    fields_ = std::make_shared<AdoFieldCache>(FieldsOf(recordset).get());
    AdoFieldNames names(*fields_);
    switch (geometry) {
        case Geometry::Point:
            x_ = FindFieldIndex(&names, u"X");
            y_ = FindFieldIndex(&names, u"Y");
            if (x_ < 0 || y_ < 0) throw AdoCallFailed(E_INVALIDARG);
            shapeKind_ = ShapeKind::Point;
            break;
        case Geometry::ShapeColumn:
            shape_ = FindFieldIndex(&names, shapeColumn ? shapeColumn : u"");
            if (shape_ < 0) throw AdoCallFailed(E_INVALIDARG);
            break;
        case Geometry::None:
            shapeKind_ = ShapeKind::Point;
            break;
    }
}

AdoFieldCache& CADODS::OpenFields() {
    if (!fields_) throw AdoCallFailed(E_POINTER);
    return *fields_;
}

int CADODS::GetShapeKind() {
    if (geometry_ != Geometry::ShapeColumn) return ShapeKind::Point;
    if (shapeKind_ >= 0) return shapeKind_;
    return Guard([&] {
        ComPtr<IShape> shape;
        if (recordset_ && !AtEndOf(recordset_.get()) &&
            DecodeShapeValue(OpenFields().Value(shape_).get(), shape.put()) &&
            shape->GetShapeType() != ShapeKind::Null) {
            shapeKind_ = shape->GetShapeType();
            return shapeKind_;
        }
        // At the end, or on a row without (placeable) geometry, the row
        // tells nothing: the kind the table declares, else the first row
        // with a shape (found by a walk of its own, once: the walks of
        // cursors no longer move this recordset's row).
        if (declaredKind_ >= 0) return declaredKind_;
        if (!kindWalked_ && recordset_ && !AtEndOf(recordset_.get())) {
            kindWalked_ = true;
            ComPtr<CADORecset> walk(new CADORecset(this, 0, DRect()));
            for (int more = walk->MoveFirst(); more; more = walk->MoveNext()) {
                ComPtr<IShape> found;
                if (walk->GetShape(found.put(), 0) && found && found->GetShapeType() != ShapeKind::Null) {
                    shapeKind_ = found->GetShapeType();
                    return shapeKind_;
                }
            }
        }
        return ShapeKind::Point;
    });
}

const std::vector<CADODS::CachedRow>* CADODS::RowBounds() {
    if (rowBoundsRead_) return &rowBounds_;
    if (!recordset_) return nullptr;
    CursorTypeEnum cursor{};
    LockTypeEnum lock{};
    if (FAILED(recordset_->get_CursorType(&cursor)) || cursor != adOpenStatic ||
        FAILED(recordset_->get_LockType(&lock)) || lock != adLockReadOnly)
        return nullptr;
    VARIANT_BOOL bookmarks = VARIANT_FALSE;
    if (FAILED(recordset_->Supports(adBookmark, &bookmarks)) || !bookmarks) return nullptr;
    // One unfiltered walk reads every row's bounds as the filtered walks
    // would.
    std::vector<CachedRow> rows;
    ComPtr<CADORecset> walk(new CADORecset(this, 0, DRect()));
    for (int more = walk->MoveFirst(); more; more = walk->MoveNext()) {
        CachedRow row;
        if (!walk->GetBounds(&row.bounds)) row.bounds.SetEmpty();
        if (!walk->GetFeatureID(row.bookmark.Out())) throw AdoCallFailed(E_FAIL);
        rows.push_back(std::move(row));
    }
    rowBounds_ = std::move(rows);
    rowBoundsRead_ = true;
    return &rowBounds_;
}

int CADODS::GetExtent(DRect* extent) {
    if (!extent) return 0;
    if (extent_.IsEmpty() && !recordsExtentRead_ && recordset_ && geometry_ != Geometry::None) {
        // Read once, also when it stays empty: the rows cannot change.
        recordsExtentRead_ = true;
        extent_ = RecordsExtent();
    }
    *extent = extent_;
    return 1;
}

DRect CADODS::RecordsExtent() {
    DRect extent;
    try {
        if (const std::vector<CachedRow>* rows = RowBounds()) {
            for (const CachedRow& row : *rows) extent.Union(row.bounds);
            return extent;
        }
        ComPtr<CADORecset> walk(new CADORecset(this, 0, DRect()));
        for (int more = walk->MoveFirst(); more; more = walk->MoveNext()) {
            DRect bounds;
            if (walk->GetBounds(&bounds)) extent.Union(bounds);
        }
    } catch (...) {
        extent.SetEmpty();
    }
    return extent;
}

int CADODS::Search(int filter, const DRect& rect, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        if (!recordset_) return 0;
        ComPtr<CADORecset> cursor(new CADORecset(this, filter, rect));
        cursor->MoveFirst();
        *result = cursor.detach();
        return 1;
    });
}

int CADODS::SearchRect(const DRect& query, IRecset** result) { return Search(1, query, result); }

int CADODS::GetAllRecords(IRecset** result) { return Search(0, DRect(), result); }

int CADODS::SearchRegion(const SearchArgs& args, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        if (!recordset_) return 0;
        VARIANT_BOOL bookmarks = VARIANT_FALSE;
        if (FAILED(recordset_->Supports(adBookmark, &bookmarks)) || !bookmarks) return 0;
        ComPtr<IRecset> candidates;
        if (args.region) {
            DRect bounds;
            args.region->GetBounds(&bounds);
            if (!SearchRect(bounds, candidates.put())) return 0;
        } else if (!GetAllRecords(candidates.put())) {
            return 0;
        }
        ComPtr<CADOSearchRecset> found(new CADOSearchRecset(recordset_.get(), candidates.get()));
        VARIANT bookmark;
        VariantInit(&bookmark);
        for (int more = candidates->MoveFirst(); more; more = candidates->MoveNext()) {
            DRect bounds;
            if (!PassesRegionSearch(candidates.get(), args, &bounds)) continue;
            // A row that passed but has no bookmark fails the whole search.
            if (!candidates->GetFeatureID(&bookmark)) return 0;
            found->Append(bookmark, bounds);
            VariantClear(&bookmark);
        }
        if (!found->Count()) return 0;
        *result = found.detach();
        return 1;
    });
}

void CADODS::Close() {
    try {
        if (recordset_ && closes_) recordset_->Close();
    } catch (...) {
    }
    recordset_ = nullptr;
    fields_ = nullptr;
    rowBounds_.clear();
    rowBoundsRead_ = false;
}

int CADODS::GetFieldCount() {
    return Guard([&] { return recordset_ ? OpenFields().Count() : 0; });
}

int CADODS::GetFieldName(int index, IString* name) {
    return Guard([&] {
        if (!name || !recordset_) return 0;
        name->SetText(DescribeAdoField(OpenFields().Get(index)).name.c_str());
        return 1;
    });
}

int CADODS::GetFieldWidth(int index) {
    return Guard([&] {
        const AdoFieldInfo info = DescribeAdoField(OpenFields().Get(index));
        return FieldWidthOfAdo(FieldTypeOfAdo(info.type), info.definedSize, AdoFieldView::Source);
    });
}

int CADODS::GetFieldDecimals(int index) {
    return Guard([&] {
        const AdoFieldInfo info = DescribeAdoField(OpenFields().Get(index));
        return FieldDecimalsOfAdo(FieldTypeOfAdo(info.type), info.scale, AdoFieldView::Source);
    });
}

int CADODS::GetFieldType(int index) {
    return Guard([&] { return FieldTypeOfAdo(DescribeAdoField(OpenFields().Get(index)).type); });
}

int CADODS::FindRelatedRow(IShapeAttr* source, int sourceField, int tableField, int seek, IShapeAttr** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        if (!source || !recordset_) return 0;
        Variant key;
        if (!source->GetValue(sourceField, key.Out())) return 0;
        if (seek) {
            AdoCheck(recordset_->Seek(key.get(), adSeekFirstEQ));
        } else {
            std::u16string criteria;
            AdoCheck(recordset_->MoveFirst());
            if (tableField != keyNameField_) {
                keyName_ = DescribeAdoField(OpenFields().Get(tableField)).name;
                keyNameField_ = tableField;
            }
            if (!BuildCriteria(keyName_, key, &criteria)) return 0;
            const BStr text{std::u16string_view(criteria)};
            const BStr empty(u"");
            VARIANT start;
            VariantInit(&start);
            start.vt = VT_BSTR;
            start.bstrVal = empty.get();
            AdoCheck(recordset_->Find(text.get(), 0, adSearchForward, start));
        }
        if (AtEndOf(recordset_.get())) return 0;
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = 0;
        ComPtr<CADOAttrImpl> attributes(new CADOAttrImpl(fields_, id));
        *result = attributes.detach();
        return 1;
    });
}

int CADODS::HasOwnIndex() {
    return Guard([&] {
        if (!recordset_) return 0;
        VARIANT_BOOL supports = VARIANT_FALSE;
        AdoCheck(recordset_->Supports(adIndex, &supports));
        if (!supports) return 0;
        BStr index;
        AdoCheck(recordset_->get_Index(index.Out()));
        return index.empty() ? 0 : 1;
    });
}

bool OpenAdoLayer(_Recordset* recordset, const DRect& extent, bool closes, IGeoDS** result, std::u16string* refusal) {
    if (!result) return false;
    *result = nullptr;
    if (refusal) refusal->clear();
    if (!recordset) return false;
    struct Attempt {
        CADODS::Geometry geometry;
        const char16_t* column;
    };
    // A table GDAL made keeps its geometry in the column it declares; its
    // numeric fields named X and Y (a polygon layer may have them) are
    // attributes then. X/Y point tables are the tables without one.
    const DeclaredGeometry declared = DeclaredGeometryOf(recordset);
    // Points made from a polygon table's x and y fields would pass for its
    // geometry: a declared column the source cannot decode refuses the
    // table instead.
    if (std::u16string reason = UnreadableGeometryReason(declared); !reason.empty()) {
        if (refusal) *refusal = std::move(reason);
        return false;
    }
    const Attempt attempts[] = {
        {CADODS::Geometry::ShapeColumn, declared.column.c_str()},
        {CADODS::Geometry::Point, nullptr},
        {CADODS::Geometry::ShapeColumn, u"SHP_DATA"},
        {CADODS::Geometry::ShapeColumn, u"SHAPEDATA"},
        // The names GDAL gives geometry columns of SQLite tables.
        {CADODS::Geometry::ShapeColumn, u"GEOMETRY"},
        {CADODS::Geometry::ShapeColumn, u"WKB_GEOMETRY"},
    };
    for (const Attempt& attempt : attempts) {
        try {
            ComPtr<CADODS> source(new CADODS(recordset, attempt.geometry, attempt.column, closes));
            if (!extent.IsEmpty()) source->SetExtent(extent);
            if (&attempt == attempts) source->SetDeclaredShapeKind(declared.shapeKind);
            *result = source.detach();
            return true;
        } catch (...) {
        }
    }
    if (refusal) *refusal = kNoGeometryReason;
    return false;
}

bool OpenAdoLayerFromObject(IUnknown* object, CADODS** result) {
    if (!result) return false;
    *result = nullptr;
    if (!object) return false;
    try {
        ComPtr<_Recordset> recordset;
        if (FAILED(object->QueryInterface(IID__Recordset, reinterpret_cast<void**>(recordset.put()))) || !recordset)
            return false;
        // A cursor of the relate's own: the layer, another relate or the host
        // may be walking the same recordset.
        ComPtr<_Recordset> own;
        bool closes = false;
        if (SUCCEEDED(recordset->Clone(adLockReadOnly, own.put())) && own)
            closes = true;
        else
            own = recordset;
        ComPtr<CADODS> source(new CADODS(own.get(), CADODS::Geometry::None, nullptr, closes));
        *result = source.detach();
        return true;
    } catch (...) {
        return false;
    }
}

void SetAdoOptimize(CADODS* table, int field) {
    try {
        if (!table || !table->Recordset()) return;
        CursorLocationEnum location{};
        if (FAILED(table->Recordset()->get_CursorLocation(&location)) || location != adUseClient) return;
        AdoFieldCache fields(FieldsOf(table->Recordset()).get());
        ComPtr<Properties> properties;
        AdoCheck(fields.Get(field)->get_Properties(properties.put()));
        const BStr name(u"Optimize");
        VARIANT key;
        VariantInit(&key);
        key.vt = VT_BSTR;
        key.bstrVal = name.get();
        ComPtr<Property> optimize;
        AdoCheck(properties->get_Item(key, optimize.put()));
        VARIANT on;
        VariantInit(&on);
        on.vt = VT_BOOL;
        on.boolVal = VARIANT_TRUE;
        optimize->put_Value(on);
    } catch (...) {
    }
}

}  // namespace korvel
