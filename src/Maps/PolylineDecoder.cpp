/*
 * Converts between a path and its compact text form in both directions. Each coordinate travels as
 * a whole number of 1e-5 degrees, stored as the difference to the previous point, latitude first.
 * Decoding therefore keeps running sums, and one bad value makes the whole text fail.
 */
#include "Maps/PolylineDecoder.hpp"

#include <cmath>
#include <cstdint>

namespace fleet {

namespace {

// One signed value; false when the text ends inside it or holds a foreign character.
bool readValue(std::string_view text, std::size_t& index, std::int64_t& value)
{
    // Chunks arrive lowest five bits first. At most 13 are read, as a shift of 65 would be
    // undefined on a 64-bit value.
    std::uint64_t result = 0;
    int shift = 0;
    while (true) {
        if (index >= text.size() || shift > 60)
            return false;
        const int c = static_cast<unsigned char>(text[index++]) - 63;
        if (c < 0 || c > 63)
            return false;
        result |= static_cast<std::uint64_t>(c & 0x1f) << shift;
        shift += 5;
        // Bit 0x20 marks that another chunk follows, so a chunk without it ends the value.
        if (c < 0x20)
            break;
    }
    // The lowest bit holds the sign: "@" gives 1 and so -1, "A" gives 2 and so 1.
    value = (result & 1) ? ~static_cast<std::int64_t>(result >> 1) : static_cast<std::int64_t>(result >> 1);
    return true;
}

} // namespace

std::optional<std::vector<Coordinate>> decodePolyline(std::string_view encoded)
{
    std::vector<Coordinate> points;
    std::size_t index = 0;
    std::int64_t latitude = 0;
    std::int64_t longitude = 0;
    while (index < encoded.size()) {
        std::int64_t dLat = 0;
        std::int64_t dLon = 0;
        if (!readValue(encoded, index, dLat) || !readValue(encoded, index, dLon))
            return std::nullopt;
        latitude += dLat;
        longitude += dLon;
        points.push_back({static_cast<double>(latitude) * 1e-5, static_cast<double>(longitude) * 1e-5});
    }
    return points;
}

std::string encodePolyline(const std::vector<Coordinate>& path)
{
    std::string out;
    auto put = [&out](long long value) {
        // The value doubled, inverted when negative, then sent five bits at a time.
        auto bits = static_cast<unsigned long long>(value) << 1;
        if (value < 0)
            bits = ~bits;
        // For 16 the bits are 32, sent as "_" (0 with the continuation bit) and then "@" (1).
        while (bits >= 0x20) {
            out += static_cast<char>((0x20 | (bits & 0x1f)) + 63);
            bits >>= 5;
        }
        out += static_cast<char>(bits + 63);
    };
    long long latitude = 0, longitude = 0;
    for (const Coordinate& place : path) {
        // Rounding comes before the subtraction, so rounding errors do not add up along the path.
        const long long a = std::llround(place.latitude * 1e5), b = std::llround(place.longitude * 1e5);
        put(a - latitude);
        put(b - longitude);
        latitude = a;
        longitude = b;
    }
    return out;
}

} // namespace fleet
