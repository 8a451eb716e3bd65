/*
 * Keeps pixels as RGBA bytes and serialises them as a PNG held in a string. Drawing is clipped to
 * the image, so a shape may lie partly outside it. png() puts a filter byte before each row, wraps
 * the rows in a zlib stream of stored blocks and passes that to chunk(), which adds the length and
 * the CRC.
 */
#include "Png.hpp"

#include <algorithm>
#include <array>

namespace fleet::sim {

namespace {

std::uint32_t crc32(const std::string& data, std::size_t from)
{
    // Built on the first call and shared by later ones; C++ makes this initialisation thread-safe.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFU;
    for (std::size_t i = from; i < data.size(); ++i)
        crc = table[(crc ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFU;
}

// Most significant byte first, as PNG and the zlib checksum need: 320 becomes 00 00 01 40.
void put32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers type and data but not the length, so it starts after those four bytes.
    const std::size_t start = out.size();
    out += type;
    out += data;
    put32(out, crc32(out, start));
}

} // namespace

Image::Image(int w, int h, std::uint32_t fill) : width(w), height(h), rgba(static_cast<std::size_t>(w * h) * 4)
{
    fillRect(0, 0, w, h, fill);
}

void Image::set(int x, int y, std::uint32_t c)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    auto* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    // Colours are 0xRRGGBBAA: 0xFF000080 is half-transparent red.
    p[0] = static_cast<std::uint8_t>(c >> 24);
    p[1] = static_cast<std::uint8_t>(c >> 16);
    p[2] = static_cast<std::uint8_t>(c >> 8);
    p[3] = static_cast<std::uint8_t>(c);
}

// x1 and y1 are exclusive: (0, 0, 2, 1) sets two pixels, and a reversed range none.
void Image::fillRect(int x0, int y0, int x1, int y1, std::uint32_t c)
{
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
            set(x, y, c);
}

std::string Image::png() const
{
    std::string raw;
    raw.reserve(rgba.size() + static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw += '\0'; // no filter
        raw.append(reinterpret_cast<const char*>(&rgba[static_cast<std::size_t>(y * width) * 4]),
                   static_cast<std::size_t>(width) * 4);
    }
    std::string zlib("\x78\x01", 2);
    // Adler-32 of the uncompressed rows, filter bytes included.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes, so 65536 bytes make blocks of 65535 and 1. Empty
    // input still gets one final block.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + length >= raw.size();
        zlib += static_cast<char>(last ? 1 : 0);
        zlib += static_cast<char>(length & 0xFF);
        zlib += static_cast<char>(length >> 8);
        // The length's complement must follow it, low byte first, unlike put32().
        zlib += static_cast<char>(~length & 0xFF);
        zlib += static_cast<char>((~length >> 8) & 0xFF);
        zlib.append(raw, at, length);
        if (last)
            break;
    }
    put32(zlib, (b << 16) | a);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", zlib);
    chunk(out, "IEND", "");
    return out;
}

} // namespace fleet::sim
