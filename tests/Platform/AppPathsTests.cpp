/*
 * Checks how the application's folders are derived from environment variables and then created.
 * The environment is passed in as a lookup function, so the tests choose its content without
 * touching the real one.
 */
#include "Platform/AppPaths.hpp"

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace fleet;
namespace fs = std::filesystem;

TEST(AppPaths, FollowsXdgAndFallsBackToHomeForRelativeOrMissingValues)
{
    // Only the data folder has a usable setting. The cache value is relative and is ignored, so
    // the cache lands in /home/u/.cache/app.
    std::map<std::string, std::string> env = {
        {"HOME", "/home/u"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "relative/cache"}};
    auto paths = AppPaths::fromEnvironment("app", [&](const std::string& k) -> std::optional<std::string> {
        if (auto it = env.find(k); it != env.end())
            return it->second;
        return std::nullopt;
    });
    EXPECT_EQ(paths.config, "/home/u/.config/app");
    EXPECT_EQ(paths.data, "/d/app");
    EXPECT_EQ(paths.documents, "/d/app/Documents");
    EXPECT_EQ(paths.cache, "/home/u/.cache/app");
    EXPECT_EQ(paths.state, "/home/u/.local/state/app");
}

TEST(AppPaths, CreatesEveryFolderPrivateToItsOwner)
{
    const fs::path root = fs::temp_directory_path() / ("fleet-paths-" + std::to_string(::getpid()));
    // Only HOME is answered, which puts all five folders below the temporary root.
    auto paths = AppPaths::fromEnvironment("app", [&](const std::string& k) -> std::optional<std::string> {
        if (k == "HOME")
            return root.string();
        return std::nullopt;
    });
    paths.create();
    for (const auto& folder : {paths.config, paths.data, paths.documents, paths.cache, paths.state}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    fs::remove_all(root);
}
