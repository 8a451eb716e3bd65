#pragma once

#include <string>

namespace fleet {

// Unix seconds as the video service and the upload hash read them: the shortest decimal that
// reads back as the same number, always in fixed notation and always with a fractional part
// (5 is "5.0", 5.5 is "5.5", 1800000000 is "1800000000.0", never "1.8e+09"). A value that is
// not finite is "0.0".
std::string secondsText(double seconds);

} // namespace fleet
