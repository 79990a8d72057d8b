/*
 * Implements the public source, record and attribute calls once, on top of the operations a
 * subclass supplies. Searches hand the source's own record access to a CShapeRecset, which walks
 * the records. Index and record numbers are checked here before the matching subclass operation
 * runs. Attribute reads depend on order: GetAttributes must first choose the current record, and
 * the typed getters then go through ReadTyped, which converts between the field's type and the
 * requested one.
 */
#include "datasources/virtual/CVirtualDS.h"

#include "datasources/SearchArgs.h"
#include "datasources/ZeroOnThrow.h"
#include "datasources/cursors/CShapeRecset.h"
#include "datasources/cursors/RegionSearch.h"
#include "platform/comrt/WideString.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace korvel {

namespace {

// The text up to its first character that is not ASCII, for the C
// library's number readers.
std::string AsciiPrefix(std::u16string_view text) {
    std::string narrow;
    for (char16_t c : text) {
        // Stops at a zero as well as at the first character above 0x7F: "12½" gives "12", and a
        // text that starts with such a character gives an empty string.
        if (c == 0 || c > 0x7F) break;
        narrow += static_cast<char>(c);
    }
    return narrow;
}

}  // namespace

int CVirtualDS::SearchRect(const DRect& query, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        *result = ComPtr<IRecset>(new CShapeRecset(1, query, Access())).detach();
        return 1;
    });
}

int CVirtualDS::GetAllRecords(IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        DRect extent;
        GetExtent(&extent);
        *result = ComPtr<IRecset>(new CShapeRecset(0, extent, Access())).detach();
        return 1;
    });
}

int CVirtualDS::SearchRegion(const SearchArgs& args, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    return Guard([&] {
        ComPtr<IRecset> candidates;
        if (args.region) {
            DRect bounds;
            args.region->GetBounds(&bounds);
            // With a region, only its bounding rectangle limits the candidates; without one, all
            // records are walked. RunRegionSearchOver gets the full arguments in both cases.
            candidates = ComPtr<IRecset>(new CShapeRecset(1, bounds, Access()));
        } else {
            candidates = ComPtr<IRecset>(new CShapeRecset(0, DRect(), Access()));
        }
        return RunRegionSearchOver(candidates.get(), Access(), args, result);
    });
}

int CVirtualDS::GetFieldName(int index, IString* name) {
    // With three fields, indexes 0 to 2 reach the subclass, while -1 and 3 answer 0. The width,
    // decimals and type calls keep the same range.
    return Guard([&] { return index >= 0 && index < DoGetFieldCount() ? DoGetFieldName(index, name) : 0; });
}

int CVirtualDS::GetFieldWidth(int index) {
    return Guard([&] { return index >= 0 && index < DoGetFieldCount() ? DoGetFieldWidth(index) : 0; });
}

int CVirtualDS::GetFieldDecimals(int index) {
    return Guard([&] { return index >= 0 && index < DoGetFieldCount() ? DoGetFieldDecimals(index) : 0; });
}

int CVirtualDS::GetFieldType(int index) {
    return Guard([&] { return index >= 0 && index < DoGetFieldCount() ? DoGetFieldType(index) : 0; });
}

int CVirtualDS::GetShapeObject(int record, IShape** shape) {
    // Cleared before the range check, so a rejected record leaves null rather than the caller's
    // old pointer.
    if (shape) *shape = nullptr;
    return Guard([&] { return shape && record >= 0 && record < DoGetRecordCount() ? DoGetShape(record, shape) : 0; });
}

int CVirtualDS::GetBounds(int record, DRect* bounds) {
    return Guard([&] { return bounds && record >= 0 && record < DoGetRecordCount() ? DoGetBounds(record, bounds) : 0; });
}

int CVirtualDS::GetAttributes(int record, IShapeAttr** attributes) {
    if (!attributes) return 0;
    *attributes = nullptr;
    // A rejected record returns before current_ changes, so attribute objects already handed out
    // stay on their record.
    if (record < 0 || record >= DoGetRecordCount()) return 0;
    current_ = record;
    // The pointer handed out is the source itself, so the caller's later Release needs this
    // reference to balance it; without it the source could be destroyed while still in use.
    AddRef();
    *attributes = this;
    return 1;
}

int CVirtualDS::GetFeatureID(VARIANT* featureId) {
    return Guard([&] {
        // current_ starts at -1, so this answers 0 until GetAttributes has succeeded once. The
        // upper bound is tested again on each read because the record count may have dropped
        // since.
        if (!featureId || !ValidCurrent()) return 0;
        return DoGetFeatureID(current_, featureId);
    });
}

// The typed reads. A field of the requested type is read straight into the
// holder; otherwise:
//   requested \ field   text            integer        double
//   text                -               decimal        %.17g
//   integer             leading integer -              truncated
//   double              leading number  converted      -
//   VARIANT             VT_BSTR         VT_I4          VT_R8
// Any other pair answers 0.
int CVirtualDS::ReadTyped(int field, int requested, CVirtualValue* out) {
    if (!ValidCurrent() || field < 0 || field >= DoGetFieldCount()) return 0;
    const int type = DoGetFieldType(field);
    if (type == requested) return DoGetFieldValue(current_, field, out);
    // The field is read in its own type first; `out` stays untouched if that read fails.
    CVirtualValue scratch;
    if (!DoGetFieldValue(current_, field, &scratch)) return 0;
    switch (requested) {
        case FieldType::Char:
            if (type == FieldType::Integer) return out->text.SetText(WidenAscii(std::to_string(scratch.integer)).c_str());
            if (type == FieldType::Double) {
                char buffer[40];
                // Seventeen significant digits are enough to read the same double back; the price
                // is that 0.1 becomes "0.10000000000000001". The longest result is about 24
                // characters, well within the buffer.
                std::snprintf(buffer, sizeof buffer, "%.17g", scratch.real);
                out->text.SetTextA(buffer, 0);
                return 1;
            }
            return 0;
        case FieldType::Integer:
            if (type == FieldType::Char) {
                // strtol stops at the first character that cannot belong to the number: "12.9"
                // gives 12. A text with no leading number, such as "abc", gives 0 and still
                // answers 1.
                out->integer = static_cast<int32_t>(std::strtol(AsciiPrefix(scratch.text.Text()).c_str(), nullptr, 10));
                return 1;
            }
            if (type == FieldType::Double) {
                // The cast drops the fraction toward zero: 2.7 gives 2 and -2.7 gives -2.
                out->integer = static_cast<int32_t>(scratch.real);
                return 1;
            }
            return 0;
        case FieldType::Double:
            if (type == FieldType::Char) {
                // The same prefix rule as for integers: "3.5 km" gives 3.5.
                out->real = std::strtod(AsciiPrefix(scratch.text.Text()).c_str(), nullptr);
                return 1;
            }
            if (type == FieldType::Integer) {
                out->real = scratch.integer;
                return 1;
            }
            return 0;
        // The VARIANT takes its type from the field, so the caller sees the stored type and
        // nothing is converted.
        case 0:
            if (type == FieldType::Char) out->value = Variant(std::u16string_view(scratch.text.Text()));
            else if (type == FieldType::Integer) out->value = Variant(scratch.integer);
            else if (type == FieldType::Double) out->value = Variant(scratch.real);
            else return 0;
            return 1;
        default:
            return 0;
    }
}

int CVirtualDS::GetString(int field, IString* text) {
    return Guard([&] {
        CVirtualValue value;
        if (!text || !ReadTyped(field, FieldType::Char, &value)) return 0;
        return text->SetText(value.text.GetText());
    });
}

int CVirtualDS::GetInteger(int field, int32_t* result) {
    return Guard([&] {
        CVirtualValue value;
        if (!result || !ReadTyped(field, FieldType::Integer, &value)) return 0;
        *result = value.integer;
        return 1;
    });
}

int CVirtualDS::GetDouble(int field, double* result) {
    return Guard([&] {
        CVirtualValue value;
        if (!result || !ReadTyped(field, FieldType::Double, &value)) return 0;
        *result = value.real;
        return 1;
    });
}

int CVirtualDS::GetValue(int field, VARIANT* result) {
    return Guard([&] {
        CVirtualValue value;
        if (!result || !ReadTyped(field, 0, &value)) return 0;
        // Frees what the caller's VARIANT held before it is overwritten, so the caller must pass
        // an initialised one. Detach then hands the new content over, and the local value no
        // longer frees it.
        VariantClear(result);
        *result = value.value.Detach();
        return 1;
    });
}

}  // namespace korvel
