/*
 * Turns degree, minute and second text into signed decimal degrees in one pass made by the
 * constructor. Parse settles sign and state first, from a hemisphere letter or a leading minus,
 * then collects up to three numbers and checks their ranges before it combines them. Anything that
 * is neither digit nor point merely separates numbers, so degree signs and quotes need no handling
 * of their own.
 */
#include "geometry/latlong/CLatLongParser.h"

#include <charconv>
#include <limits>

namespace korvel {

namespace {

bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

// A run of digits and points as a decimal number, read in the C locale. A
// second point ends the usable part; a run with no digit before that is 0.
// Too large a number comes back as infinity so range checks refuse it.
double RunValue(std::string_view run) {
    const size_t first = run.find('.');
    if (first != std::string_view::npos) {
        const size_t second = run.find('.', first + 1);
        if (second != std::string_view::npos) run = run.substr(0, second);
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    // A run such as "." holds no digit and is refused by from_chars; it counts as 0, while
    // "12.5.7" was cut to "12.5" above and reads as 12.5.
    if (error != std::errc()) return 0.0;
    return value;
}

}  // namespace

CLatLongParser::CLatLongParser(const char* text, int initialState) : state_(initialState), text_(text ? text : "") {
    Parse();
}

void CLatLongParser::Parse() {
    value_ = 0.0;
    if (text_.empty()) {
        state_ = stateInvalid;
        return;
    }

    double sign = 1.0;
    const size_t letter = text_.find_first_of("NSEW");
    if (letter != std::string::npos) {
        switch (text_[letter]) {
            case 'N': state_ = stateLatitude; break;
            case 'S': state_ = stateLatitude; sign = -1.0; break;
            case 'E': state_ = stateLongitude; break;
            default: state_ = stateLongitude; sign = -1.0; break;
        }
    } else {
        // The minus is looked for just when no letter was found, so "-73.5 E" gives +73.5.
        const size_t first = text_.find_first_not_of(" \t");
        if (first != std::string::npos && text_[first] == '-') sign = -1.0;
    }

    double parts[3] = {0.0, 0.0, 0.0};
    size_t pos = 0;
    // Fields the text leaves out stay 0, and numbers after the third are ignored.
    for (double& part : parts) {
        while (pos < text_.size() && !IsNumberChar(text_[pos])) ++pos;
        if (pos == text_.size()) break;
        const size_t start = pos;
        while (pos < text_.size() && IsNumberChar(text_[pos])) ++pos;
        part = RunValue(std::string_view(text_).substr(start, pos - start));
    }
    const double degrees = parts[0];
    const double minutes = parts[1];
    const double seconds = parts[2];

    if (!(degrees >= 0.0 && degrees <= 180.0) || !(minutes >= 0.0 && minutes <= 60.0) ||
        !(seconds >= 0.0 && seconds <= 60.0)) {
        state_ = stateInvalid;
        text_.clear();
        return;
    }
    // For "122 15 30 W" this is (122 + 0.25 + 0.008333) * -1, about -122.258333.
    value_ = (degrees + minutes / 60.0 + seconds / 3600.0) * sign;
}

// An exception, such as a failed copy of the text, also becomes 0, so the result alone does not
// tell a failure from a true zero.
double LatLongToDoubleImpl(const char* text) {
    try {
        return CLatLongParser(text, CLatLongParser::stateUnknown).GetValue();
    } catch (...) {
        return 0.0;
    }
}

}  // namespace korvel
