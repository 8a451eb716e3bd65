#include "Platform/PrivateFile.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fleet;
namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void writePlainly(const fs::path& file, const std::string& text, fs::perms mode)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    fs::permissions(file, mode);
}

constexpr fs::perms userOnly = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms everyone = userOnly | fs::perms::group_read | fs::perms::others_read;

// A folder of its own, under a umask that would leave new files open to everyone.
class PrivateFileTest : public ::testing::Test {
protected:
    PrivateFileTest() : umask_(::umask(0)) { fs::create_directories(folder); }
    ~PrivateFileTest() override
    {
        ::umask(umask_);
        fs::remove_all(folder);
    }
    std::vector<fs::path> entries() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename());
        return found;
    }

    const fs::path folder = fs::temp_directory_path() / ("fleet-private-" + std::to_string(::getpid()));
    const mode_t umask_;
};

} // namespace

// New, open to everyone before, or a link in its place: the file ends up the user's alone with
// the new bytes, a link's target untouched, and nothing else is left in the folder.
TEST_F(PrivateFileTest, TheFileEndsUpTheUsersAloneWhateverStoodThere)
{
    const fs::path elsewhere = folder / "elsewhere";
    writePlainly(elsewhere, "not mine to change", everyone);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> before;
    };
    const std::vector<Case> cases = {
        {"new", [](const fs::path&) {}},
        {"open to everyone", [](const fs::path& file) { writePlainly(file, "an older and longer text", everyone); }},
        {"a link", [&](const fs::path& file) { fs::create_symlink(elsewhere, file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = folder / "server-configuration.json";
        c.before(file);
        ASSERT_TRUE(writePrivateFile(file, "{\"key\": 1}"));
        EXPECT_FALSE(fs::is_symlink(file));
        EXPECT_EQ(fs::status(file).permissions(), userOnly);
        EXPECT_EQ(contents(file), "{\"key\": 1}");
        EXPECT_EQ(contents(elsewhere), "not mine to change");
        EXPECT_EQ(entries().size(), 2u) << "no temporary file is left";
        fs::remove(file);
    }
}

// A reader that had the file open keeps reading the whole old text: the new one takes the name
// as a new file, it is not written into the old one. A write that cannot take the name leaves
// what stood there and no temporary file.
TEST_F(PrivateFileTest, TheNewTextReplacesTheOldAtOnceOrNotAtAll)
{
    const fs::path file = folder / "report.pdf";
    ASSERT_TRUE(writePrivateFile(file, "the old report"));
    const int reader = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(writePrivateFile(file, "the new one"));
    char old[64] = {};
    EXPECT_EQ(::read(reader, old, sizeof old - 1), 14);
    EXPECT_STREQ(old, "the old report");
    ::close(reader);
    EXPECT_EQ(contents(file), "the new one");

    const fs::path taken = folder / "taken";
    fs::create_directories(taken / "inside");
    EXPECT_FALSE(writePrivateFile(taken, "text"));
    EXPECT_TRUE(fs::is_directory(taken / "inside"));
    EXPECT_FALSE(writePrivateFile(folder / "missing" / "file", "text"));
    EXPECT_EQ(entries().size(), 2u);
}

// A file another writer fills in place (a database, the log) is made private and keeps its bytes.
TEST_F(PrivateFileTest, MakingAFilePrivateKeepsWhatItHolds)
{
    const fs::path store = folder / "store.sqlite";
    ASSERT_TRUE(makePrivateFile(store));
    EXPECT_EQ(fs::status(store).permissions(), userOnly);
    EXPECT_EQ(fs::file_size(store), 0u);
    writePlainly(store, "pages", everyone);
    ASSERT_TRUE(makePrivateFile(store));
    EXPECT_EQ(fs::status(store).permissions(), userOnly);
    EXPECT_EQ(contents(store), "pages");
}
