// OLE dates: a double counting days since 30 December 1899, with the time of
// day as the fraction. Before that day the whole part counts backwards but
// the fraction still counts forwards from midnight: -1.25 is 29 December 1899
// at 6:00. Valid dates run from 1 January 100 to 31 December 9999.
#ifndef KORVEL_PLATFORM_COMRT_OLEDATE_H
#define KORVEL_PLATFORM_COMRT_OLEDATE_H

#include <korvel/automation.h>

#include <string>
#include <string_view>

namespace korvel {

struct OleDateParts {
    int year = 1899;
    int month = 12;  // 1 to 12
    int day = 30;    // 1 to the length of the month
    int hour = 0;    // 0 to 23
    int minute = 0;
    int second = 0;
};

// False when a field is out of its range (a 30 February, a month 13, a year
// outside 100 to 9999); `date` is then left alone.
bool OleDateFromParts(const OleDateParts& parts, DATE& date);

// Calendar parts of a date, the time rounded to the nearest second. False
// for a date outside the valid range or not a number.
bool OleDateToParts(DATE date, OleDateParts& parts);

// En-US short text: "12/31/1999", "12/31/1999 1:30:00 PM", or the time alone
// ("1:30:00 PM") for a date on 30 December 1899. Empty for an invalid date.
std::u16string FormatOleDate(DATE date);

// Reads the forms FormatOleDate writes and ISO "1999-12-31 13:30:00" (a "T"
// may separate the ISO date and time, the seconds are optional, a 24-hour
// time may stand alone). Two-digit years 0-29 mean 2000-2029, 30-99 mean
// 1930-1999. False for anything else.
bool ParseOleDate(std::u16string_view text, DATE& date);

}  // namespace korvel

#endif
