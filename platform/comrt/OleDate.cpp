/*
 * Converts between DATE doubles, calendar parts and text, with a whole-number day count in the
 * middle. DayNumber and CalendarOf are inverses over that count, and kEpoch shifts it so that 30
 * December 1899 becomes day zero. ParseOleDate moves one Cursor over the text, lets the date and
 * time parsers fill an OleDateParts, and leaves the final range checks to OleDateFromParts.
 * FormatOleDate goes the other way through OleDateToParts.
 */
#include "platform/comrt/OleDate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/comrt/WideString.h"

namespace korvel {

namespace {

constexpr int kSecondsPerDay = 86400;
constexpr double kFirstDay = -657434.0;  // 1 January 100
constexpr double kLastDay = 2958465.0;   // 31 December 9999

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` indexes the table directly, so it must already be known to lie in 1 to 12.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1 March of year 0 of the proleptic Gregorian calendar, counted in
// 400-year eras so leap days fall at the end of each year.
int64_t DayNumber(int year, int month, int day) {
    // January and February count as months 10 and 11 of the year before, which puts 29 February
    // last in its year.
    const int64_t y = month <= 2 ? year - 1 : year;
    // Rounds down instead of towards zero, so that yearOfEra stays in 0 to 399 for negative years
    // too.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
    // The division yields the days before each month when counting from March: 0 for March, 31 for
    // April, 61 for May.
    const int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 400 * 365 + 97 = 146097 days. 29 February 2000 comes out as 730484 and 1 March
    // 2000 as 730485.
    return era * 146097 + dayOfEra;
}

void CalendarOf(int64_t number, int& year, int& month, int& day) {
    const int64_t era = (number >= 0 ? number : number - 146096) / 146097;
    const int64_t dayOfEra = number - era * 146097;
    // Takes out the leap days passed so far before dividing by 365. The last day of an era,
    // 146096, becomes 145999 and gives year 399; undivided by this correction it would give 400.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // Undoes the shift in DayNumber: January and February go back to the following calendar year.
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Works out to 693899, so 1 March 2000 is DATE 730485 - 693899 = 36586.
const int64_t kEpoch = DayNumber(1899, 12, 30);

// --- Text ---------------------------------------------------------------

struct Cursor {
    std::u16string_view text;
    size_t at = 0;

    bool Done() const { return at == text.size(); }
    bool Take(char16_t c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    bool SkipBlanks() {
        const size_t start = at;
        while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
        return at > start;
    }
    // Up to `maxDigits` decimal digits; `count` receives how many were read.
    bool Number(int& value, int maxDigits, int* count = nullptr) {
        int n = 0;
        value = 0;
        // The digit limit keeps the value well inside an int. Further digits stay at the cursor,
        // where the caller's next separator test fails on them.
        while (at < text.size() && n < maxDigits && text[at] >= u'0' && text[at] <= u'9') {
            value = value * 10 + (text[at++] - u'0');
            ++n;
        }
        if (count) *count = n;
        return n > 0;
    }
};

int WindowYear(int year, int digits) {
    // The number of digits typed decides, not the value: "05" is 2005, while "0005" stays year 5
    // and is later refused as out of range.
    if (digits > 2) return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

// "M/D/Y" or "Y-M-D" at the cursor.
bool ParseDatePart(Cursor& c, OleDateParts& parts) {
    const size_t start = c.at;
    int first = 0, second = 0, third = 0, firstDigits = 0, thirdDigits = 0;
    if (!c.Number(first, 4, &firstDigits)) return false;
    if (firstDigits == 4 && c.Take(u'-')) {
        if (!c.Number(second, 2) || !c.Take(u'-') || !c.Number(third, 2)) return false;
        parts.year = first;
        parts.month = second;
        parts.day = third;
        return true;
    }
    if (firstDigits <= 2 && c.Take(u'/') && c.Number(second, 2) && c.Take(u'/') && c.Number(third, 4, &thirdDigits)) {
        parts.month = first;
        parts.day = second;
        parts.year = WindowYear(third, thirdDigits);
        return true;
    }
    // Goes back so that ParseOleDate can try the same text as a time: "13:30" first reads 13 here
    // and finds no slash.
    c.at = start;
    return false;
}

// "H:MM[:SS]" with an optional " AM"/" PM" at the cursor.
bool ParseTimePart(Cursor& c, OleDateParts& parts) {
    int hour = 0, minute = 0, second = 0, minuteDigits = 0, secondDigits = 0;
    // The hour may have one digit, but minutes need two, so "1:5" fails.
    if (!c.Number(hour, 2) || !c.Take(u':') || !c.Number(minute, 2, &minuteDigits) || minuteDigits != 2) return false;
    if (c.Take(u':') && (!c.Number(second, 2, &secondDigits) || secondDigits != 2)) return false;
    // Blanks are skipped only to look for a marker. Without one the cursor returns here, so they
    // count as unread text.
    const size_t beforeMarker = c.at;
    c.SkipBlanks();
    if (c.text.size() - c.at >= 2) {
        const char16_t a = ToUpperUnit(c.text[c.at]);
        const char16_t m = ToUpperUnit(c.text[c.at + 1]);
        if ((a == u'A' || a == u'P') && m == u'M') {
            if (hour < 1 || hour > 12) return false;
            c.at += 2;
            // The remainder turns 12 into 0 before the afternoon is added: 12 AM is 0, 12 PM is
            // 12, 1 PM is 13.
            hour = hour % 12 + (a == u'P' ? 12 : 0);
        } else {
            c.at = beforeMarker;
        }
    } else {
        c.at = beforeMarker;
    }
    parts.hour = hour;
    parts.minute = minute;
    parts.second = second;
    return true;
}

}  // namespace

bool OleDateFromParts(const OleDateParts& parts, DATE& date) {
    if (parts.year < 100 || parts.year > 9999 || parts.month < 1 || parts.month > 12) return false;
    // Relies on the month check above, because DaysInMonth uses the month as an index.
    if (parts.day < 1 || parts.day > DaysInMonth(parts.year, parts.month)) return false;
    if (parts.hour < 0 || parts.hour > 23 || parts.minute < 0 || parts.minute > 59) return false;
    if (parts.second < 0 || parts.second > 59) return false;
    const auto days = static_cast<double>(DayNumber(parts.year, parts.month, parts.day) - kEpoch);
    // At most 86399 / 86400, so the time never reaches into the next whole day.
    const double time = (parts.hour * 3600 + parts.minute * 60 + parts.second) / static_cast<double>(kSecondsPerDay);
    // Before the epoch the fraction still runs forwards in time.
    date = days < 0 ? days - time : days + time;
    return true;
}

bool OleDateToParts(DATE date, OleDateParts& parts) {
    // Written as a negated range so that NaN fails as well. The limits are a day wider because of
    // the fraction: 1 January 100 at 18:00 is -657434.75, below kFirstDay.
    if (!(date > kFirstDay - 1 && date < kLastDay + 1)) return false;
    // Truncation towards zero splits -1.25 into day -1 and 0.25, which is 21600 seconds. It also
    // makes -0.25 and 0.25 the same moment, 6:00 on the epoch day.
    const double whole = std::trunc(date);
    auto seconds = static_cast<int64_t>(std::llround(std::fabs(date - whole) * kSecondsPerDay));
    auto days = static_cast<int64_t>(whole);
    // 1.999999 rounds to 86400 seconds and becomes midnight of day 2. Adding a day is right before
    // the epoch too, since time runs forwards there.
    if (seconds >= kSecondsPerDay) {  // rounded up to the next midnight
        seconds -= kSecondsPerDay;
        days += 1;
    }
    OleDateParts out;
    CalendarOf(days + kEpoch, out.year, out.month, out.day);
    // The last half second of 31 December 9999 passes the first test but rounds into year 10000.
    if (out.year < 100 || out.year > 9999) return false;
    out.hour = static_cast<int>(seconds / 3600);
    out.minute = static_cast<int>(seconds / 60 % 60);
    out.second = static_cast<int>(seconds % 60);
    parts = out;
    return true;
}

std::u16string FormatOleDate(DATE date) {
    OleDateParts p;
    if (!OleDateToParts(date, p)) return {};
    const bool hasDate = !(p.year == 1899 && p.month == 12 && p.day == 30);
    const bool hasTime = p.hour != 0 || p.minute != 0 || p.second != 0;
    char buffer[64];
    std::string out;
    if (hasDate) {
        std::snprintf(buffer, sizeof buffer, "%d/%d/%d", p.month, p.day, p.year);
        out = buffer;
    }
    // Midnight of the epoch day has neither part; it shows as a time.
    if (hasTime || !hasDate) {
        const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
        std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d %s", hour12, p.minute, p.second, p.hour < 12 ? "AM" : "PM");
        if (!out.empty()) out += ' ';
        out += buffer;
    }
    return WidenAscii(out);
}

bool ParseOleDate(std::u16string_view text, DATE& date) {
    const std::u16string trimmed = Trim(text);
    // The cursor holds only a view, so `trimmed` has to outlive it.
    Cursor c{trimmed};
    // The defaults are midnight on 30 December 1899, which is what a time on its own gets as its
    // date.
    OleDateParts parts;
    const bool hasDate = ParseDatePart(c, parts);
    if (hasDate && !c.Done()) {
        if (c.Take(u'T')) {
            // A "T" promises a time, so a date ending in one is refused.
            if (c.Done()) return false;
        } else if (!c.SkipBlanks()) {
            return false;
        }
    }
    if (!c.Done() && !ParseTimePart(c, parts)) return false;
    if (!c.Done()) return false;
    // Empty text leaves the cursor done from the start and passes the checks above; without this
    // line it would read as the epoch.
    if (!hasDate && trimmed.empty()) return false;
    return OleDateFromParts(parts, date);
}

}  // namespace korvel
