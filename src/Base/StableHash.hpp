#pragma once

#include <cstdint>
#include <string_view>

namespace fleet {

// A 64-bit FNV-1a hash of the bytes, the same in every run and on every machine, for keys
// and file names that outlive the process.
constexpr std::uint64_t stableHash64(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace fleet
