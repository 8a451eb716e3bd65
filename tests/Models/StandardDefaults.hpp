/*
 * Construction makes a folder, opens defaults on a file inside it and installs them as the
 * standard ones, and destruction undoes this in reverse order.
 */
#pragma once

#include "Platform/UserDefaults.hpp"

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace fleet {

// Installs fresh standard user defaults in a folder of their own for one test.
class StandardDefaults {
public:
    // The process id separates test programs running at the same time, and the counter separates
    // objects within one program: the first name ends in 0, the next in 1.
    StandardDefaults()
        : folder_(std::filesystem::temp_directory_path() /
                  ("fleet-models-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++)))
    {
        std::filesystem::create_directories(folder_);
        defaults_ = std::make_shared<UserDefaults>(folder_ / "defaults.json");
        UserDefaults::installStandard(defaults_);
    }
    ~StandardDefaults()
    {
        // The standard defaults are withdrawn and the reference held here is dropped before the
        // folder is deleted, so this object no longer holds defaults whose file is gone.
        UserDefaults::installStandard(nullptr);
        defaults_.reset();
        std::filesystem::remove_all(folder_);
    }
    // A copy would share the folder, and whichever object died first would delete it under the
    // other.
    StandardDefaults(const StandardDefaults&) = delete;
    StandardDefaults& operator=(const StandardDefaults&) = delete;

    UserDefaults& operator*() { return *defaults_; }
    UserDefaults* operator->() { return defaults_.get(); }

private:
    static int& counter()
    {
        static int value = 0;
        return value;
    }

    std::filesystem::path folder_;
    std::shared_ptr<UserDefaults> defaults_;
};

} // namespace fleet
