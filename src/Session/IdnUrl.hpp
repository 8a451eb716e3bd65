#pragma once

#include <string>
#include <string_view>

namespace fleet {

// The address with its host written in ASCII ("xn--" labels of internationalised names);
// the rest of the address is left as it is. An address whose host cannot be converted is
// returned unchanged, so that loading it fails visibly instead of going elsewhere.
std::string idnEncodedUrl(std::string_view url);

// The address with its host in Unicode, for showing; the empty text when the host holds an
// "xn--" label that does not decode.
std::string idnDecodedUrl(std::string_view url);

// Where the host of an address lies: after "scheme://" (or from the start without one) up
// to the first "/", "?", "#" or the port's ":".
struct HostRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};
HostRange hostRange(std::string_view url);

} // namespace fleet
