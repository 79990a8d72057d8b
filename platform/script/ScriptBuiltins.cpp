#include "platform/script/ScriptBuiltins.h"

#include <initializer_list>

#include "platform/comrt/WideString.h"
#include "platform/script/BuiltinSupport.h"

namespace korvel::script {

namespace builtin {

namespace {

// Windows-1252 at 0x80-0x9F; the rest of 0-255 is Latin-1. Zero marks the
// five undefined codes, which map to the unit of the same number.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

char16_t UnitOfAnsi(int code) {
    if (code >= 0x80 && code <= 0x9F && kHighControls[code - 0x80]) return kHighControls[code - 0x80];
    return static_cast<char16_t>(code);
}

int AnsiCodeOf(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == unit || (kHighControls[i] == 0 && unit == 0x80 + i)) return 0x80 + i;
    return '?';
}

}  // namespace builtin

namespace {

struct NamedConstant {
    std::u16string_view name;
    int32_t number;
};

constexpr NamedConstant kNumberConstants[] = {
    {u"vbBinaryCompare", 0}, {u"vbTextCompare", 1},
    {u"vbGeneralDate", 0}, {u"vbLongDate", 1}, {u"vbShortDate", 2}, {u"vbLongTime", 3}, {u"vbShortTime", 4},
    {u"vbUseSystemDayOfWeek", 0}, {u"vbSunday", 1}, {u"vbMonday", 2}, {u"vbTuesday", 3}, {u"vbWednesday", 4},
    {u"vbThursday", 5}, {u"vbFriday", 6}, {u"vbSaturday", 7},
    {u"vbUseSystem", 0}, {u"vbFirstJan1", 1}, {u"vbFirstFourDays", 2}, {u"vbFirstFullWeek", 3},
    {u"vbEmpty", 0}, {u"vbNull", 1}, {u"vbInteger", 2}, {u"vbLong", 3}, {u"vbSingle", 4}, {u"vbDouble", 5},
    {u"vbCurrency", 6}, {u"vbDate", 7}, {u"vbString", 8}, {u"vbObject", 9}, {u"vbError", 10},
    {u"vbBoolean", 11}, {u"vbVariant", 12}, {u"vbDataObject", 13}, {u"vbDecimal", 14}, {u"vbByte", 17},
    {u"vbArray", 8192},
    {u"vbBlack", 0x000000}, {u"vbRed", 0x0000FF}, {u"vbGreen", 0x00FF00}, {u"vbYellow", 0x00FFFF},
    {u"vbBlue", 0xFF0000}, {u"vbMagenta", 0xFF00FF}, {u"vbCyan", 0xFFFF00}, {u"vbWhite", 0xFFFFFF},
    {u"vbUseDefault", -2}, {u"vbTrue", -1}, {u"vbFalse", 0},
    {u"vbObjectError", static_cast<int32_t>(0x80040000u)},
};

struct TextConstant {
    std::u16string_view name;
    std::u16string_view text;
};

constexpr TextConstant kTextConstants[] = {
    {u"vbCr", u"\r"}, {u"vbLf", u"\n"}, {u"vbCrLf", u"\r\n"}, {u"vbNewLine", u"\r\n"},
    {u"vbNullChar", std::u16string_view(u"\0", 1)}, {u"vbNullString", u""}, {u"vbTab", u"\t"},
    {u"vbVerticalTab", u"\v"}, {u"vbFormFeed", u"\f"},
};

constexpr std::u16string_view kRejected[] = {
    u"CreateObject", u"GetObject", u"GetRef", u"Eval", u"Execute", u"ExecuteGlobal", u"New",
    u"InputBox", u"MsgBox", u"LoadPicture", u"SetLocale", u"GetLocale", u"ScriptEngine",
    u"ScriptEngineBuildVersion", u"ScriptEngineMajorVersion", u"ScriptEngineMinorVersion", u"Err",
    u"Randomize",
};

bool IsColour(std::u16string_view name) {
    for (std::u16string_view colour : {u"vbBlack", u"vbRed", u"vbGreen", u"vbYellow", u"vbBlue", u"vbMagenta",
                                       u"vbCyan", u"vbWhite"})
        if (EqualsNoCase(colour, name)) return true;
    return false;
}

}  // namespace

const BuiltinDesc* FindBuiltin(std::u16string_view name) {
    for (const BuiltinTable& table : {ConversionBuiltins(), StringBuiltins(), MathBuiltins(), DateBuiltins(),
                                      FormatBuiltins(), InfoBuiltins()})
        for (size_t i = 0; i < table.count; ++i)
            if (EqualsNoCase(table.entries[i].name, name)) return &table.entries[i];
    return nullptr;
}

bool FindConstant(std::u16string_view name, Value& out) {
    for (const auto& c : kNumberConstants)
        if (EqualsNoCase(c.name, name)) {
            // Colours are Long whatever their size.
            const bool isLong = IsColour(c.name);
            out = !isLong && c.number >= -32768 && c.number <= 32767 ? Value::Integer(static_cast<int16_t>(c.number))
                                                                     : Value::Long(c.number);
            return true;
        }
    for (const auto& c : kTextConstants)
        if (EqualsNoCase(c.name, name)) {
            out = Value::String(c.text);
            return true;
        }
    return false;
}

bool IsRejectedName(std::u16string_view name) {
    for (const auto& r : kRejected)
        if (EqualsNoCase(r, name)) return true;
    return false;
}

}  // namespace korvel::script
