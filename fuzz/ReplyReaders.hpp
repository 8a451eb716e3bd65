#pragma once

#include "Base/Json.hpp"

#include <functional>
#include <string_view>
#include <vector>

namespace fleet {
class ConfigManager;
class Localization;
} // namespace fleet

namespace fleet::fuzz {

// What the readers share: a configuration with every default, so that they need no file, and
// the app's English texts, read once for the whole run and never changed.
const ConfigManager& defaults();
const Localization& englishTexts();

// One reader of server JSON; it must cope with any decoded reply without crashing. Each is a
// fuzz target of its own, "reply-<name>": the input's bytes are decoded the way the transport
// decodes a reply body, and only this reader runs on them.
struct ReplyReader {
    std::string_view name;
    std::function<void(const Json& reply)> read;
};

// One reader of raw bytes from outside: a file the app reads back, a link, a payload, a line
// of the single-instance socket. It gets the bytes as they came, malformed or not, and must
// cope with any of them. Each is the fuzz target "input-<name>".
struct InputReader {
    std::string_view name;
    std::function<void(std::string_view bytes)> read;
};

// The readers of the fuzz targets. To cover a new reader, add a line to the list in
// ReplyReaders.cpp (server JSON) or InputReaders.cpp (bytes), and optionally seeds in
// fuzz/corpus/<target>/; reply targets without seeds of their own start from fuzz/corpus/replies/.
const std::vector<ReplyReader>& replyReaders();
const std::vector<InputReader>& inputReaders();

} // namespace fleet::fuzz
