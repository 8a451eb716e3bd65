#pragma once

#include <cstdint>

namespace fleet {

// Blends a run of premultiplied 0xAARRGGBB pixels over another, source over destination:
// d = s + d × (255 − alpha of s) / 255, rounded as the painting engine rounds, so a layer
// blended here matches one painted pixel for pixel. A transparent source pixel leaves the
// destination as it is and an opaque one replaces it.
void blendSourceOver(std::uint32_t* destination, const std::uint32_t* source, int count);

} // namespace fleet
