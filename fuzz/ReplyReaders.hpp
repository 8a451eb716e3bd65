#pragma once

#include "Base/Json.hpp"

#include <functional>
#include <string_view>
#include <vector>

namespace fleet::fuzz {

// One reader of server JSON; it must cope with any decoded reply without crashing.
struct ReplyReader {
    std::string_view name;
    std::function<void(const Json& reply)> read;
};

// Every reader the reply fuzzer runs on each input. To cover a new reader, add a line to
// the list in ReplyReaders.cpp.
const std::vector<ReplyReader>& replyReaders();

} // namespace fleet::fuzz
