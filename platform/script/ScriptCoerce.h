// The language's conversions between subtypes: how text reads as a number
// or a date, how every value writes as text (CStr), what counts as true,
// and the rounding that integer conversions use (half to even).
//
// Every function raises ScriptError: 13 when a value cannot convert, 6 when
// it is out of the target's range, 94 when it is Null and the target cannot
// hold Null.
#ifndef KORVEL_PLATFORM_SCRIPT_SCRIPTCOERCE_H
#define KORVEL_PLATFORM_SCRIPT_SCRIPTCOERCE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/script/ScriptValue.h"

namespace korvel::script {

// Reads text with the automation number grammar in the C locale: blanks,
// a sign before or after, "$", parentheses for a negative value, ","
// between whole digits, "." and an exponent, or "&H"/"&O" digits (which
// are Integer bits up to 16 bits and Long bits up to 32). Empty when the
// text is not a number.
std::optional<double> ParseNumber(std::u16string_view text);

// An object's default value (its DISPID 0 read without arguments); other
// values come back unchanged. Nothing raises 91.
Value DefaultValue(const Value& value);

// Empty as 0, Boolean as -1/0, numbers, Dates as their serial number and
// numeric text; Null raises 94.
double ToDouble(const Value& value);
// ToDouble rounded half to even into the range, else 6.
int32_t ToLong(const Value& value);
int16_t ToInteger(const Value& value);
uint8_t ToByte(const Value& value);
// Ten-thousandths, rounded half to even.
int64_t ToCurrency(const Value& value);
// A date serial number: numbers as they are, text read as a date (or as a
// number); 13 for text that is neither.
double ToDate(const Value& value);
bool ToBoolean(const Value& value);

// The condition of an If or IIF: Null and Empty are false, numbers are true
// when not zero, text goes through ToBoolean.
bool IsTrue(const Value& value);

// CStr: Empty "", Booleans "True"/"False", Double with 15 significant
// digits, Single with 7, dates in the en-US short forms. Null raises 94.
ScriptString ToText(const Value& value);
std::u16string ToTextString(const Value& value);

// A numeric value for arithmetic: numbers, Booleans and Dates stay, Empty
// becomes Integer 0, text becomes Double (13 when it is not a number).
Value ToNumeric(const Value& value);

// Rounds half to even.
double RoundHalfEven(double value);

// Text forms used by CStr.
std::u16string FormatDouble(double value);
std::u16string FormatSingle(float value);
std::u16string FormatCurrency(int64_t scaled);
std::u16string FormatDate(double date);

// Values carried into Date results: a serial number outside 1 January 100
// to 31 December 9999 raises 6.
Value MakeDate(double serial);

}  // namespace korvel::script

#endif
