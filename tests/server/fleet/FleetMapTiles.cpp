// The public tile services a build may name besides the platform's own renderer, served by the
// simulated server under /tiles/ so that every layer the app offers draws: OpenStreetMap tiles
// (/tiles/osm/z/x/y.png) and the keyed raster tiles (/tiles/google/vt/lyrs=…&key=…), which
// answer only to the server's map key. Each source has a look of its own, so a screenshot shows
// which one the map draws, and a block of one colour on every tile tells a test which source a
// map drew: OpenStreetMap #D9D0C9, the keyed layers m #D4D8DF, s #3C5A2E, p #C9B88A and
// y #2E4A5C. With the control endpoints on, GET /sim/requests?op=NAME lists the
// params of every call of that operation, also inside batches.
#include "FleetServer.hpp"

#include <httplib.h>

#include <algorithm>

#include "Png.hpp"
#include "server/FormEncoding.hpp"

namespace fleet::sim {

using nlohmann::json;

namespace {

std::uint32_t mix(int x, int y, int z, int salt)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093U ^ static_cast<std::uint32_t>(y) * 19349663U ^
                      static_cast<std::uint32_t>(z) * 83492791U ^ static_cast<std::uint32_t>(salt) * 2654435761U;
    h ^= h >> 13;
    h *= 0x5bd1e995U;
    return h ^ (h >> 15);
}

constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return r << 24 | g << 16 | b << 8 | 0xFFU;
}

constexpr std::uint32_t osmBlock = rgba(0xD9, 0xD0, 0xC9);

std::uint32_t keyedBlock(char layer)
{
    switch (layer) {
    case 's':
        return rgba(0x3C, 0x5A, 0x2E);
    case 'p':
        return rgba(0xC9, 0xB8, 0x8A);
    case 'y':
        return rgba(0x2E, 0x4A, 0x5C);
    default:
        return rgba(0xD4, 0xD8, 0xDF);
    }
}

// A block of one colour on every tile of a source, so that a test finds which source a map
// drew by its colour.
void drawBlock(Image& image, std::uint32_t colour)
{
    image.fillRect(168, 168, 216, 216, colour);
}

// Roads every 64 pixels, a wider one through the middle.
void drawRoads(Image& image, std::uint32_t minor, std::uint32_t major)
{
    for (int i = 16; i < 256; i += 64) {
        image.fillRect(i, 0, i + 3, 256, minor);
        image.fillRect(0, i, 256, i + 3, minor);
    }
    image.fillRect(124, 0, 132, 256, major);
}

// Ground seen from above: patches of field and wood that change from tile to tile.
void drawGround(Image& image, int x, int y, int z)
{
    for (int py = 0; py < 256; py += 8)
        for (int px = 0; px < 256; px += 8) {
            const std::uint32_t h = mix(x * 32 + px / 8, y * 32 + py / 8, z, 7);
            const std::uint32_t green = 70 + h % 50, red = 50 + (h >> 8) % 40, blue = 35 + (h >> 16) % 25;
            image.fillRect(px, py, px + 8, py + 8, rgba(red, green, blue));
        }
}

std::string osmTile(int x, int y, int z)
{
    Image image(256, 256, rgba(0xF2, 0xEF, 0xE9));
    // A park on some tiles, water on others.
    const std::uint32_t h = mix(x, y, z, 1);
    if (h % 3 == 0)
        image.fillRect(40, 150, 110, 230, rgba(0xC8, 0xFA, 0xCC));
    if (h % 5 == 0)
        image.fillRect(150, 40, 240, 100, rgba(0xAA, 0xD3, 0xDF));
    drawRoads(image, rgba(0xFF, 0xFF, 0xFF), rgba(0xF7, 0xC5, 0x7F));
    drawBlock(image, osmBlock);
    image.fillRect(0, 0, 256, 1, rgba(0xD8, 0xD2, 0xC8));
    image.fillRect(0, 0, 1, 256, rgba(0xD8, 0xD2, 0xC8));
    return image.png();
}

std::string keyedTile(char layer, int x, int y, int z)
{
    Image image(256, 256, rgba(0xE8, 0xEA, 0xED));
    switch (layer) {
    case 's':
        drawGround(image, x, y, z);
        break;
    case 'y':
        drawGround(image, x, y, z);
        drawRoads(image, rgba(0xFF, 0xFF, 0xFF), rgba(0xFB, 0xD0, 0x4E));
        break;
    case 'p':
        image = Image(256, 256, rgba(0xE4, 0xE8, 0xD0));
        // Contour lines.
        for (int i = 0; i < 256; i += 24)
            for (int p = 0; p < 256; ++p) {
                const int wave = static_cast<int>(mix(x, y, z, p / 32) % 9);
                image.set(p, std::clamp(i + wave, 0, 255), rgba(0xB8, 0xA8, 0x88));
            }
        drawRoads(image, rgba(0xFF, 0xFF, 0xFF), rgba(0xFF, 0xFF, 0xFF));
        break;
    default:
        drawRoads(image, rgba(0xFF, 0xFF, 0xFF), rgba(0xFD, 0xE2, 0x93));
        break;
    }
    drawBlock(image, keyedBlock(layer));
    return image.png();
}

} // namespace

void FleetServer::tileSourceRoutes()
{
    server_->Get(R"(/tiles/osm/(\d+)/(\d+)/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
        if (applyFault({"osm_tile"}, req, res))
            return;
        const int z = std::stoi(req.matches[1]), x = std::stoi(req.matches[2]), y = std::stoi(req.matches[3]);
        if (z > 19) {
            res.status = 404;
            return;
        }
        res.set_content(osmTile(x, y, z), "image/png");
    });
    server_->Get(
        R"(/tiles/google/vt/lyrs=([mspy])&hl=([A-Za-z]*)&x=(\d+)&y=(\d+)&z=(\d+)&key=([^&/]*))",
        [this](const httplib::Request& req, httplib::Response& res) {
            if (applyFault({"google_tile"}, req, res))
                return;
            // The key arrives percent-encoded in the path; an address without the
            // server's key is refused, as a keyed service refuses it.
            if (test::percentDecode(req.matches[6].str(), false) != options_.mapKey || options_.mapKey.empty()) {
                res.status = 403;
                return;
            }
            const int x = std::stoi(req.matches[3]), y = std::stoi(req.matches[4]), z = std::stoi(req.matches[5]);
            res.set_content(keyedTile(req.matches[1].str()[0], x, y, z), "image/png");
        });
    if (!options_.control)
        return;
    server_->Get("/sim/requests", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string op = req.get_param_value("op");
        json found = json::array();
        for (const auto& request : requests()) {
            if (request.op == op)
                found.push_back(request.params);
            if (request.op != "core/batch")
                continue;
            const json& calls = request.params.is_object() && request.params.contains("params")
                                    ? request.params["params"]
                                    : request.params;
            if (calls.is_array())
                for (const auto& call : calls)
                    if (call.is_object() && call.value("svc", std::string()) == op)
                        found.push_back(call.contains("params") ? call["params"] : json());
        }
        res.set_content(json{{"requests", found}}.dump(), "application/json");
    });
}

} // namespace fleet::sim
