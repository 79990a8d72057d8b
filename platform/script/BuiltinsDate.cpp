// Date and time functions over OLE dates (days since 30 December 1899; before
// that day the whole part counts back while the fraction still counts
// forward from midnight). Names of months and days are the en-US ones.
#include <cmath>
#include <ctime>
#include <string>

#include "platform/comrt/OleDate.h"
#include "platform/comrt/WideString.h"
#include "platform/script/BuiltinSupport.h"

namespace korvel::script {

namespace {

using namespace builtin;

constexpr std::u16string_view kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                           u"July",    u"August",   u"September", u"October", u"November", u"December"};
constexpr std::u16string_view kDays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};

// Dates taken from arguments are split here, so one that cannot be split raises an overflow error
// in every function alike.
OleDateParts PartsOf(double date) {
    OleDateParts parts;
    if (!OleDateToParts(date, parts)) throw ScriptError(kOverflow);
    return parts;
}

// The whole day number of a calendar date.
int64_t DayNumber(int year, int month, int day) {
    OleDateParts p;
    p.year = year;
    p.month = month;
    p.day = day;
    DATE serial = 0;
    if (!OleDateFromParts(p, serial)) throw ScriptError(kInvalidProcedureCall);
    // The cast cuts toward zero. That suits negative serials too, as their fraction leads away
    // from zero: -1.25 belongs to day -1.
    return static_cast<int64_t>(serial);
}

int64_t DayNumber(const OleDateParts& p) { return DayNumber(p.year, p.month, p.day); }

int64_t SecondsOfDay(const OleDateParts& p) { return p.hour * 3600 + p.minute * 60 + p.second; }

// The OLE date of a day number and a time of day in seconds.
Value DateOf(int64_t day, double seconds) {
    // The time is subtracted for negative days, since the fraction counts forward from midnight
    // whatever the sign: 06:00 on day -1 is -1.25, on day 1 it is 1.25.
    const double fraction = seconds / 86400.0;
    const double serial = day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
    // The bounds are open, so the last allowed days, -657434 and 2958465, may carry any time of
    // day. The negated test also refuses a NaN, for which both comparisons are false.
    if (!(serial > -657435.0 && serial < 2958466.0)) throw ScriptError(kInvalidProcedureCall);
    return Value::Date(serial);
}

// Seconds from 30 December 1899 00:00 on a single forward scale.
int64_t AbsoluteSeconds(const OleDateParts& p) { return DayNumber(p) * 86400 + SecondsOfDay(p); }

Value DateOfAbsolute(int64_t seconds) {
    int64_t day = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division cuts toward zero, so a negative remainder borrows a day to become a time counted
    // from midnight. -1 second gives day 0 and rest -1, then day -1 and rest 86399: 23:59:59 on 29
    // December 1899.
    if (rest < 0) {
        rest += 86400;
        --day;
    }
    return DateOf(day, static_cast<double>(rest));
}

int DaysInMonth(int year, int month) {
    static constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1 to 12, as it indexes the table unchecked.
    return month == 2 && leap ? 29 : kLength[month - 1];
}

// Weekday 1-7 of a day number counted from `firstDay` (1 Sunday ... 7
// Saturday). Day 0 was a Saturday.
int WeekdayOf(int64_t day, int firstDay) {
    // Adding 6 puts day 0 on Saturday (6) and day 1 on Sunday (0). The second step, + 7 and % 7,
    // lifts the negative remainders of days before 1899-12-30 into 0 to 6.
    const int sundayBased = static_cast<int>(((day + 6) % 7 + 7) % 7);  // 0 = Sunday
    // Turns the week so that firstDay becomes 1. With firstDay 2 (Monday), a Sunday gives 0 - 1 =
    // -1, lifted to 6, so the answer is 7.
    return ((sundayBased - (firstDay - 1)) % 7 + 7) % 7 + 1;
}

int FirstDayArg(const Value* a, int count, int i) {
    const int32_t v = LongArg(a, count, i, 1);
    if (v < 0 || v > 7) throw ScriptError(kInvalidProcedureCall);
    // 0 is accepted and means Sunday, the same as leaving the argument out.
    return v == 0 ? 1 : v;
}

int FirstWeekArg(const Value* a, int count, int i) {
    const int32_t v = LongArg(a, count, i, 1);
    if (v < 0 || v > 3) throw ScriptError(kInvalidProcedureCall);
    // 0 becomes 1, the week that holds 1 January, which is also the default.
    return v == 0 ? 1 : v;
}

// DateAdd, DateDiff and DatePart each switch over this without a default, so a new value needs a
// case in all three. Without one the first two throw, but DatePart would return 0.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

Interval IntervalArg(const Value& v) {
    // Letter case does not matter but blanks do, since nothing is trimmed. Minutes are "n",
    // because "m" is the month.
    const std::u16string text = ToLower(StrictTextOf(v));
    if (text == u"yyyy") return Interval::Year;
    if (text == u"q") return Interval::Quarter;
    if (text == u"m") return Interval::Month;
    if (text == u"y") return Interval::DayOfYear;
    if (text == u"d") return Interval::Day;
    if (text == u"w") return Interval::Weekday;
    if (text == u"ww") return Interval::Week;
    if (text == u"h") return Interval::Hour;
    if (text == u"n") return Interval::Minute;
    if (text == u"s") return Interval::Second;
    throw ScriptError(kInvalidProcedureCall);
}

// The first day of week 1 of `year`.
int64_t FirstWeekStart(int year, int firstDay, int firstWeek) {
    const int64_t jan1 = DayNumber(year, 1, 1);
    // The first day of the week that holds 1 January; it can lie up to six days back in the old
    // year.
    const int64_t weekStart = jan1 - (WeekdayOf(jan1, firstDay) - 1);
    switch (firstWeek) {
        // jan1 - weekStart is the number of days the week has in the old year, so 4 or more leave
        // at most 3 in the new one. With weeks from Monday and 1 January on a Friday it is 4, and
        // week 1 starts on Monday, 4 January.
        case 2: return jan1 - weekStart >= 4 ? weekStart + 7 : weekStart;  // at least four days in the year
        case 3: return weekStart == jan1 ? jan1 : weekStart + 7;            // a full week
        default: return weekStart;                                           // the week of 1 January
    }
}

int WeekOfYear(const OleDateParts& p, int firstDay, int firstWeek) {
    const int64_t day = DayNumber(p);
    int year = p.year;
    int64_t start = FirstWeekStart(year, firstDay, firstWeek);
    // Days before week 1 belong to the last week of the year before. With weeks from Monday and
    // the four-day rule, 1 January 2021 counts from 30 December 2019: 368 days, week 53. Year 100
    // has no earlier year to count from; there the division gives 0 and the day falls in week 1.
    if (day < start && year > 100) start = FirstWeekStart(--year, firstDay, firstWeek);
    // The last days of December may already be in week 1 of the next year, as 31 December 2024 is
    // under the four-day rule with weeks from Monday. With rule 1 they keep their high number.
    // Year 9999 is left out because DayNumber cannot make a date in the year after it.
    if (firstWeek != 1 && year < 9999) {
        const int64_t nextStart = FirstWeekStart(year + 1, firstDay, firstWeek);
        if (day >= nextStart) start = nextStart;
    }
    return static_cast<int>((day - start) / 7 + 1);
}

Value DateAddFn(BuiltinState&, const Value* a, int) {
    const Interval interval = IntervalArg(a[0]);
    // A Null number is an error, but a Null date makes the result Null.
    if (a[1].IsNull()) throw ScriptError(kInvalidUseOfNull);
    if (a[2].IsNull()) return Value::Null();
    const double number = std::trunc(ToDouble(a[1]));
    // The limit keeps the cast and the products below well inside 64 bits; even 1e9 weeks are only
    // about 6e14 seconds.
    if (std::fabs(number) > 1e9) throw ScriptError(kInvalidProcedureCall);
    const auto n = static_cast<int64_t>(number);
    const OleDateParts p = PartsOf(ToDate(a[2]));
    switch (interval) {
        case Interval::Year: case Interval::Quarter: case Interval::Month: {
            const int64_t months = interval == Interval::Year ? 12 * n : interval == Interval::Quarter ? 3 * n : n;
            // Months are counted from zero so that division splits them again: January 2023 plus
            // one month is 24277, which gives year 2023, remainder 1, February. A negative total
            // would give a wrong month, but its year is below 100 and is refused before the month
            // is used.
            const int64_t total = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + months;
            const int64_t year = total / 12;
            const int month = static_cast<int>(total % 12) + 1;
            if (year < 100 || year > 9999) throw ScriptError(kInvalidProcedureCall);
            // The day is held to the length of the new month: 31 January 2023 plus one month is 28
            // February.
            const int day = std::min(p.day, DaysInMonth(static_cast<int>(year), month));
            return DateOf(DayNumber(static_cast<int>(year), month, day), static_cast<double>(SecondsOfDay(p)));
        }
        case Interval::DayOfYear: case Interval::Day: case Interval::Weekday:
            // The sum is made in absolute seconds because serials run backwards within a day
            // before 1899-12-30. Six hours after -1.75 (18:00) is 0, but adding 0.25 to the serial
            // would give -1.5, noon of the same day. "w" adds plain days, just as "d" and "y" do.
            return DateOfAbsolute(AbsoluteSeconds(p) + n * 86400);
        case Interval::Week: return DateOfAbsolute(AbsoluteSeconds(p) + n * 7 * 86400);
        case Interval::Hour: return DateOfAbsolute(AbsoluteSeconds(p) + n * 3600);
        case Interval::Minute: return DateOfAbsolute(AbsoluteSeconds(p) + n * 60);
        case Interval::Second: return DateOfAbsolute(AbsoluteSeconds(p) + n);
    }
    throw ScriptError(kInvalidProcedureCall);
}

Value LongResult(int64_t v) {
    // Mostly matters for seconds, which outgrow a Long after about 68 years.
    if (v < INT32_MIN || v > INT32_MAX) throw ScriptError(kOverflow);
    return Value::Long(static_cast<int32_t>(v));
}

Value DateDiffFn(BuiltinState&, const Value* a, int count) {
    const Interval interval = IntervalArg(a[0]);
    const int firstDay = FirstDayArg(a, count, 3);
    // Called only for its range check; the week difference does not depend on the first-week rule.
    // Both settings are checked before the Null test, so a bad one raises an error even when a
    // date is Null.
    FirstWeekArg(a, count, 4);
    if (a[1].IsNull() || a[2].IsNull()) return Value::Null();
    const OleDateParts p = PartsOf(ToDate(a[1])), q = PartsOf(ToDate(a[2]));
    const int64_t d1 = DayNumber(p), d2 = DayNumber(q);
    switch (interval) {
        // Counts the year boundaries crossed, not full years: 31 December to 1 January gives 1.
        // Quarters, months, hours and minutes work alike, by subtracting running numbers of the
        // unit.
        case Interval::Year: return LongResult(q.year - p.year);
        case Interval::Quarter:
            return LongResult((q.year * 4 + (q.month - 1) / 3) - (p.year * 4 + (p.month - 1) / 3));
        case Interval::Month: return LongResult((q.year * 12 + q.month) - (p.year * 12 + p.month));
        case Interval::DayOfYear: case Interval::Day: return LongResult(d2 - d1);
        // Full spans of seven days, cut toward zero: 13 days give 1, whatever the weekdays.
        case Interval::Weekday: return LongResult((d2 - d1) / 7);
        case Interval::Week: {
            // Both dates go back to the start of their week, so the difference divides by 7
            // exactly and counts week starts crossed. With weeks from Sunday, a Saturday and the
            // next day are 1 apart.
            const int64_t w1 = d1 - (WeekdayOf(d1, firstDay) - 1), w2 = d2 - (WeekdayOf(d2, firstDay) - 1);
            return LongResult((w2 - w1) / 7);
        }
        case Interval::Hour: return LongResult((d2 * 24 + q.hour) - (d1 * 24 + p.hour));
        case Interval::Minute:
            return LongResult((d2 * 1440 + q.hour * 60 + q.minute) - (d1 * 1440 + p.hour * 60 + p.minute));
        case Interval::Second: return LongResult(AbsoluteSeconds(q) - AbsoluteSeconds(p));
    }
    throw ScriptError(kInvalidProcedureCall);
}

Value DatePartFn(BuiltinState&, const Value* a, int count) {
    const Interval interval = IntervalArg(a[0]);
    const int firstDay = FirstDayArg(a, count, 2);
    const int firstWeek = FirstWeekArg(a, count, 3);
    if (a[1].IsNull()) return Value::Null();
    const OleDateParts p = PartsOf(ToDate(a[1]));
    int v = 0;
    switch (interval) {
        case Interval::Year: v = p.year; break;
        case Interval::Quarter: v = (p.month - 1) / 3 + 1; break;
        case Interval::Month: v = p.month; break;
        case Interval::DayOfYear: v = static_cast<int>(DayNumber(p) - DayNumber(p.year, 1, 1) + 1); break;
        case Interval::Day: v = p.day; break;
        case Interval::Weekday: v = WeekdayOf(DayNumber(p), firstDay); break;
        case Interval::Week: v = WeekOfYear(p, firstDay, firstWeek); break;
        case Interval::Hour: v = p.hour; break;
        case Interval::Minute: v = p.minute; break;
        case Interval::Second: v = p.second; break;
    }
    return Value::Integer(static_cast<int16_t>(v));
}

Value DateSerialFn(BuiltinState&, const Value* a, int) {
    int64_t year = LongArg(a, 3, 0, 0);
    const int64_t month = LongArg(a, 3, 1, 0);
    const int64_t day = LongArg(a, 3, 2, 0);
    // Two-digit years mean the 1900s: 30 is 1930.
    if (year >= 0 && year <= 99) year += 1900;
    int64_t total = year * 12 + (month - 1);
    // Rounds down also below zero, which keeps m within 1 to 12. Month 0 is December of the year
    // before: year 2024, month 0 gives y 2023 and m 12.
    int64_t y = total >= 0 ? total / 12 : (total - 11) / 12;
    const int m = static_cast<int>(total - y * 12) + 1;
    if (y < 100 || y > 9999) throw ScriptError(kInvalidProcedureCall);
    // The day is an offset from the first of the month, so it may run over either end: 2024, 3, 0
    // gives 29 February. DateOf checks the range of the final day.
    return DateOf(DayNumber(static_cast<int>(y), m, 1) + (day - 1), 0);
}

Value TimeSerialFn(BuiltinState&, const Value* a, int) {
    // Widened before multiplying, as a large hour or minute count would overflow 32 bits.
    const int64_t seconds = static_cast<int64_t>(LongArg(a, 3, 0, 0)) * 3600 +
                            static_cast<int64_t>(LongArg(a, 3, 1, 0)) * 60 + LongArg(a, 3, 2, 0);
    // Not wrapped at midnight: 25 hours give day 1 at 01:00.
    return DateOfAbsolute(seconds);
}

Value DateValueFn(BuiltinState&, const Value* a, int) {
    if (a[0].IsNull()) return Value::Null();
    // Cuts toward zero, as floor would turn -1.25 into day -2 instead of -1.
    return Value::Date(std::trunc(ToDate(a[0])));
}

Value TimeValueFn(BuiltinState&, const Value* a, int) {
    if (a[0].IsNull()) return Value::Null();
    const double d = ToDate(a[0]);
    // The sign belongs to the day only, so -1.25 gives 0.25, 06:00.
    return Value::Date(std::fabs(d - std::trunc(d)));
}

// The field is a template argument, so each instance has the plain signature the table needs.
template <int OleDateParts::*Field>
Value PartFn(BuiltinState&, const Value* a, int) {
    if (a[0].IsNull()) return Value::Null();
    return Value::Integer(static_cast<int16_t>(PartsOf(ToDate(a[0])).*Field));
}

Value WeekdayFn(BuiltinState&, const Value* a, int count) {
    const int firstDay = FirstDayArg(a, count, 1);
    if (a[0].IsNull()) return Value::Null();
    return Value::Integer(static_cast<int16_t>(WeekdayOf(DayNumber(PartsOf(ToDate(a[0]))), firstDay)));
}

Value MonthNameFn(BuiltinState&, const Value* a, int count) {
    // A left-out month becomes 0 and is refused below; Null raises its own error.
    const int32_t month = LongArg(a, count, 0, 0);
    if (month < 1 || month > 12) throw ScriptError(kInvalidProcedureCall);
    const bool abbreviate = Present(a, count, 1) && ToBoolean(a[1]);
    const std::u16string_view name = kMonths[month - 1];
    return Value::String(abbreviate ? name.substr(0, 3) : name);
}

Value WeekdayNameFn(BuiltinState&, const Value* a, int count) {
    const int32_t weekday = LongArg(a, count, 0, 0);
    if (weekday < 1 || weekday > 7) throw ScriptError(kInvalidProcedureCall);
    const bool abbreviate = Present(a, count, 1) && ToBoolean(a[1]);
    const int firstDay = FirstDayArg(a, count, 2);
    // The weekday is counted from firstDay: with firstDay 2, weekday 1 gives index 1, Monday, and
    // weekday 7 wraps to index 0, Sunday.
    const std::u16string_view name = kDays[(weekday - 1 + firstDay - 1) % 7];
    return Value::String(abbreviate ? name.substr(0, 3) : name);
}

// The local clock: the day number, seconds of the day with fractions.
void LocalNow(int64_t& day, double& seconds) {
    timespec ts{};
    // One clock reading serves both results, so day and seconds cannot fall on different sides of
    // midnight.
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    const time_t t = ts.tv_sec;
    localtime_r(&t, &local);
    day = DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
}

Value NowFn(BuiltinState&, const Value*, int) {
    int64_t day;
    double seconds;
    LocalNow(day, seconds);
    return DateOf(day, std::floor(seconds));
}
Value DateFn(BuiltinState&, const Value*, int) {
    int64_t day;
    double seconds;
    LocalNow(day, seconds);
    return DateOf(day, 0);
}
Value TimeFn(BuiltinState&, const Value*, int) {
    int64_t day;
    double seconds;
    LocalNow(day, seconds);
    // Day 0 leaves only the fraction, a pure time of day.
    return DateOf(0, std::floor(seconds));
}
Value TimerFn(BuiltinState&, const Value*, int) {
    int64_t day;
    double seconds;
    LocalNow(day, seconds);
    // Cut to hundredths of a second; near the end of the day a Single still has steps of about
    // 0.008.
    return Value::Single(static_cast<float>(std::floor(seconds * 100) / 100));
}

// Functions with optional arguments must test the count before reading one; those with a fixed
// number read their arguments directly and rely on the limits given here.
constexpr BuiltinDesc kTable[] = {
    {u"DateAdd", 3, 3, DateAddFn}, {u"DateDiff", 3, 5, DateDiffFn}, {u"DatePart", 2, 4, DatePartFn},
    {u"DateSerial", 3, 3, DateSerialFn}, {u"DateValue", 1, 1, DateValueFn}, {u"TimeSerial", 3, 3, TimeSerialFn},
    {u"TimeValue", 1, 1, TimeValueFn},
    {u"Year", 1, 1, PartFn<&OleDateParts::year>}, {u"Month", 1, 1, PartFn<&OleDateParts::month>},
    {u"Day", 1, 1, PartFn<&OleDateParts::day>}, {u"Hour", 1, 1, PartFn<&OleDateParts::hour>},
    {u"Minute", 1, 1, PartFn<&OleDateParts::minute>}, {u"Second", 1, 1, PartFn<&OleDateParts::second>},
    {u"Weekday", 1, 2, WeekdayFn}, {u"MonthName", 1, 2, MonthNameFn}, {u"WeekdayName", 1, 3, WeekdayNameFn},
    {u"Now", 0, 0, NowFn}, {u"Date", 0, 0, DateFn}, {u"Time", 0, 0, TimeFn}, {u"Timer", 0, 0, TimerFn},
};

}  // namespace

BuiltinTable DateBuiltins() { return {kTable, sizeof kTable / sizeof kTable[0]}; }

}  // namespace korvel::script
