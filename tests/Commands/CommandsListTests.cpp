// The commands list's presenter over fakes: its rows, what a tap does and the banner of a send.
#include "CommandScreensFakes.hpp"

namespace fleet {
namespace {

using namespace test;
using namespace std::chrono_literals;

// Drives a real presenter with fakes on its sides. A test opens the list, delivers templates
// through the interactor, taps rows by index and then reads what the view, router and interactor
// recorded. The fakes live as long as the test, so what they recorded carries over when open is
// called again.
class CommandsListTest : public ::testing::Test {
protected:
    void open(std::vector<FleetUnit> units)
    {
        presenter = std::make_shared<CommandsListPresenter>(std::move(units), interactor, router, main, nullptr, texts);
        // Set before viewIsReady, which already calls the view and starts loading the templates.
        presenter->view = view;
        presenter->viewIsReady();
    }
    // Packs what a row shows into one text, for example "Locate >" for a row with an arrow, or "B
    // [...]" with the details in brackets, so a whole list compares in one expectation.
    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        for (const auto& row : presenter->rows())
            names.push_back(row.viewModel.name + (row.viewModel.details ? " [" + *row.viewModel.details + "]" : "") +
                            (row.viewModel.isTransition ? " >" : ""));
        return names;
    }
    // Finds rows by name so that tests do not depend on sorting. The match is exact, so "Alpha"
    // and "alpha" are different rows. When none is found the test is marked failed but goes on
    // with an index past the end.
    std::size_t rowNamed(const std::string& name) const
    {
        const auto& rows = presenter->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].command.name == name)
                return i;
        ADD_FAILURE() << "no row " << name;
        return rows.size();
    }

    Localization texts = appTexts();
    // Work queued here waits until the test pumps it, so a deadline cannot fire in the middle of a
    // test that does not.
    std::shared_ptr<ManualQueue> main = std::make_shared<ManualQueue>();
    std::shared_ptr<FakeCommandsInteractor> interactor = std::make_shared<FakeCommandsInteractor>();
    std::shared_ptr<FakeCommandsListRouter> router = std::make_shared<FakeCommandsListRouter>();
    std::shared_ptr<FakeCommandsListView> view = std::make_shared<FakeCommandsListView>();
    std::shared_ptr<CommandsListPresenter> presenter;
};

TEST_F(CommandsListTest, RowsNameTheUnitsThatLackACommand)
{
    const std::string lacks = texts.text("NOT_SUPPORTED_FOR");
    // Made by hand because commandUnit always creates a command list, and this case needs a unit
    // that has none.
    auto bus = std::make_shared<Unit>(3);
    bus->name = "Bus";
    struct Case {
        const char* what;
        std::vector<FleetUnit> units;
        std::vector<std::string> rows;
    };
    // In the last case Van's B carries the parameters "p" and Truck's has none, yet they share a
    // row: differing parameters do not split a command. C and D come from Van alone, so their rows
    // name Truck and Bus, in the order of the units.
    const std::vector<Case> cases = {
        {"one unit: its commands by name, letter case ignored, a case twin next to it",
         {commandUnit(1, "Truck", {{"beta", "x", ""}, {"Alpha", "x", ""}, {"alpha", "x", ""}, {"__app__z", "x", ""}})},
         {"Alpha", "alpha", "beta"}},
        {"the second unit lacks B",
         {commandUnit(1, "Truck", {{"A", "x", ""}, {"B", "x", ""}}), commandUnit(2, "Van", {{"A", "x", ""}})},
         {"A", "B [" + lacks + " Van]"}},
        {"a unit without commands is named on every row; the second unit's new names follow, sorted",
         {commandUnit(1, "Truck", {{"B", "x", ""}}), bus,
          commandUnit(2, "Van", {{"D", "x", ""}, {"C", "x", ""}, {"B", "x", "p"}})},
         {"B [" + lacks + " Bus]", "C [" + lacks + " Truck Bus]", "D [" + lacks + " Truck Bus]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.units);
        // Delivers no templates at all; the rows and their details must not depend on them.
        interactor->deliver({});
        EXPECT_EQ(rowNames(), c.rows);
    }

    // A long line of units is cut; the pop-up still lists every one.
    std::vector<FleetUnit> many = {commandUnit(1, "Truck", {{"A", "x", ""}, {"B", "x", ""}})};
    // A hundred vans lack B. Their names alone take 590 characters, ten of five and ninety of six,
    // which is meant to exceed the limit on the details text.
    for (int i = 0; i < 100; ++i)
        many.push_back(commandUnit(10 + i, "Van " + std::to_string(i), {{"A", "x", ""}}));
    open(many);
    interactor->deliver({});
    const auto& cut = presenter->rows().at(rowNamed("B")).viewModel.details;
    ASSERT_TRUE(cut);
    EXPECT_LE(cut->size(), detailsLimit + 16);
    // The ellipsis is three bytes in UTF-8 and size() counts bytes, so the last three bytes are
    // compared.
    EXPECT_EQ(cut->substr(cut->size() - 3), "…");
    // rfind with position 0 can match only at the start, which makes this a "starts with" check.
    EXPECT_EQ(cut->rfind(lacks + " Van 0 Van 1 ", 0), 0u);
    presenter->didTapAdditionalInfo(rowNamed("B"));
    ASSERT_EQ(router->popUps.size(), 1u);
    EXPECT_EQ(router->popUps[0].first, lacks + "100 units");
    EXPECT_EQ(router->popUps[0].second.size(), 100u);
    // The router is kept when the list is opened again, so its pop-ups are cleared to let the next
    // part count from zero.
    router->popUps.clear();

    // The pop-up of B's second case: the unit that lacks it, under its count.
    open(cases[1].units);
    interactor->deliver({});
    // Both units have A, so its row has nothing to list and no pop-up opens. The tap on index 99
    // below lies past the last row and must be ignored as well, which leaves B's pop-up as the
    // only one.
    presenter->didTapAdditionalInfo(rowNamed("A"));
    EXPECT_TRUE(router->popUps.empty());
    presenter->didTapAdditionalInfo(rowNamed("B"));
    presenter->didTapAdditionalInfo(99);
    ASSERT_EQ(router->popUps.size(), 1u);
    EXPECT_EQ(router->popUps[0].first, lacks + "1 units");
    ASSERT_EQ(router->popUps[0].second.size(), 1u);
    EXPECT_EQ(router->popUps[0].second[0]->name, "Van");
}

// Rows whose templates the server did not send can do nothing: the list says so and loads
// again; a failure that leaves every row its template changes nothing.
TEST_F(CommandsListTest, AFailedTemplatesLoadSaysSoWhileARowHasNoneAndTriesAgain)
{
    open({commandUnit(1, "Truck", {{"Where", "query_pos", ""}, {"Say", "custom_msg", ""}})});
    interactor->deliver({commandTemplate("query_pos")});
    // A row without a template is not yet an error; the message waits until the load reports its
    // failure.
    EXPECT_FALSE(view->failure);
    interactor->deliver({commandTemplate("query_pos")});
    // "Say" still has no template at this point, and that is what makes the failure worth showing.
    interactor->fail(NetworkServiceError::of(NetworkServiceError::Kind::networkError));
    ASSERT_TRUE(view->failure);
    EXPECT_EQ(view->failure->rfind(texts.text("COMMANDS_NOT_LOADED"), 0), 0u) << *view->failure;

    presenter->didTapRetry();
    EXPECT_FALSE(view->failure);
    // One load came from opening the list and one from the retry, which also takes the old message
    // away at once.
    EXPECT_EQ(interactor->loads, 2);
    ASSERT_FALSE(view->events.empty());
    EXPECT_EQ(view->events.back(), "loading");
    // One load can deliver more than once. This first delivery after the retry leaves "loading" as
    // the last event; the next one, which also brings custom_msg, ends it.
    interactor->deliver({commandTemplate("query_pos")});
    EXPECT_EQ(view->events.back(), "loading") << "the veil stays until the server's delivery";
    interactor->deliver({commandTemplate("query_pos"), commandTemplate("custom_msg")});
    EXPECT_EQ(view->events.back(), "loaded");
    interactor->fail(NetworkServiceError::of(NetworkServiceError::Kind::networkError));
    EXPECT_FALSE(view->failure);
    // With one unit and no parameters to fill in, the tap sends at once, so a single recorded send
    // proves that the late failure did not disable the row.
    presenter->didSelectCommand(rowNamed("Say"));
    EXPECT_EQ(interactor->sends.size(), 1u) << "the row works";
}

TEST_F(CommandsListTest, EachDeliveryDecidesTheArrowsAndWhatATapDoes)
{
    open({commandUnit(1, "Truck",
                      {{"Message", "custom_msg", ""},
                       {"Preset", "custom_msg", "hello"},
                       {"Locate", "query_pos", ""},
                       {"Bare", "query_photo", ""},
                       {"Other", "unknown_type", ""}})});
    ASSERT_TRUE(interactor->deliver);
    EXPECT_EQ(view->setUps, 1);
    // The three templates cover the three shapes of parameters: one to fill in, an empty list, and
    // none given. "Other" gets no template, and "Preset" shares its type with "Message" but brings
    // its own parameters.
    interactor->deliver({commandTemplate("custom_msg", R"([{"id": "t", "type": "text", "label": "T"}])"),
                         commandTemplate("query_pos", "[]"), commandTemplate("query_photo")});
    // Preset parameters send at once; an empty list of parameters shows the arrow but sends at once.
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Bare", "Locate >", "Message >", "Other", "Preset"}));

    presenter->didSelectCommand(rowNamed("Other")); // no template: nothing
    EXPECT_TRUE(interactor->sends.empty());
    presenter->didSelectCommand(rowNamed("Message"));
    ASSERT_EQ(router->opened.size(), 1u);
    EXPECT_EQ(router->opened[0].command.name, "Message");
    EXPECT_EQ(router->opened[0].units.size(), 1u);

    presenter->didSelectCommand(rowNamed("Locate"));
    ASSERT_EQ(interactor->sends.size(), 1u);
    // One entry means that opening the form for "Message" logged nothing; the type is logged with
    // the send.
    EXPECT_EQ(interactor->loggedTypes, (std::vector<std::string>{"query_pos"}));
    // Ends the send. Without a report the presenter is still sending and would ignore the next
    // tap.
    interactor->report();
    presenter->didSelectCommand(rowNamed("Preset"));
    ASSERT_EQ(interactor->sends.size(), 2u);
    EXPECT_EQ(interactor->sends[1].commands, (std::vector<UnitCommand>{{1, "hello"}}));

    // A later delivery without templates: no arrows, and taps do nothing.
    interactor->report();
    // The new delivery replaces the earlier templates instead of adding to them. The last send was
    // reported first, so the tap on "Locate" cannot be ignored merely because a send is running.
    interactor->deliver({});
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Bare", "Locate", "Message", "Other", "Preset"}));
    presenter->didSelectCommand(rowNamed("Locate"));
    EXPECT_EQ(interactor->sends.size(), 2u);
}

TEST_F(CommandsListTest, EngineAndOutputCommandsAndSendsToSeveralUnitsAskFirst)
{
    // There are two separate reasons to ask: the type of the command, or more than one unit. The
    // query_pos pair differs in the number of units alone and so isolates the second.
    struct Case {
        const char* type;
        int units;
        bool asks;
    } cases[] = {
        {"block_engine", 1, true}, {"unblock_engine", 1, true}, {"output_on", 1, true},
        {"output_off", 1, true},   {"query_pos", 1, false},     {"query_pos", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " to " + std::to_string(c.units));
        std::vector<FleetUnit> units;
        // The units share one command, "Go", so the list has a single row and index 0 is the right
        // one however many units there are.
        for (int i = 0; i < c.units; ++i)
            units.push_back(commandUnit(i + 1, "Unit " + std::to_string(i + 1), {{"Go", c.type, ""}}));
        // The view and interactor outlast each opened list, so their records are emptied for the
        // counts below to concern this case alone.
        view->confirmations.clear();
        interactor->sends.clear();
        open(units);
        interactor->deliver({commandTemplate(c.type)});
        presenter->didSelectCommand(0);
        ASSERT_EQ(view->confirmations.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_TRUE(interactor->sends.empty());
            EXPECT_EQ(view->confirmations[0].confirmation.title, "Send “Go”?");
            EXPECT_EQ(view->confirmations[0].confirmation.message, "Units: " + std::to_string(c.units));
            // Up to here nothing may have been sent; running the stored send is what consent does.
            // The expectations after the branch then hold for both paths.
            view->confirmations[0].send();
        }
        ASSERT_EQ(interactor->sends.size(), 1u);
        // Several units travel in one send with one entry per unit, not in a send for each.
        EXPECT_EQ(interactor->sends[0].commands.size(), static_cast<std::size_t>(c.units));
    }
}

// Two units with commands of one name but their own parameters: one row, and each unit is sent
// its own parameters; an upload sends each its own file.
TEST_F(CommandsListTest, EachUnitIsSentItsOwnCommandsParameters)
{
    open({commandUnit(1, "Truck", {{"Go", "custom_msg", "a"}, {"Config", "upload_cfg", "k=1"}}),
          commandUnit(2, "Van", {{"Go", "custom_msg", "b"}, {"Config", "upload_cfg", "k=2"}})});
    interactor->deliver({commandTemplate("custom_msg"), commandTemplate("upload_cfg")});
    // Two rows and not four: commands of the same name and type merge although their parameters
    // differ.
    EXPECT_EQ(presenter->rows().size(), 2u);
    presenter->didSelectCommand(rowNamed("Go"));
    // With two units the presenter asks first. at() throws if no confirmation came, so the test
    // cannot read past the end.
    view->confirmations.at(0).send();
    ASSERT_EQ(interactor->sends.size(), 1u);
    EXPECT_FALSE(interactor->sends[0].upload);
    EXPECT_EQ(interactor->sends[0].commands, (std::vector<UnitCommand>{{1, "a"}, {2, "b"}}));
    // The next tap would be ignored while this send is still waiting for its report.
    interactor->report();

    presenter->didSelectCommand(rowNamed("Config"));
    // Confirmations add up over the test, so the second question is at index 1.
    view->confirmations.at(1).send();
    ASSERT_EQ(interactor->sends.size(), 2u);
    // The upload_cfg type takes the upload path of the interactor, and each unit's parameters are
    // passed as its file's content.
    EXPECT_TRUE(interactor->sends[1].upload);
    EXPECT_EQ(interactor->sends[1].commands, (std::vector<UnitCommand>{{1, "k=1"}, {2, "k=2"}}));
}

// A failed command says why, for one unit and for each of several: no right to it, the server's
// refusal with its code, or not delivered with what happened to the call.
TEST(CommandBannerTest, AFailureNamesItsCause)
{
    const Localization texts = appTexts();
    // Builds a failed call of the given kind. Its text "detail" appears in no expected cause
    // below, so the user sees a wording chosen by kind and not the transport's own message.
    const auto lost = [](HttpErrorKind kind) {
        return NetworkServiceError::transportFailure(NetworkRequestError::transportFailure(kind, "detail"));
    };
    struct Case {
        NetworkServiceError error;
        std::string cause;
    };
    // Denied access has a wording of its own, while the other server error is prefixed with the
    // refusal. Transport failures say "Not delivered" and what happened, but an unreadable reply
    // does not, since the server did answer.
    const std::vector<Case> cases = {
        {NetworkServiceError::errorInResponse(TolvarJsonError::accessDenied), "Access denied"},
        {NetworkServiceError::errorInResponse(TolvarJsonError::errorPerformingRequest),
         "The server refused it: Error performing request"},
        {lost(HttpErrorKind::timedOut), "Not delivered: The server did not answer in time"},
        {lost(HttpErrorKind::connectionLost),
         "Not delivered: The connection to the server broke before its answer arrived"},
        {NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse),
         "The server answered, but its reply could not be read"},
    };
    const auto name = [](std::int64_t id) { return "Unit " + std::to_string(id); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        EXPECT_EQ(commandSending::failureCause(c.error, texts), c.cause);
        // The report is the list of units followed by the failures. With one unit the cause stands
        // alone, as there is no doubt whom it concerns.
        EXPECT_EQ(commandSending::banner({{1}, {{1, c.error}}}, name, texts).text,
                  "Error sending the command\n" + c.cause);
        // With two units the failed one is named with its cause in brackets, and unit 1, which
        // succeeded, is not mentioned.
        EXPECT_EQ(commandSending::banner({{1, 2}, {{2, c.error}}}, name, texts).text,
                  "Error sending the command\nFailed for: Unit 2 (" + c.cause + ")");
    }
}

TEST_F(CommandsListTest, TheBannerFollowsTheReportAndADeadlineEndsAnyWait)
{
    open(
        {commandUnit(1, "Truck", {{"Locate", "query_pos", ""}}), commandUnit(2, "Van", {{"Locate", "query_pos", ""}})});
    interactor->deliver({commandTemplate("query_pos")});
    // Shortened before the first send so that the wait further down can outlast it. The first two
    // sends are reported without pumping the queue, so the deadline has no chance to end them.
    presenter->deadlines.send = 50ms;

    presenter->didSelectCommand(0);
    view->confirmations.at(0).send();
    presenter->didSelectCommand(0); // a tap while sending is ignored
    EXPECT_EQ(view->confirmations.size(), 1u);
    interactor->report();
    presenter->didSelectCommand(0);
    view->confirmations.at(1).send();
    interactor->report({2});
    // Loading starts with the consent and not with the tap, so the ignored tap leaves no trace. In
    // both rounds the veil goes before the banner, and in the second just Van is named, because
    // report({2}) fails unit 2 alone.
    EXPECT_EQ(view->events, (std::vector<std::string>{
                                "loading", "loaded", "success: " + texts.text("COMMAND SENT"), "loading", "loaded",
                                "info: " + texts.text("ERROR SEND COMMAND") + "\n" + texts.text("COMMAND_FAILED_FOR") +
                                    " Van (" + texts.text("ERROR_CODE_7") + ")"}));

    // No report in time: the veil goes with the error banner, and the late report changes nothing.
    view->events.clear();
    presenter->didSelectCommand(0);
    view->confirmations.at(2).send();
    // The deadline runs on this queue, so it fires while the queue is pumped; 100 ms is well past
    // the 50 ms allowed.
    main->pumpFor(100ms);
    EXPECT_EQ(view->events, (std::vector<std::string>{"loading", "loaded",
                                                      "info: " + texts.text("ERROR SEND COMMAND") + "\n" +
                                                          texts.text("COMMAND_NO_ANSWER")}));
    // Giving up must also free the presenter, otherwise later taps would still be ignored as if a
    // send were running.
    EXPECT_FALSE(presenter->isSending());
    // Answers the send that was already given up. The count stays at the three events above, so
    // neither a second banner nor another "loaded" follows.
    interactor->report();
    EXPECT_EQ(view->events.size(), 3u);

    presenter->didTapBack();
    EXPECT_EQ(router->closes, 1);
}

} // namespace
} // namespace fleet
