#include "datasources/export/ExportShapefile.h"

#include "datasources/IRecset.h"
#include "datasources/export/CShpFile.h"
#include "datasources/export/ExportTextPlan.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/VariantValue.h"
#include "platform/comrt/WideString.h"

#include <vector>

namespace korvel {

namespace {

struct SourceColumn {
    int field;
    int type;
    int column;
};

ComPtr<IShapeAttr> Attributes(IRecset* cursor) {
    ComPtr<IShapeAttr> attributes;
    if (!cursor->GetAttributes(attributes.put()) || !attributes) throw std::runtime_error("no attributes");
    return attributes;
}

// The value as text; an empty value reads as the empty text (attribute
// objects answer 0 for an empty text, which is no failure here).
std::u16string Text(IShapeAttr* attributes, int field) {
    CIStr text;
    attributes->GetString(field, &text);
    return text.Text();
}

// Blob columns of database layers, which hold the shapes themselves.
bool IsShapeColumn(std::u16string_view name) {
    return EqualsNoCase(name, u"shp_data") || EqualsNoCase(name, u"shapedata");
}

// Columns other than numbers and logicals are written as text.
bool IsTextType(int type) { return type != 2 && type != 3 && type != 4; }

void WriteValue(CShpFile& file, IShapeAttr* attributes, const SourceColumn& c) {
    switch (c.type) {
        case 2: {
            // A blank number stays null. Values beyond 32 bits come as a
            // decimal through GetValue, which GetInteger cannot give.
            if (Text(attributes, c.field).empty()) return file.WriteNullValue(c.column);
            Variant value;
            if (!attributes->GetValue(c.field, value.Out())) throw std::runtime_error("unreadable value");
            if (value.IsNull() || value.IsEmpty()) return file.WriteNullValue(c.column);
            if (SUCCEEDED(value.ChangeType(VT_I8))) return file.WriteInteger(c.column, value.get().llVal);
            if (FAILED(value.ChangeType(VT_R8))) throw std::runtime_error("not a number");
            return file.WriteDouble(c.column, value.get().dblVal);
        }
        case 3: {
            if (Text(attributes, c.field).empty()) return file.WriteNullValue(c.column);
            double number = 0;
            if (!attributes->GetDouble(c.field, &number)) throw std::runtime_error("unreadable value");
            return file.WriteDouble(c.column, number);
        }
        case 4: return file.WriteLogical(c.column, Text(attributes, c.field));
        default: return file.WriteString(c.column, Text(attributes, c.field));
    }
}

void Export(CShpFile& file, IRecset* cursor, std::u16string_view path, int codePage, std::string_view projection) {
    file.Create(path, codePage);
    file.SetProjection(std::string(projection));
    if (!cursor->MoveFirst()) throw std::runtime_error("no records");
    std::vector<SourceColumn> columns;
    // A source without an attribute table still exports its shapes.
    ComPtr<IShapeAttr> first;
    if (cursor->GetAttributes(first.put()) && first) {
        IShapeAttr* attributes = first.get();
        const int count = attributes->GetFieldCount();
        for (int i = 0; i < count; ++i) {
            CIStr name;
            attributes->GetFieldName(i, &name);
            if (IsShapeColumn(name.Text())) continue;
            const int type = attributes->GetFieldType(i);
            const int column = file.AddField(name.Text(), type, attributes->GetFieldWidth(i),
                                             attributes->GetFieldDecimals(i));
            columns.push_back({i, type, column});
        }
        first = nullptr;
    }
    file.BeginRecords();
    do {
        file.NextRecord();
        ComPtr<IShape> shape;
        // A record without a shape is a null record, not a failure.
        if (cursor->GetShape(shape.put(), 0) && shape)
            file.WriteShape(shape.get());
        else
            file.WriteNull();
        if (columns.empty()) continue;
        ComPtr<IShapeAttr> attributes = Attributes(cursor);
        for (const SourceColumn& c : columns) WriteValue(file, attributes.get(), c);
    } while (cursor->MoveNext());
    file.Close();
}

}  // namespace

int CodePageHoldingText(IRecset* cursor, int codePage) {
    if (!cursor || !cursor->MoveFirst()) return codePage;
    CExportTextPlan plan(codePage, 1);
    std::vector<int> fields;
    ComPtr<IShapeAttr> attributes;
    if (!cursor->GetAttributes(attributes.put()) || !attributes) return codePage;
    for (int i = 0; i < attributes->GetFieldCount(); ++i) {
        CIStr name;
        attributes->GetFieldName(i, &name);
        if (!IsShapeColumn(name.Text()) && IsTextType(attributes->GetFieldType(i))) fields.push_back(i);
    }
    if (fields.empty()) return codePage;
    do {
        if (!cursor->GetAttributes(attributes.put()) || !attributes) break;
        for (int field : fields) plan.Add(0, Text(attributes.get(), field));
    } while (plan.CodePage() == codePage && cursor->MoveNext());
    return plan.CodePage();
}

int ExportShapefile(IRecset* cursor, std::u16string_view path, int codePage, std::string_view projection) {
    if (!cursor) return 0;
    CShpFile file;
    try {
        Export(file, cursor, path, codePage, projection);
        return 1;
    } catch (...) {
        file.Abort();
        return 0;
    }
}

}  // namespace korvel
