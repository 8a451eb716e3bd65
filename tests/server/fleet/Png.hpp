#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fleet::sim {

// An RGBA image written as PNG with stored (uncompressed) deflate blocks: enough for the
// generated map tiles and icons, with no image library.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4

    Image(int w, int h, std::uint32_t fill = 0);
    void set(int x, int y, std::uint32_t rgbaColour);
    void fillRect(int x0, int y0, int x1, int y1, std::uint32_t rgbaColour);
    std::string png() const;
};

} // namespace fleet::sim
