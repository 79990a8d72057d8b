// Reads a latitude or longitude written as degrees, minutes and seconds
// with an optional hemisphere letter or minus sign ("45 30 0 N",
// "122°15'30 W", "-73.5") into decimal degrees.
#ifndef KORVEL_GEOMETRY_LATLONG_CLATLONGPARSER_H
#define KORVEL_GEOMETRY_LATLONG_CLATLONGPARSER_H

#include <string>

namespace korvel {

class CLatLongParser {
public:
    enum State : int {
        stateUnknown = 0,
        stateLongitude = 1,
        stateLatitude = 2,
        stateInvalid = 3,
    };

    // Parses at once. The first upper-case N, S, E or W decides sign and
    // kind; without one a leading "-" makes the value negative and the
    // state stays as given. Up to three numbers (runs of digits and points)
    // are degrees, minutes and seconds. Degrees above 180 or minutes or
    // seconds above 60 make the text invalid: state 3 and value 0. Latitudes
    // are not held to 90. A null text counts as empty.
    CLatLongParser(const char* text, int initialState);

    double GetValue() const { return value_; }
    int GetState() const { return state_; }

private:
    void Parse();

    int state_;
    std::string text_;
    double value_ = 0.0;
};

// The value of a fresh parser over the text; 0 on any failure.
double LatLongToDoubleImpl(const char* text);

}  // namespace korvel

#endif
