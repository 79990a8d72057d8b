// The values scripts compute with: the variant subtypes of the language
// (Empty, Null, Integer, Long, Single, Double, Currency, Date, String,
// Object, Error, Boolean, Byte and one-dimensional arrays), tagged with their
// VARIANT type numbers so that VarType answers them directly.
//
// Strings and arrays are immutable and shared between copies, so copying a
// value never copies text; their counts are atomic because one compiled
// program's constants may be read by engines on several threads.
#ifndef KORVEL_PLATFORM_SCRIPT_SCRIPTVALUE_H
#define KORVEL_PLATFORM_SCRIPT_SCRIPTVALUE_H

#include <korvel/automation.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::script {

// Text as the language sees it: UTF-16 units, possibly with one trailing odd
// byte (the byte functions ChrB, LeftB and MidB can make such strings).
// The longest text, in UTF-16 units, a script may make. Values handed to
// scripts (field values) are far shorter; without a bound one expression
// such as Space(1e9) or String(2147483647, "a") takes gigabytes and
// minutes. Beyond it the language's own error 14 "Out of string space" is
// raised, as for any run-time error.
inline constexpr size_t kMaxStringLength = size_t{1} << 22;

// Raises error 14 when a text of `length` units would pass kMaxStringLength.
// Builders call it before they build, so nothing large is made first.
void CheckStringLength(size_t length);

class ScriptString {
public:
    ScriptString() = default;
    explicit ScriptString(std::u16string_view text);
    static ScriptString FromBytes(const void* bytes, size_t count);
    ScriptString(const ScriptString& other) noexcept;
    ScriptString(ScriptString&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
    ScriptString& operator=(const ScriptString& other) noexcept;
    ScriptString& operator=(ScriptString&& other) noexcept;
    ~ScriptString() {
        if (rep_) Drop();
    }

    // Whole units; an odd trailing byte is left out.
    std::u16string_view View() const noexcept;
    size_t Length() const noexcept { return View().size(); }
    bool Empty() const noexcept { return ByteLength() == 0; }
    size_t ByteLength() const noexcept;
    // The little-endian bytes of the text, ByteLength() of them.
    const uint8_t* Bytes() const noexcept;
    BSTR ToBstr() const;

    // This text followed by `tail`, joined at the byte level. When this
    // object is the only holder of its storage the text grows in place,
    // with room doubling, so a loop that builds a text piece by piece
    // (`s = s & c`) runs in linear time; otherwise the text is copied.
    // Raises error 14 past kMaxStringLength.
    void Append(const ScriptString& tail);

private:
    struct Rep;
    friend class Value;
    void Drop() noexcept;
    Rep* rep_ = nullptr;  // null is the empty text
};

class Value;

// A one-dimensional array with its lower bound; `elementType` is VT_VARIANT
// for the language's own arrays, the element type for arrays that came
// from an object (a byte array from a BLOB field is VT_UI1).
struct ArrayData {
    int32_t lowerBound = 0;
    VARTYPE elementType = VT_VARIANT;
    std::vector<Value> items;
};

class Value {
public:
    Value() noexcept : type_(VT_EMPTY) { bits_.i8 = 0; }
    Value(const Value& other) noexcept;
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    // Numbers, Empty and Null own nothing: only strings, objects and arrays
    // go through Drop (values are made and destroyed for every operation).
    ~Value() {
        if (text_.rep_ || type_ == VT_DISPATCH || (type_ & VT_ARRAY)) Drop();
    }

    static Value Null() { return Value(VT_NULL); }
    static Value Boolean(bool v);
    static Value Byte(uint8_t v);
    static Value Integer(int16_t v);
    static Value Long(int32_t v);
    static Value Single(float v);
    static Value Double(double v);
    // Currency in ten-thousandths.
    static Value Currency(int64_t scaled);
    static Value Date(double v);
    static Value String(std::u16string_view text) { return String(ScriptString(text)); }
    static Value String(ScriptString text);
    // Adds a reference; a null pointer is Nothing.
    static Value Object(IDispatch* object);
    static Value Nothing() { return Object(nullptr); }
    static Value Error(HRESULT scode);
    static Value Array(ArrayData data);
    // An argument left out of a call, as automation marks it.
    static Value Missing() { return Error(DISP_E_PARAMNOTFOUND); }

    VARTYPE Type() const noexcept { return type_; }
    bool IsEmpty() const noexcept { return type_ == VT_EMPTY; }
    bool IsNull() const noexcept { return type_ == VT_NULL; }
    bool IsString() const noexcept { return type_ == VT_BSTR; }
    bool IsObject() const noexcept { return type_ == VT_DISPATCH; }
    bool IsArray() const noexcept { return (type_ & VT_ARRAY) != 0; }
    bool IsMissing() const noexcept { return type_ == VT_ERROR && bits_.scode == DISP_E_PARAMNOTFOUND; }
    // Integer, Long, Byte, Single, Double, Currency (not Boolean, Date).
    bool IsNumber() const noexcept;

    bool AsBoolean() const noexcept { return bits_.b; }
    uint8_t AsByte() const noexcept { return bits_.ui1; }
    int16_t AsInteger() const noexcept { return bits_.i2; }
    int32_t AsLong() const noexcept { return bits_.i4; }
    float AsSingle() const noexcept { return bits_.r4; }
    double AsDouble() const noexcept { return bits_.r8; }
    int64_t AsCurrency() const noexcept { return bits_.i8; }
    double AsDate() const noexcept { return bits_.r8; }
    HRESULT AsError() const noexcept { return bits_.scode; }
    IDispatch* AsObject() const noexcept { return bits_.object; }
    const ScriptString& AsString() const noexcept { return text_; }
    // Appends to a String value in place (see ScriptString::Append); false,
    // with nothing changed, for any other subtype.
    bool AppendText(const ScriptString& tail);
    const ArrayData& AsArray() const noexcept;

    // A deep copy into a VARIANT the caller owns (VT_EMPTY on entry).
    HRESULT ToVariant(VARIANT* out) const;
    // The value of an automation VARIANT, references followed. DECIMAL
    // becomes Double; types the language has no subtype for raise 458.
    static Value FromVariant(const VARIANT& value);

private:
    explicit Value(VARTYPE type) noexcept : type_(type) { bits_.i8 = 0; }
    void Drop() noexcept;

    struct SharedArray;
    VARTYPE type_;
    union {
        bool b;
        uint8_t ui1;
        int16_t i2;
        int32_t i4;
        int64_t i8;
        float r4;
        double r8;
        HRESULT scode;
        IDispatch* object;
        SharedArray* array;
    } bits_;
    ScriptString text_;
};

// VT_ARRAY | elementType for the language's arrays.
constexpr VARTYPE kVariantArray = VT_ARRAY | VT_VARIANT;

}  // namespace korvel::script

#endif
