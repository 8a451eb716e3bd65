#include "HelpTestSupport.hpp"

#include "BuildPaths.hpp"
#include "Help/HelpContent.hpp"
#include "Help/Tutorial.hpp"
#include "Help/WhatIsNew.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

class FakeWhatIsNewView final : public WhatIsNewViewInput {
public:
    void showMessages(const std::vector<std::string>& messages) override { shown.push_back(messages); }
    void close() override { ++closed; }
    std::vector<std::vector<std::string>> shown;
    int closed = 0;
};

struct WhatIsNewRun {
    std::vector<std::vector<std::string>> shown;
    int closed = 0;
    int completed = 0;
    bool marked = false;
};

WhatIsNewRun run(std::map<std::string, std::string> files, std::vector<std::string> languages,
                 std::optional<std::string> version = "1.4.0")
{
    testing::ScratchFolder scratch;
    UserDefaults defaults(scratch.path() / "defaults.json");
    MemoryHelpResources resources(std::move(files));
    Signal<> completed;
    WhatIsNewRun result;
    auto token = completed.connect([&] { ++result.completed; });
    auto view = std::make_shared<FakeWhatIsNewView>();
    WhatIsNewPresenter presenter(view, {&resources, &defaults, std::move(languages), version, &completed});
    presenter.viewIsReady();
    if (!view->shown.empty())
        presenter.didTapContinue();
    presenter.didTapContinue(); // a second tap finishes nothing more
    result.shown = view->shown;
    result.closed = view->closed;
    result.marked = version && defaults.boolean(*version).value_or(false);
    return result;
}

TEST(WhatIsNewTest, ShowsTheLanguagesItemsElseEnglishAndFinishesOnce)
{
    const std::map<std::string, std::string> files = {{"whatIsNew_en.json", R"({"messages": ["One", "Two"]})"},
                                                      {"whatIsNew_es.json", R"({"messages": ["Uno"]})"}};
    auto spanish = run(files, {"es-ES"});
    EXPECT_EQ(spanish.shown, (std::vector<std::vector<std::string>>{{"Uno"}}));
    // Russian without its file: the English one.
    auto russian = run(files, {"ru-RU"});
    EXPECT_EQ(russian.shown, (std::vector<std::vector<std::string>>{{"One", "Two"}}));
    for (const auto& r : {spanish, russian}) {
        EXPECT_EQ(r.closed, 1);
        EXPECT_EQ(r.completed, 1);
        EXPECT_TRUE(r.marked);
    }
}

TEST(WhatIsNewTest, AFileWithoutUsableItemsOrNoFileAtAllFinishesAtOnce)
{
    const std::vector<std::map<std::string, std::string>> cases = {
        {{"whatIsNew_en.json", R"({"messages": []})"}},
        {{"whatIsNew_en.json", R"({"messages": ["One", 2]})"}},
        {{"whatIsNew_en.json", R"({"items": ["One"]})"}},
        {{"whatIsNew_en.json", R"({})"}},
        {{"whatIsNew_en.json", R"(["One"])"}},
        {{"whatIsNew_en.json", "not json"}},
        {}, // no file for the language nor an English one: never an invisible screen
    };
    for (const auto& files : cases) {
        SCOPED_TRACE(files.empty() ? std::string("no file") : files.begin()->second);
        auto r = run(files, {"en"});
        EXPECT_TRUE(r.shown.empty());
        EXPECT_EQ(r.closed, 1);
        EXPECT_EQ(r.completed, 1);
        EXPECT_TRUE(r.marked);
    }
}

TEST(WhatIsNewTest, IsShownOncePerVersionAndNeverWithoutOne)
{
    testing::ScratchFolder scratch;
    UserDefaults defaults(scratch.path() / "defaults.json");
    EXPECT_TRUE(WhatIsNewPresenter::shouldShow(defaults, "1.4.0"));
    EXPECT_FALSE(WhatIsNewPresenter::shouldShow(defaults, std::nullopt));
    defaults.set("1.4.0", "true"); // a value of another type counts as absent
    EXPECT_TRUE(WhatIsNewPresenter::shouldShow(defaults, "1.4.0"));
    defaults.set("1.4.0", true);
    EXPECT_FALSE(WhatIsNewPresenter::shouldShow(defaults, "1.4.0"));
    EXPECT_TRUE(WhatIsNewPresenter::shouldShow(defaults, "1.5.0"));
    // Without a version nothing is marked and nothing is told.
    auto r = run({{"whatIsNew_en.json", R"({"messages": []})"}}, {"en"}, std::nullopt);
    EXPECT_EQ(r.completed, 0);
    EXPECT_EQ(r.closed, 1);
}

TEST(WhatIsNewTest, TheShippedEnglishFileHasItems)
{
    FolderHelpResources shipped(build::sourceFolder() / "Config" / "Help");
    for (const auto* language : {"en", "es", "ru"}) {
        auto file = shipped.read(std::string("whatIsNew_") + language + ".json");
        ASSERT_TRUE(file) << language;
        EXPECT_TRUE(whatIsNewMessages(*file)) << language;
    }
}

TEST(TutorialTest, PicturesByLanguageAndFinishingMarksTheVersion)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"uk"}, "EN"}, {{"es-ES"}, "ES"}, {{"ru"}, "RU"}, {{"RU-ru"}, "RU"}, {{}, "EN"}, {{"en-US"}, "EN"}};
    for (const auto& [languages, expected] : cases)
        EXPECT_EQ(tutorialImageLanguage(languages), expected);
    EXPECT_EQ(tutorialImageName("ES", 1), "ES_1_step_6.5");
    EXPECT_EQ(tutorialImageName("EN", 2), "EN_2_step_6.5");
    EXPECT_EQ(TutorialPresenter::pageAfter(0), 1);
    EXPECT_FALSE(TutorialPresenter::pageAfter(1));
    EXPECT_FALSE(TutorialPresenter::pageBefore(0));
    EXPECT_EQ(TutorialPresenter::pageBefore(1), 0);

    testing::ScratchFolder scratch;
    UserDefaults defaults(scratch.path() / "defaults.json");
    std::vector<std::string> steps;
    std::function<void(bool)> answer;
    TutorialPresenter tutorial({&defaults, "1.4.0",
                                [&](std::function<void(bool)> reply) {
                                    steps.push_back("ask");
                                    answer = std::move(reply);
                                },
                                [&](bool granted) { steps.push_back(granted ? "granted" : "refused"); },
                                [&] { steps.push_back("close"); }});
    tutorial.didFinishTutorial();
    // It closes without waiting for the answer.
    EXPECT_EQ(steps, (std::vector<std::string>{"ask", "close"}));
    answer(true);
    EXPECT_EQ(steps.back(), "granted");
    EXPECT_EQ(defaults.boolean("1.4.0"), true);
    EXPECT_EQ(defaults.boolean(TutorialPresenter::tutorialShownKey), true);
    EXPECT_FALSE(WhatIsNewPresenter::shouldShow(defaults, "1.4.0"));
}

} // namespace
} // namespace fleet
