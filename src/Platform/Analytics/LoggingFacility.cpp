/*
 * Builds the process's default spdlog logger from a system sink and a daily file sink, and
 * installs it under a lock. The system sink comes first, picked by whether the journal's socket
 * exists. The file sink joins only if its folder can be made and restricted, so a failure there
 * still leaves a working logger. No sink list is kept here: it is read back from the default
 * logger.
 */
#include "LoggingFacility.hpp"

#include "Platform/AppPaths.hpp"
#include "Platform/PrivateFile.hpp"

#include <mutex>
#include <system_error>

#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/sinks/systemd_sink.h>
#include <spdlog/spdlog.h>

namespace fleet {

namespace {
std::mutex setUpMutex;
} // namespace

bool LoggingFacility::journalIsRunning()
{
    // With an error code the lookup does not throw; a failed one answers false and so picks
    // standard error.
    std::error_code error;
    // spdlog's syslog and journal sinks drop every line in silence when no daemon listens.
    return std::filesystem::exists("/run/systemd/journal/socket", error);
}

std::filesystem::path LoggingFacility::defaultFolder()
{
    return AppPaths::fromProcessEnvironment(AppPaths::appName).state / "logs";
}

void LoggingFacility::setUp(const std::filesystem::path& folder)
{
    std::lock_guard lock(setUpMutex);
    std::vector<spdlog::sink_ptr> sinks;
    if (journalIsRunning())
        sinks.push_back(std::make_shared<spdlog::sinks::systemd_sink_mt>(AppPaths::appName));
    else
        sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());

    // Held back until the new logger is installed, as a line logged before that would go to the
    // former one.
    std::string fileError;
    try {
        std::filesystem::create_directories(folder);
        // Replaces the mode of a folder that already existed, too.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        // Each day's file is made private before the sink opens it to append.
        spdlog::file_event_handlers privately;
        privately.before_open = [](const spdlog::filename_t& file) { makePrivateFile(file); };
        // Starts a new file at 00:00 and appends to the current day's file after a restart instead
        // of truncating it.
        sinks.push_back(std::make_shared<spdlog::sinks::daily_file_sink_mt>(
            (folder / "fleet.log").string(), 0, 0, false, static_cast<std::uint16_t>(maxLogFiles), privately));
    } catch (const std::exception& e) {
        fileError = e.what();
    }

    auto logger = std::make_shared<spdlog::logger>("fleet", sinks.begin(), sinks.end());
    logger->set_level(spdlog::level::debug);
    // Debug lines may wait in a buffer until a line of level info or above flushes them.
    logger->flush_on(spdlog::level::info);
    spdlog::set_default_logger(logger);
    if (!fileError.empty())
        spdlog::error("Log files cannot be written to {}: {}", folder.string(), fileError);
}

std::vector<spdlog::sink_ptr> LoggingFacility::sinks()
{
    return spdlog::default_logger()->sinks();
}

} // namespace fleet
