#include "Platform/SchemeHandlers.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <unistd.h>

using namespace fleet;

namespace {

// A user's and a system's XDG folders of the test's own.
class SchemeHandlersTest : public ::testing::Test {
protected:
    SchemeHandlersTest()
        : root(std::filesystem::temp_directory_path() /
               ("fleet-schemes-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        for (const char* folder : {"home/config", "home/data/applications", "etc/xdg", "usr/share/applications"})
            std::filesystem::create_directories(root / folder);
    }
    ~SchemeHandlersTest() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void write(const std::string& file, const std::string& text) { std::ofstream(root / file) << text; }
    void install(const std::string& folder, const std::string& id)
    {
        write(folder + "/" + id, "[Desktop Entry]\nType=Application\nName=" + id + "\n");
    }
    SchemeHandlers handlers() const
    {
        const std::map<std::string, std::string> environment{
            {"HOME", (root / "home").string()},
            {"XDG_CONFIG_HOME", (root / "home/config").string()},
            {"XDG_CONFIG_DIRS", (root / "etc/xdg").string()},
            {"XDG_DATA_HOME", (root / "home/data").string()},
            {"XDG_DATA_DIRS", "relative/ignored:" + (root / "usr/share").string()},
        };
        return SchemeHandlers::fromEnvironment([environment](const std::string& name) -> std::optional<std::string> {
            auto found = environment.find(name);
            return found == environment.end() ? std::nullopt : std::optional(found->second);
        });
    }

    std::filesystem::path root;
};

} // namespace

TEST_F(SchemeHandlersTest, AnAssociationCountsWhileItsApplicationIsInstalled)
{
    EXPECT_TRUE(handlers().handledSchemes().empty()) << "no association files at all";
    install("usr/share/applications", "waze.desktop");
    install("home/data/applications", "navi.desktop");
    install("usr/share/applications", "maps.desktop");
    write("home/config/mimeapps.list", "[Default Applications]\n"
                                       "x-scheme-handler/waze=waze.desktop\n"
                                       "x-scheme-handler/gone=uninstalled.desktop\n"
                                       "text/html=maps.desktop\n"
                                       "[Removed Associations]\n"
                                       "x-scheme-handler/removed=maps.desktop\n");
    write("etc/xdg/mimeapps.list",
          "[Added Associations]\nX-Scheme-Handler/YandexNavi = missing.desktop; navi.desktop;\n");
    write("usr/share/applications/mimeinfo.cache",
          "[MIME Cache]\nx-scheme-handler/comgooglemaps=maps.desktop;\nx-scheme-handler/escape=../maps.desktop;\n");
    write("usr/share/applications/defaults.list", "[Default Applications]\nx-scheme-handler/igomyway=maps.desktop\n");

    const auto found = handlers();
    EXPECT_EQ(found.handledSchemes(), (std::set<std::string>{"comgooglemaps", "igomyway", "waze", "yandexnavi"}));
    EXPECT_TRUE(found.hasHandler("WAZE"));
    EXPECT_FALSE(found.hasHandler("gone"));
}
