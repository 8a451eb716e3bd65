/*
 * Checks the key-value store that keeps its settings in one JSON file, using real files in a
 * folder made for each test. Values are written through one instance and often read through a
 * second on the same path, which shows that they reached the disk and not just memory. The
 * remaining tests cover a file that cannot be parsed, observers tied to the life of their token,
 * and writes from several threads at once.
 */
#include "Platform/UserDefaults.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>

using namespace fleet;
namespace fs = std::filesystem;

namespace {

// Declare it before the store that uses it: locals are destroyed in reverse order, so the folder
// is removed after the store is gone.
struct TempFolder {
    fs::path path;
    TempFolder()
    {
        // The process id separates test programs running at the same time, and the object's
        // address separates folders that are alive together in one process.
        path = fs::temp_directory_path() / ("fleet-defaults-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
};

} // namespace

TEST(UserDefaults, ValuesSurviveAReopenAndReadOnlyAsTheirOwnType)
{
    TempFolder folder;
    const auto file = folder.path / "defaults.json";
    {
        // The inner block ends this instance before the file is opened again, so the values below
        // can come only from the file.
        UserDefaults defaults(file);
        defaults.set("language", "ru");
        defaults.set("count", 3);
        defaults.set("ratio", 0.25);
        defaults.set("enabled", false);
        defaults.set("gone", "soon");
        defaults.remove("gone");
    }
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.string("language"), "ru");
    EXPECT_EQ(reopened.integer("count"), 3);
    EXPECT_EQ(reopened.number("ratio"), 0.25);
    EXPECT_EQ(reopened.boolean("enabled"), false);
    EXPECT_FALSE(reopened.object("gone"));

    // A stored text never reads as a number or a Boolean, and the other way round.
    EXPECT_FALSE(reopened.number("language"));
    // The typed getters do not convert: 3 is no Boolean, false is no number, and 0.25 is not cut
    // down to an integer. A wrong type reads like a missing key.
    EXPECT_FALSE(reopened.boolean("language"));
    EXPECT_FALSE(reopened.string("count"));
    EXPECT_FALSE(reopened.boolean("count"));
    EXPECT_FALSE(reopened.number("enabled"));
    EXPECT_FALSE(reopened.integer("ratio"));
    EXPECT_FALSE(reopened.string("missing"));

    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits. What remains must be read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    for (const auto& entry : fs::directory_iterator(folder.path))
        EXPECT_EQ(entry.path().filename(), "defaults.json") << "no temporary file is left behind";
}

TEST(UserDefaults, DamagedFileIsSetAsideAndNothingIsLost)
{
    TempFolder folder;
    const auto file = folder.path / "defaults.json";
    // The unnamed stream closes at the end of this statement, so the cut-off JSON is on disk
    // before the store opens it.
    std::ofstream(file) << "{\"language\": \"en\",";
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.string("language"));
    EXPECT_TRUE(fs::exists(folder.path / "defaults.json.damaged"));
    defaults.set("language", "es");
    // A second instance reads the file while the first is still open, so the value must have been
    // written already.
    EXPECT_EQ(UserDefaults(file).string("language"), "es");
}

TEST(UserDefaults, ObserversHearTheirKeyUntilTheTokenGoes)
{
    TempFolder folder;
    UserDefaults defaults(folder.path / "defaults.json");
    std::vector<Json> heard;
    auto token = defaults.observe("sound", [&](const Json& value) { heard.push_back(value); });
    // This observer writes to the same list, so the count of two below also proves that it was not
    // called for "sound".
    auto other = defaults.observe("other", [&](const Json&) { heard.push_back("wrong key"); });
    defaults.set("sound", "Arpeggio");
    defaults.remove("sound");
    token.reset();
    defaults.set("sound", "Chime");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], "Arpeggio");
    // A removal is reported to the observer as a null value.
    EXPECT_TRUE(heard[1].is_null());
}

TEST(UserDefaults, WritesFromManyThreadsAreAllKept)
{
    TempFolder folder;
    const auto file = folder.path / "defaults.json";
    {
        UserDefaults defaults(file);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                // Four threads with 25 writes each give 100 different keys. Thread 2 at i = 7
                // writes "key57" with the value 7, which the check below finds again as 57 % 25.
                for (int i = 0; i < 25; ++i)
                    defaults.set("key" + std::to_string(t * 25 + i), i);
            });
        // All threads are joined inside the block, because they use the store by reference and it
        // ends with the block.
        for (auto& thread : threads)
            thread.join();
    }
    UserDefaults reopened(file);
    for (int k = 0; k < 100; ++k)
        EXPECT_EQ(reopened.integer("key" + std::to_string(k)), k % 25) << k;
}
