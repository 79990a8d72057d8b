/*
 * Reads the raw bytes of one dBASE record at construction and converts single fields to strings,
 * numbers, dates or variants on request. The value getters check the field index and then call
 * Text, which has Prepare trim and store the field once; the DbfTextTo functions parse that text
 * without depending on the locale. Field layout and code page are looked up in the table at each
 * call, so the table must outlive the record.
 */
#include "datasources/dbf/CxBaseRecord.h"

#include "datasources/dbf/CxBaseDatabase.h"
#include "geometry/common/Exceptions.h"
#include "platform/comrt/OleDate.h"
#include "platform/comrt/WideString.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace korvel {

namespace {

// Skips blanks and the control characters from tab to carriage return, the same set isspace
// accepts in the C locale.
std::string_view SkipLeadingSpace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r'))) text.remove_prefix(1);
    return text;
}

// Sign and digits as the C library's integer conversions read them.
bool ParseInteger(std::string_view text, bool* negative, uint64_t* magnitude, bool* overflow) {
    text = SkipLeadingSpace(text);
    *negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        *negative = text.front() == '-';
        text.remove_prefix(1);
    }
    *magnitude = 0;
    *overflow = false;
    bool any = false;
    for (char c : text) {
        // Stops at the first character that is no digit, so "12.7" gives 12; a lone sign gives no
        // digits and the result is false.
        if (c < '0' || c > '9') break;
        any = true;
        // The limit leaves room for multiplying by 10 and adding 9. It flags a few values just
        // below the 64-bit maximum too early, which changes nothing, because they are beyond
        // int64_t and the caller saturates either way. After an overflow the magnitude is frozen.
        if (*magnitude > (std::numeric_limits<uint64_t>::max() - 9) / 10) *overflow = true;
        if (!*overflow) *magnitude = *magnitude * 10 + static_cast<uint64_t>(c - '0');
    }
    return any;
}

}  // namespace

double DbfTextToDouble(std::string_view text) {
    text = SkipLeadingSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes no sign of its own here, and no hexadecimal form.
    if (text.empty() || text.front() == '+' || text.front() == '-') return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Blank or non-numeric text reads as 0. Characters after a valid number are ignored, so "12,5"
    // gives 12.
    if (result.ec == std::errc::invalid_argument) return 0.0;
    if (result.ec == std::errc::result_out_of_range) {
        // Rare: let the C library decide between infinity and zero, in the C
        // locale.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        // strtod_l needs a terminated string, and the copy ends where from_chars stopped. "1e400"
        // becomes infinity and "1e-400" becomes 0.
        const std::string copy(text.substr(0, static_cast<size_t>(result.ptr - text.data())));
        value = cLocale ? strtod_l(copy.c_str(), nullptr, cLocale) : 0.0;
    }
    return negative ? -value : value;
}

// Saturates instead of wrapping: text beyond the int64_t range gives the nearest limit, and text
// without digits gives 0.
int64_t DbfTextToInt64(std::string_view text) {
    bool negative, overflow;
    uint64_t magnitude;
    if (!ParseInteger(text, &negative, &magnitude, &overflow)) return 0;
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        if (overflow || magnitude > kMaxPositive + 1) return std::numeric_limits<int64_t>::min();
        // The magnitude 9223372036854775808 has no positive int64_t to negate, so the minimum is
        // returned directly.
        return magnitude == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    }
    if (overflow || magnitude > kMaxPositive) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(magnitude);
}

// Clamps once more to 32 bits: "3000000000" gives 2147483647.
int32_t DbfTextToInt32(std::string_view text) {
    const int64_t v = DbfTextToInt64(text);
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

CxBaseRecord::CxBaseRecord(CxBaseDatabase* table, int32_t record) : table_(table), record_(record) {
    const uint32_t recordLength = table->GetRecordLength();
    const uint32_t fieldCount = static_cast<uint32_t>(table->GetFieldCount());
    // Rejects a table without fields and bounds the size of the text buffer allocated below. The
    // exception leaves the constructor, so no half-built record exists.
    if (recordLength == 0 || fieldCount == 0 || fieldCount >= 0x10000 || recordLength + fieldCount > 0xFFFF)
        throw CArchiveException(CArchiveException::badFormat);
    fieldCount_ = static_cast<int>(fieldCount);

    raw_ = std::make_unique_for_overwrite<uint8_t[]>(recordLength);
    table->ReadRecordBytes(record, raw_.get());

    // Only the places of the texts are fixed here; a field's text is cut
    // out of the raw record when it is first asked for, so a reader of one
    // field (a label, a renderer's field) does not pay for all of them.
    starts_ = std::make_unique_for_overwrite<uint32_t[]>(fieldCount);
    lengths_ = std::make_unique_for_overwrite<uint16_t[]>(fieldCount);
    // Unlike the other arrays this one must start zeroed: false marks a field whose text and
    // length are still uninitialised.
    prepared_ = std::make_unique<bool[]>(fieldCount);
    texts_ = std::make_unique_for_overwrite<char[]>(recordLength + fieldCount);
    uint32_t at = 0;
    for (uint32_t i = 0; i < fieldCount; ++i) {
        // Each slot is the field's width plus a terminating zero. Widths 10 and 5 make a record of
        // 16 bytes with its flag byte; the slots start at 0 and 11 and use 17 of the 18 bytes
        // allocated.
        starts_[i] = at;
        at += static_cast<uint32_t>(table->GetField(static_cast<int>(i)).length) + 1;
    }
}

// Expects a field index the caller has already checked. It is const but fills the caches, so the
// first read of a field writes to the record.
void CxBaseRecord::Prepare(int field) const {
    const size_t i = static_cast<size_t>(field);
    if (prepared_[i]) return;
    const XBaseField& f = table_->GetField(field);
    const char* begin = reinterpret_cast<const char*>(raw_.get()) + f.offset;
    // Only blanks are trimmed, not tabs. Eight bytes holding two blanks, "12", a blank, a zero
    // byte and "xx" become "12" with length 2.
    std::string_view text(begin, f.length);
    // A zero byte ends the text as it would end a C string.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::memcpy(texts_.get() + starts_[i], text.data(), text.size());
    texts_[starts_[i] + text.size()] = '\0';
    lengths_[i] = static_cast<uint16_t>(text.size());
    // Set last, once text, terminator and length are all in place.
    prepared_[i] = true;
}

// The view points into the record's own buffer and stays valid as long as the record does. A zero
// byte follows it, which GetString relies on when it passes only the pointer.
std::string_view CxBaseRecord::Text(int field) const {
    Prepare(field);
    return {texts_.get() + starts_[static_cast<size_t>(field)], lengths_[static_cast<size_t>(field)]};
}

int CxBaseRecord::GetString(int field, IString* text) {
    if (field < 0 || field >= fieldCount_ || !text) return 0;
    try {
        const XBaseField& f = table_->GetField(field);
        if (f.type == 'F') {
            // Fixed-point with the field's own decimals, so no digit is lost
            // to an exponent form.
            char buffer[512];
            // The number is formatted anew, so with two decimals "3.14159" comes out as "3.14" and
            // an empty field as "0.00". Other field types return their trimmed text as stored.
            const double value = DbfTextToDouble(Text(field));
            auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, f.decimals);
            // Decimals can reach 255, and a value near 1e308 has 309 digits before the point, more
            // than the buffer holds together. The shorter general form is used then.
            if (result.ec != std::errc()) {
                result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::general);
                if (result.ec != std::errc()) return 0;
            }
            return text->SetText(WidenAscii(std::string_view(buffer, result.ptr - buffer)).c_str());
        }
        return text->SetTextA(Text(field).data(), table_->GetCodePage());
    } catch (const std::exception&) {
        return 0;
    }
}

// Works on the text whatever the field type: a date "20240131" gives 20240131 and a logical "T"
// gives 0. An empty field also gives 0 with a success result, so the two cannot be told apart.
int CxBaseRecord::GetInteger(int field, int32_t* value) {
    if (field < 0 || field >= fieldCount_ || !value) return 0;
    *value = DbfTextToInt32(Text(field));
    return 1;
}

int CxBaseRecord::GetDouble(int field, double* value) {
    if (field < 0 || field >= fieldCount_ || !value) return 0;
    *value = DbfTextToDouble(Text(field));
    return 1;
}

int CxBaseRecord::GetValue(int field, VARIANT* value) {
    if (field < 0 || field >= fieldCount_ || !value) return 0;
    try {
        // Releases what the caller's variant held, so it must be initialised. It is left empty if
        // a later step fails.
        VariantClear(value);
        const XBaseField& f = table_->GetField(field);
        const std::string_view text = Text(field);
        switch (FieldTypeFromDbfLetter(f.type, f.decimals)) {
            case FieldType::Integer: {
                const int64_t v = DbfTextToInt64(text);
                // Negating in unsigned arithmetic also works for the smallest int64_t, whose
                // magnitude of 2^63 would overflow a signed negation.
                const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                // VT_I4 covers -2147483647 to 2147483647. Anything larger in magnitude becomes a
                // DECIMAL with scale 0, so 3000000000 keeps all its digits.
                if (magnitude < (uint64_t{1} << 31)) {
                    value->vt = VT_I4;
                    value->lVal = static_cast<int32_t>(v);
                } else {
                    DECIMAL d{};
                    d.scale = 0;
                    d.sign = v < 0 ? DECIMAL_NEG : 0;
                    d.Hi32 = 0;
                    d.Lo64 = magnitude;
                    value->decVal = d;
                    // Must follow the decVal assignment: the DECIMAL overlays the whole variant,
                    // including vt, and would overwrite a type set earlier.
                    value->vt = VT_DECIMAL;
                }
                return 1;
            }
            case FieldType::Double:
                value->vt = VT_R8;
                value->dblVal = DbfTextToDouble(text);
                return 1;
            case FieldType::Boolean:
                value->vt = VT_BOOL;
                // Exactly one of these letters means true; an empty field or any other text is
                // false, not a missing value.
                value->boolVal = (text.size() == 1 && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y'))
                                     ? VARIANT_TRUE
                                     : VARIANT_FALSE;
                return 1;
            case FieldType::Date: {
                // Zero is what empty and invalid dates return; as an OLE date it stands for 30
                // December 1899.
                DATE date = 0.0;
                if (!text.empty()) {
                    OleDateParts parts;
                    parts.year = DbfTextToInt32(text.substr(0, 4));
                    // The length tests keep substr from throwing on short text. "20240131" splits
                    // into 2024, 1 and 31, while "2024" leaves month and day at 0.
                    parts.month = text.size() > 4 ? DbfTextToInt32(text.substr(4, 2)) : 0;
                    parts.day = text.size() > 6 ? DbfTextToInt32(text.substr(6, 2)) : 0;
                    // A text that is no calendar day ("00000000" for a
                    // missing date) reads like an empty one.
                    if (!OleDateFromParts(parts, date)) date = 0.0;
                }
                value->vt = VT_DATE;
                value->date = date;
                return 1;
            }
            default: {
                const std::u16string wide = WidenWithCodePage(text, table_->GetCodePage());
                // The length is passed explicitly, so the string need not be measured. The variant
                // owns the BSTR, and the caller frees it with VariantClear.
                BSTR b = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
                if (!b) return 0;
                value->vt = VT_BSTR;
                value->bstrVal = b;
                return 1;
            }
        }
    } catch (const std::exception&) {
        return 0;
    }
}

int CxBaseRecord::GetFeatureID(VARIANT* featureId) {
    if (!featureId) return 0;
    VariantClear(featureId);
    featureId->vt = VT_I4;
    // The id is the record number given at construction, which CShapeRecset also uses as its
    // feature id.
    featureId->lVal = record_;
    return 1;
}

int CxBaseRecord::GetFieldCount() { return table_->GetFieldCount(); }

int CxBaseRecord::GetFieldName(int index, IString* name) {
    if (index < 0 || index >= table_->GetFieldCount() || !name) return 0;
    return name->SetTextA(table_->GetField(index).name, table_->GetCodePage());
}

int CxBaseRecord::GetFieldWidth(int index) {
    if (index < 0 || index >= table_->GetFieldCount()) return 0;
    return table_->GetField(index).length;
}

// An index out of range gives 0, the same answer as a field without decimals, so check the index
// against GetFieldCount first.
int CxBaseRecord::GetFieldDecimals(int index) {
    if (index < 0 || index >= table_->GetFieldCount()) return 0;
    return table_->GetField(index).decimals;
}

int CxBaseRecord::GetFieldType(int index) {
    if (index < 0 || index >= table_->GetFieldCount()) return 0;
    const XBaseField& f = table_->GetField(index);
    // Classifies by letter and decimals exactly as GetValue does, so the reported type matches the
    // branch that builds the value. An integer field can still deliver a DECIMAL when the number
    // is large.
    return FieldTypeFromDbfLetter(f.type, f.decimals);
}

}  // namespace korvel
