// Calendar cases; day numbers agree with Python's
// (date(y, m, d) - date(1899, 12, 30)).days.
#include <gtest/gtest.h>

#include "platform/comrt/OleDate.h"

namespace {

using korvel::OleDateParts;

TEST(OleDate, KnownDays) {
    // Each row is checked in both directions. 1 March 1900 is 61 because 1 January is 2 and 31 +
    // 28 days follow: 1900 has no leap day here.
    struct Case {
        int year, month, day;
        double date;
    } cases[] = {
        {2000, 1, 1, 36526},  {1999, 12, 31, 36525}, {1899, 12, 30, 0},  {1900, 1, 1, 2},
        {1900, 3, 1, 61},     {1600, 2, 29, -109512}, {1800, 1, 1, -36522}, {2024, 2, 29, 45351},
        {9999, 12, 31, 2958465}, {100, 1, 1, -657434},
    };
    for (const Case& c : cases) {
        // Lies far outside the valid range, so a call that stored nothing would fail the
        // comparison.
        DATE date = -1e9;
        ASSERT_TRUE(korvel::OleDateFromParts({c.year, c.month, c.day, 0, 0, 0}, date)) << c.year;
        EXPECT_EQ(date, c.date) << c.year << "-" << c.month << "-" << c.day;
        OleDateParts back;
        ASSERT_TRUE(korvel::OleDateToParts(c.date, back));
        EXPECT_EQ(back.year, c.year);
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.day, c.day);
    }
}

TEST(OleDate, TimeOfDayAndNegativeDates) {
    struct Case {
        OleDateParts parts;
        double date;
    } cases[] = {
        {{1999, 12, 31, 13, 30, 0}, 36525.5625},
        {{1899, 12, 30, 6, 0, 0}, 0.25},
        // Before the epoch the whole part counts back, the fraction forwards.
        {{1899, 12, 29, 6, 0, 0}, -1.25},
        {{1899, 12, 29, 18, 0, 0}, -1.75},
    };
    // For -1.75 the whole part gives 29 December and 0.75 of a day gives 18:00. Plain subtraction
    // from the epoch would give 28 December, 06:00.
    for (const Case& c : cases) {
        DATE date = 0;
        ASSERT_TRUE(korvel::OleDateFromParts(c.parts, date));
        EXPECT_DOUBLE_EQ(date, c.date);
        OleDateParts back;
        ASSERT_TRUE(korvel::OleDateToParts(c.date, back));
        EXPECT_EQ(back.day, c.parts.day) << c.date;
        EXPECT_EQ(back.hour, c.parts.hour) << c.date;
        EXPECT_EQ(back.minute, c.parts.minute) << c.date;
    }

    // A time a hair before midnight rounds into the next day.
    OleDateParts parts;
    // The value is about 0.009 seconds short of midnight, so rounding to a whole second has to
    // carry through day, month and year.
    ASSERT_TRUE(korvel::OleDateToParts(36525.9999999, parts));
    EXPECT_EQ(parts.year, 2000);
    EXPECT_EQ(parts.month, 1);
    EXPECT_EQ(parts.day, 1);
    EXPECT_EQ(parts.hour, 0);
}

TEST(OleDate, RefusesWhatIsNoDate) {
    DATE date = 123;
    const OleDateParts bad[] = {
        {2001, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2000, 13, 1, 0, 0, 0}, {2000, 1, 0, 0, 0, 0},
        {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}, {2000, 1, 1, 24, 0, 0}, {2000, 1, 1, 0, 60, 0},
    };
    for (const OleDateParts& p : bad) EXPECT_FALSE(korvel::OleDateFromParts(p, date)) << p.year << "-" << p.month;
    EXPECT_EQ(date, 123) << "a refused date leaves the output alone";

    OleDateParts parts;
    // The finite values next to the limits are one day past each end. NaN compares false with
    // everything, so a check for too small or too large alone would let it through.
    for (double d : {-657435.0, 2958466.0, 1e300, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(korvel::OleDateToParts(d, parts)) << d;
    // The formatter has no result code, so empty text is its answer for an invalid date.
    EXPECT_EQ(korvel::FormatOleDate(1e300), u"");
}

TEST(OleDate, TextRoundTrips) {
    // Every whole second of a few days comes back as the same date.
    for (double day : {-400000.0, -1.0, 0.0, 36525.0, 2958465.0}) {
        // Steps of 997 seconds give 87 times a day with varied hours, minutes and seconds.
        for (int second = 0; second < 86400; second += 997) {
            // On negative days the time is subtracted, because the fraction is stored as a
            // magnitude: 06:00 on day -1 is -1.25.
            const double date = day < 0 ? day - second / 86400.0 : day + second / 86400.0;
            const std::u16string text = korvel::FormatOleDate(date);
            DATE back = 0;
            ASSERT_TRUE(korvel::ParseOleDate(text, back)) << date;
            // 1e-9 of a day is under 0.1 milliseconds, so an error of one second would show.
            EXPECT_NEAR(back, date, 1e-9) << date;
        }
    }
}

}  // namespace
