/*
 * Gives the help tests an analytics provider that keeps events as text for comparing, and a
 * temporary folder that lasts as long as its object.
 */
#pragma once

#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/UserDefaults.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fleet::testing {

// Keeps every named event with its parameters, and the debug lines.
class EventRecorder final : public AnalyticsProvider {
public:
    void log(AnalyticsPathEvent) override {}
    void logEvent(const std::string& name, const AnalyticsParameters& parameters) override
    {
        // Values become text so that tests can compare strings. The map sorts by key, so the first
        // entry does not depend on the order of logging.
        std::map<std::string, std::string> texts;
        for (const auto& [key, value] : parameters)
            texts[key] = toString(value);
        events.emplace_back(name, std::move(texts));
    }
    void setUserProperty(const std::string&, const std::string&) override {}
    void startSession(const std::string&) override {}
    void logMessage(const std::string& message) override { messages.push_back(message); }

    std::vector<std::pair<std::string, std::map<std::string, std::string>>> events;
    std::vector<std::string> messages;
};

// A folder of its own for a test's files, removed at the end.
class ScratchFolder {
public:
    // The process id and a random number keep runs at the same time out of each other's folder.
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("fleet-help-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}())))
    {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        // The form with an error code does not throw on a failed removal; an exception leaving a
        // destructor would end the program.
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const std::string& text) const
    {
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the caller gets the path.
        std::ofstream(path_ / name, std::ios::binary) << text;
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

} // namespace fleet::testing
