#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fleet {

// Unix seconds as the video service and the upload hash read them: the shortest decimal that
// reads back as the same number, always in fixed notation and always with a fractional part
// (5 is "5.0", 5.5 is "5.5", 1800000000 is "1800000000.0", never "1.8e+09"). A value that is
// not finite is "0.0".
std::string secondsText(double seconds);

// A number as the C library reads it in the C locale (sign, digits, fraction, exponent, "inf",
// hexadecimal forms), taking the whole text: an empty text, a leading white-space character or
// anything left over is no number. Whatever the process locale says.
std::optional<double> readCNumber(std::string_view text);

// The shortest text that reads back as the same number, always with a decimal point or an
// exponent (90 is "90.0", 12.5 "12.5", 1e+300 "1e+300"); "inf", "-inf" and "nan" stay so.
std::string shortestNumberText(double value);

} // namespace fleet
