#pragma once

#include <string>

namespace fleet {

// A new random (version 4) UUID in its upper-case text form, for example
// "1B4E28BA-2FA1-4D3B-A3F5-EF19B5A7633B": the process-unique text of multipart boundaries
// and of placeholder keys.
std::string makeUuidString();

} // namespace fleet
