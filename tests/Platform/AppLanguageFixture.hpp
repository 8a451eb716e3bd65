/*
 * Gives each test a fresh UserDefaults in a folder of its own and removes both afterwards.
 */
#pragma once

#include "Platform/UserDefaults.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace fleet {

// User defaults in a private file of the test.
class AppLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run in parallel processes out of each
        // other's folder.
        folder_ =
            std::filesystem::temp_directory_path() / ("fleet-commons-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        defaults_ = std::make_shared<UserDefaults>(folder_ / "defaults.json");
    }
    void TearDown() override
    {
        // The fixture lets go of the defaults before their folder is deleted.
        defaults_.reset();
        std::filesystem::remove_all(folder_);
    }

    // Valid only between SetUp and TearDown, since the pointer is empty outside them.
    UserDefaults& defaults() { return *defaults_; }

private:
    std::filesystem::path folder_;
    std::shared_ptr<UserDefaults> defaults_;
};

} // namespace fleet
