/*
 * Checks how coordinate text becomes signed decimal degrees, driven mostly by one table. Each row
 * is parsed from an unknown start state, and the parser's value and state are compared with the
 * row's. The free conversion function must return the same number for the same text. Two shorter
 * tests cover what the table cannot: a start state other than unknown, and a null pointer.
 */
#include "geometry/latlong/CLatLongParser.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

struct Case {
    const char* text;
    // South and west are negative; rows that end in stateInvalid expect 0.
    double value;
    int state;  // from an unknown start
    const char* why;
};

// Numbers count as degrees, minutes and seconds in turn, so "45 30 0 N" is 45 + 30/60 = 45.5. In
// "1.5.7 30" the 7 is dropped, not read as minutes: 1.5 + 30/60 = 2.0. The literal with the degree
// sign is split because a hex escape would otherwise swallow the digits 15 after it.
const Case kCases[] = {
    {"45 30 0 N", 45.5, CLatLongParser::stateLatitude, "degrees and minutes, north"},
    {"122\xC2\xB0" "15'30 W", -(122.0 + 15.0 / 60 + 30.0 / 3600), CLatLongParser::stateLongitude, "degree sign and quote separate"},
    {"-73.5", -73.5, CLatLongParser::stateUnknown, "a minus sign without a letter"},
    {" \t-73.5", -73.5, CLatLongParser::stateUnknown, "blanks before the minus"},
    {"x-73.5", 73.5, CLatLongParser::stateUnknown, "a minus that is not first counts for nothing"},
    {"10.5S", -10.5, CLatLongParser::stateLatitude, "south"},
    {"E 8 30", 8.5, CLatLongParser::stateLongitude, "letter first"},
    {"-45 N", 45.0, CLatLongParser::stateLatitude, "the letter decides over a minus"},
    {"S 1 N", -1.0, CLatLongParser::stateLatitude, "the first letter decides"},
    {"12s", 12.0, CLatLongParser::stateUnknown, "lower-case letters are no hemisphere"},
    {"95N", 95.0, CLatLongParser::stateLatitude, "latitudes are not held to 90"},
    {"180", 180.0, CLatLongParser::stateUnknown, "the upper bound is allowed"},
    {"0 60 60", 1.0 + 60.0 / 3600, CLatLongParser::stateUnknown, "60 minutes and seconds are allowed"},
    {"1 2 3 4", 1.0 + 2.0 / 60 + 3.0 / 3600, CLatLongParser::stateUnknown, "a fourth number is ignored"},
    {"1.5.7 30", 2.0, CLatLongParser::stateUnknown, "a second point ends the number"},
    {". 30", 0.5, CLatLongParser::stateUnknown, "a lone point is 0"},
    {"12.", 12.0, CLatLongParser::stateUnknown, "a trailing point"},
    {".5", 0.5, CLatLongParser::stateUnknown, "a leading point"},
    {"1e2", 1.0 + 2.0 / 60, CLatLongParser::stateUnknown, "no exponents: e separates"},
    {"N", 0.0, CLatLongParser::stateLatitude, "no numbers"},
    {"200", 0.0, CLatLongParser::stateInvalid, "degrees above 180"},
    {"45 75", 0.0, CLatLongParser::stateInvalid, "minutes above 60"},
    {"45 30 61 N", 0.0, CLatLongParser::stateInvalid, "seconds above 60"},
    {"180.0000001", 0.0, CLatLongParser::stateInvalid, "just above 180"},
    {"99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
     "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
     "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999",
     0.0, CLatLongParser::stateInvalid, "a number beyond double range"},
    {"", 0.0, CLatLongParser::stateInvalid, "empty"},
};

TEST(CLatLongParser, ReadsDegreesMinutesSeconds) {
    for (const auto& c : kCases) {
        const CLatLongParser parser(c.text, CLatLongParser::stateUnknown);
        // The tolerance absorbs rounding in the sixtieths.
        EXPECT_NEAR(parser.GetValue(), c.value, 1e-12) << c.why;
        EXPECT_EQ(parser.GetState(), c.state) << c.why;
        // Exact on purpose: both ways in must give the same double.
        EXPECT_EQ(LatLongToDoubleImpl(c.text), parser.GetValue()) << c.why;
    }
}

// A hemisphere letter replaces the given state and an out-of-range number turns it into
// stateInvalid; otherwise it comes back unchanged.
TEST(CLatLongParser, KeepsTheGivenStateWithoutALetter) {
    EXPECT_EQ(CLatLongParser("12 30", CLatLongParser::stateLongitude).GetState(), CLatLongParser::stateLongitude);
    EXPECT_EQ(CLatLongParser("12 30 N", CLatLongParser::stateLongitude).GetState(), CLatLongParser::stateLatitude);
    EXPECT_EQ(CLatLongParser("250", CLatLongParser::stateLatitude).GetState(), CLatLongParser::stateInvalid);
}

// Null must give the same answer as the empty row of the table: 0 and stateInvalid.
TEST(CLatLongParser, NullTextIsEmpty) {
    EXPECT_EQ(LatLongToDoubleImpl(nullptr), 0.0);
    EXPECT_EQ(CLatLongParser(nullptr, 0).GetState(), CLatLongParser::stateInvalid);
}

}  // namespace
