// Type tests, arrays and RGB.
#include <string>

#include "platform/comrt/OleDate.h"
#include "platform/script/BuiltinSupport.h"

namespace korvel::script {

namespace {

using namespace builtin;

Value IsArrayFn(BuiltinState&, const Value* a, int) { return Value::Boolean(a[0].IsArray()); }
Value IsEmptyFn(BuiltinState&, const Value* a, int) { return Value::Boolean(a[0].IsEmpty()); }
Value IsNullFn(BuiltinState&, const Value* a, int) { return Value::Boolean(a[0].IsNull()); }
Value IsObjectFn(BuiltinState&, const Value* a, int) { return Value::Boolean(a[0].IsObject()); }

// Judges by the stored type, and by content only for strings. Dates, Null, objects and errors are
// not numeric, while Empty and Boolean are.
Value IsNumericFn(BuiltinState&, const Value* a, int) {
    const Value& v = a[0];
    switch (v.Type()) {
        case VT_EMPTY: case VT_BOOL: case VT_UI1: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY:
            return Value::Boolean(true);
        // The text is parsed in full just to learn whether it is a number; the parsed value is
        // dropped.
        case VT_BSTR: return Value::Boolean(ParseNumber(v.AsString().View()).has_value());
        default: return Value::Boolean(false);
    }
}

// A Date passes at once and a string passes if it parses. Other types fail, so a plain number is
// not a date even though it could be converted to one.
Value IsDateFn(BuiltinState&, const Value* a, int) {
    const Value& v = a[0];
    if (v.Type() == VT_DATE) return Value::Boolean(true);
    if (!v.IsString()) return Value::Boolean(false);
    DATE date = 0;
    // Works on a copy because the spaces around the text are cut off before parsing. Other white
    // space, such as tabs, is left for the parser to judge.
    std::u16string text(v.AsString().View());
    while (!text.empty() && text.back() == u' ') text.pop_back();
    while (!text.empty() && text.front() == u' ') text.erase(text.begin());
    return Value::Boolean(ParseOleDate(text, date));
}

// Arrays are handled first and named after their element type with "()" added; the second switch
// names single values.
std::u16string TypeNameOf(const Value& v) {
    if (v.IsArray()) {
        const VARTYPE element = v.AsArray().elementType;
        Value sample;
        if (element == VT_VARIANT) return u"Variant()";
        switch (element) {
            case VT_UI1: return u"Byte()";
            case VT_I2: return u"Integer()";
            case VT_I4: return u"Long()";
            case VT_R4: return u"Single()";
            case VT_R8: return u"Double()";
            case VT_BSTR: return u"String()";
            case VT_BOOL: return u"Boolean()";
            case VT_DATE: return u"Date()";
            // Element types without a case of their own, Currency among them, are reported under
            // this name.
            default: return u"Object()";
        }
    }
    switch (v.Type()) {
        case VT_EMPTY: return u"Empty";
        case VT_NULL: return u"Null";
        case VT_I2: return u"Integer";
        case VT_I4: return u"Long";
        case VT_R4: return u"Single";
        case VT_R8: return u"Double";
        case VT_CY: return u"Currency";
        case VT_DATE: return u"Date";
        case VT_BSTR: return u"String";
        // An object reference that holds no object has a name of its own, so scripts can tell the
        // two apart.
        case VT_DISPATCH: return v.AsObject() ? u"Object" : u"Nothing";
        case VT_ERROR: return u"Error";
        case VT_BOOL: return u"Boolean";
        case VT_UI1: return u"Byte";
        default: return u"Unknown";
    }
}

Value TypeNameFn(BuiltinState&, const Value* a, int) { return Value::String(TypeNameOf(a[0])); }
Value VarTypeFn(BuiltinState&, const Value* a, int) { return Value::Integer(static_cast<int16_t>(a[0].Type())); }

Value ArrayFn(BuiltinState&, const Value* a, int count) {
    ArrayData data;
    data.items.reserve(static_cast<size_t>(count));
    // A left-out argument becomes a default Value instead of keeping its missing marker, so the
    // positions of the later items do not shift.
    for (int i = 0; i < count; ++i) data.items.push_back(a[i].IsMissing() ? Value() : a[i]);
    return Value::Array(std::move(data));
}

// Shared checks for LBound and UBound. Arrays have one dimension here, so a dimension argument
// other than 1 is out of range. The result refers to the argument's own array, so use it while the
// argument lives.
const ArrayData& Bounds(const Value* a, int count) {
    if (!a[0].IsArray()) throw ScriptError(kTypeMismatch);
    if (LongArg(a, count, 1, 1) != 1) throw ScriptError(kSubscriptOutOfRange);
    return a[0].AsArray();
}
Value LBoundFn(BuiltinState&, const Value* a, int count) { return Value::Long(Bounds(a, count).lowerBound); }
Value UBoundFn(BuiltinState&, const Value* a, int count) {
    const ArrayData& array = Bounds(a, count);
    // An array without items gives one less than its lower bound, so a loop from LBound to UBound
    // does not run: lower bound 0 gives -1 when empty and 2 with three items.
    return Value::Long(array.lowerBound + static_cast<int32_t>(array.items.size()) - 1);
}

// Packs three components into one Long with the first in the lowest byte.
Value RgbFn(BuiltinState&, const Value* a, int) {
    int32_t parts[3];
    for (int i = 0; i < 3; ++i) {
        // The fixed 3 stands in for the argument count and relies on the table demanding exactly
        // three arguments.
        parts[i] = LongArg(a, 3, i, 0);
        if (parts[i] < 0) throw ScriptError(kInvalidProcedureCall);
        // Too large a component is capped, while a negative one is an error. Without the cap it
        // would spill into the next byte.
        if (parts[i] > 255) parts[i] = 255;
    }
    // RGB(255, 128, 0) is 255 + 32768 = 33023. The largest result is 16777215, which fits a Long.
    return Value::Long(parts[0] + parts[1] * 256 + parts[2] * 65536);
}

// The -1 for Array stands for no upper limit, as ArrayFn takes whatever count it is given.
constexpr BuiltinDesc kTable[] = {
    {u"IsArray", 1, 1, IsArrayFn}, {u"IsDate", 1, 1, IsDateFn}, {u"IsEmpty", 1, 1, IsEmptyFn},
    {u"IsNull", 1, 1, IsNullFn}, {u"IsNumeric", 1, 1, IsNumericFn}, {u"IsObject", 1, 1, IsObjectFn},
    {u"TypeName", 1, 1, TypeNameFn}, {u"VarType", 1, 1, VarTypeFn}, {u"Array", 0, -1, ArrayFn},
    {u"LBound", 1, 2, LBoundFn}, {u"UBound", 1, 2, UBoundFn}, {u"RGB", 3, 3, RgbFn},
};

}  // namespace

BuiltinTable InfoBuiltins() { return {kTable, sizeof kTable / sizeof kTable[0]}; }

}  // namespace korvel::script
