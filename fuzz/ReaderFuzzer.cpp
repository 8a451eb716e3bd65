#include "Network/NetworkRequestPerformer.hpp"
#include "ReplyReaders.hpp"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

// Every reader of the registry as a fuzz target of its own, chosen by the name the program is
// started under (build/fuzz/fuzz/<target> is a link to it). A target runs its one reader on each
// input, so its inputs cost one reading and its coverage is that reader's alone; one program
// keeps the build to one link however many readers there are. `--list` prints the targets.

namespace {

std::function<void(std::string_view)> reading;

std::string programName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    using namespace fleet::fuzz;
    spdlog::set_level(spdlog::level::off);
    const std::string name = programName((*argv)[0]);
    const bool list = *argc > 1 && std::strcmp((*argv)[1], "--list") == 0;
    for (const auto& reader : replyReaders()) {
        const std::string target = "reply-" + std::string(reader.name);
        if (list)
            std::printf("%s\n", target.c_str());
        else if (target == name)
            reading = [read = reader.read](std::string_view bytes) {
                if (const auto reply = fleet::NetworkRequestPerformer::decodeReply(std::string(bytes)))
                    read(*reply);
            };
    }
    for (const auto& reader : inputReaders()) {
        const std::string target = "input-" + std::string(reader.name);
        if (list)
            std::printf("%s\n", target.c_str());
        else if (target == name)
            reading = reader.read;
    }
    if (list)
        std::exit(0);
    if (!reading) {
        std::fprintf(stderr, "%s names no fuzz target; run it as a link named after one (--list names them)\n",
                     name.c_str());
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reading(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
