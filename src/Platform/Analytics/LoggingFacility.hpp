#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <spdlog/sinks/sink.h>

namespace fleet {

// The app's logging: spdlog's default logger with two sinks, the system journal (standard
// error when no journal runs) and daily log files of which the last 7 are kept. Both take
// every level from debug up. Code everywhere logs with spdlog's free functions.
class LoggingFacility {
public:
    static constexpr std::size_t maxLogFiles = 7;

    // Installs the sinks on the default logger; the log files go to `folder`/fleet.log,
    // the date inserted before the extension. A folder that cannot be written leaves only
    // the system sink, with an error line saying why.
    static void setUp(const std::filesystem::path& folder);
    // The folder of the log files: the app's state folder.
    static std::filesystem::path defaultFolder();

    // The sinks set up for the current process, for a test that adds one of its own.
    static std::vector<spdlog::sink_ptr> sinks();

    static bool journalIsRunning();
};

} // namespace fleet
