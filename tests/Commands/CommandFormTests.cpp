// The parameter form's rows and presenter over fakes: which row a parameter gets, what starts in
// it, when send is allowed, what is sent, and how the outcome of a send shows.
#include "CommandScreensFakes.hpp"

namespace fleet {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Prop = CommandTemplateModel::CommandProp;

std::vector<Prop> props(const char* json)
{
    return *commandTemplate("t", json).props;
}

std::string kinds(const std::vector<CommandTableCellController>& rows)
{
    static const char* names[] = {"text", "area", "checks", "push"};
    std::string found;
    for (const auto& row : rows)
        found += (found.empty() ? "" : " ") + std::string(names[static_cast<int>(row.kind())]);
    return found;
}

TEST(CommandCells, AParameterGetsItsRowByKindAndCountOfChoices)
{
    const char* three = R"([{"n": "A", "v": "1"}, {"n": "B", "v": "2"}, {"n": "C", "v": "3"}])";
    const char* four = R"([{"n": "A", "v": "1"}, {"n": "B", "v": "2"}, {"n": "C", "v": "3"}, {"n": "D", "v": "4"}])";
    auto list = [](const char* kind, const char* values) {
        return std::string(R"({"id": "l", "type": ")") + kind + R"(", "label": "L", "value": )" + values + "}";
    };
    const std::string text = R"({"id": "t", "type": "text", "label": "T"})";
    struct Case {
        std::string json;
        std::string rows;
    } cases[] = {
        {"[" + list("radios", three) + "," + text + "]", "checks text"},
        {"[" + list("radios", four) + "," + text + "]", "push text"},
        {"[" + list("multilist", four) + "," + text + "]", "push text"},
        {"[" + list("list", four) + "]", "checks"},
        {R"([{"id": "a", "type": "textarea", "label": "A"}, {"id": "f", "type": "file", "label": "F"},
             {"id": "x", "type": "label", "label": "X"}, {"id": "y", "type": "checkbox", "label": "Y"},
             {"id": "z", "type": "latlon", "label": "Z"}, {"id": "u", "type": "unknown", "label": "U"},)" +
             text + "]",
         "area area text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kinds(makeCellControllers(props(c.json.c_str()))), c.rows) << c.json;
}

TEST(CommandCells, RowsStartWithTheDefaultAndSendTheChosenValue)
{
    auto rows = makeCellControllers(props(R"([
        {"id": "text", "type": "text", "label": "Text", "default": 60},
        {"id": "state", "type": "radios", "label": "State:", "default": "0",
         "value": [{"n": "On", "v": "1"}, {"n": "Off", "v": "0"}]},
        {"id": "lost", "type": "radios", "label": "Lost", "require": 1, "default": "9",
         "value": [{"n": "On", "v": "1"}]},
        {"id": "path", "type": "textarea", "label": "Path"}])"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].currentValue, "60");
    EXPECT_EQ(rows[1].currentValue, "Off");
    EXPECT_EQ(rows[2].currentValue, "");
    EXPECT_FALSE(rows[2].isValid());
    EXPECT_TRUE(rows[3].showsPasteButton());
    EXPECT_FALSE(rows[0].showsPasteButton());
    EXPECT_EQ(parameterValues(rows), (std::vector<std::string>{"60", "0", "", ""}));

    const auto picker = detailViewModel(rows[1]);
    EXPECT_EQ(picker.title, "State");
    EXPECT_EQ(picker.currentValue, "Off");
    EXPECT_EQ(picker.values, (std::vector<CommandDetailViewModel::Value>{{"On", "1"}, {"Off", "0"}}));
}

TEST(CommandCells, ValuesAreCheckedByRequirementNumberKindAndLength)
{
    struct Case {
        const char* prop;
        const char* value;
        bool valid;
    } cases[] = {
        {R"({"require": 1})", "", false},
        {R"({"require": 1})", "x", true},
        {R"({"require": 0})", "", true},
        {R"({"validate": "integer"})", "-12", true},
        {R"({"validate": "integer"})", "12a", false},
        {R"({"validate": "integer"})", "1.5", false},
        {R"({"validate": "integer"})", "", true},
        {R"({"validate": "float"})", "1.5", true},
        {R"({"validate": "float"})", "-.5", true},
        {R"({"validate": "float"})", "1,5", false},
        {R"({"validate": "float"})", ".", false},
        {R"({"maxLength": 5})", "12345", true},
        {R"({"maxLength": 5})", "123456", false},
        {R"({"maxLength": 5})", "e\u0301e\u0301e\u0301e\u0301e\u0301", true}, // five accented letters
        {R"({"maxLength": 0})", "", true},
        {R"({"maxLength": 0})", "a", false},
    };
    for (const auto& c : cases) {
        Json prop = Json::parse(c.prop);
        prop.update(Json{{"id", "p"}, {"type", "text"}, {"label", "P"}});
        auto rows = makeCellControllers(props(Json::array({prop}).dump().c_str()));
        ASSERT_EQ(rows.size(), 1u);
        rows[0].currentValue = c.value;
        EXPECT_EQ(rows[0].isValid(), c.valid) << c.prop << " " << c.value;
        // What the field refuses as typed or pasted is what makes it invalid by length.
        if (prop.contains("maxLength"))
            EXPECT_EQ(rows[0].accepts(c.value), c.valid) << c.prop << " " << c.value;
    }
}

class CommandFormTest : public ::testing::Test {
protected:
    void open(const std::string& type, const char* propsJson, int units = 1)
    {
        std::vector<FleetUnit> picked;
        for (int i = 0; i < units; ++i)
            picked.push_back(commandUnit(i + 1, "Unit " + std::to_string(i + 1), {{"Go", type, ""}}));
        presenter = std::make_shared<CommandPresenter>(
            picked, picked[0]->commands->at(0), commandTemplate(type, propsJson), interactor, router, main, texts);
        presenter->view = view;
        presenter->deadlines = {50ms, 50ms};
        presenter->viewIsReady();
    }

    Localization texts = appTexts();
    std::shared_ptr<ManualQueue> main = std::make_shared<ManualQueue>();
    std::shared_ptr<FakeCommandsInteractor> interactor = std::make_shared<FakeCommandsInteractor>();
    std::shared_ptr<FakeCommandRouter> router = std::make_shared<FakeCommandRouter>();
    std::shared_ptr<FakeCommandView> view = std::make_shared<FakeCommandView>();
    std::shared_ptr<CommandPresenter> presenter;
};

TEST_F(CommandFormTest, ARequiredTextAllowsSendOnlyWhileFilledAndTheValuesJoin)
{
    open("custom_msg", R"([{"id": "a", "type": "text", "label": "A", "require": 1},
                           {"id": "n", "type": "label", "label": "Note"},
                           {"id": "b", "type": "text", "label": "B", "default": "x"}])");
    EXPECT_EQ(view->title, "Go");
    ASSERT_EQ(view->rows.size(), 2u);
    EXPECT_EQ(view->sendEnabled, false);
    presenter->didChangeValue(0, "h");
    EXPECT_EQ(view->sendEnabled, true);
    presenter->didChangeValue(0, "");
    EXPECT_EQ(view->sendEnabled, false);
    presenter->sendCommand(); // refused while invalid
    EXPECT_TRUE(interactor->sends.empty());

    presenter->didChangeValue(0, "hi");
    presenter->sendCommand();
    ASSERT_EQ(interactor->sends.size(), 1u);
    EXPECT_EQ(interactor->sends[0].commands, (std::vector<UnitCommand>{{1, "hi|x"}}));
    EXPECT_TRUE(view->sending);
    interactor->report();
    EXPECT_EQ(view->events, (std::vector<std::string>{"success: " + texts.text("COMMAND SENT")}));
    EXPECT_EQ(router->closes, 0);
    view->whenClosed(); // the banner has gone: the form closes
    EXPECT_EQ(router->closes, 1);
    main->pumpFor(100ms); // the deadline of a send that succeeded shows nothing
    EXPECT_EQ(view->events.size(), 1u);
}

TEST_F(CommandFormTest, APickedValueShowsAtOnceAndTheChoicesValueIsSent)
{
    open("output_on", R"([{"id": "output", "type": "list", "label": "Output:", "require": 1,
                           "value": [{"n": "One", "v": "1"}, {"n": "Two", "v": "2"}, {"n": "Three", "v": "3"},
                                     {"n": "Four", "v": "4"}]},
                          {"id": "state", "type": "radios", "label": "State",
                           "value": [{"n": "On", "v": "1"}, {"n": "Off", "v": "0"}]}])");
    EXPECT_EQ(kinds(view->rows), "push checks");
    EXPECT_EQ(view->sendEnabled, false);
    presenter->openValuePicker(1); // not a push row
    presenter->openValuePicker(0);
    ASSERT_EQ(router->pickers.size(), 1u);
    EXPECT_EQ(router->pickers[0].title, "Output");
    auto picker = router->pickerDelegate.lock();
    ASSERT_TRUE(picker);
    picker->didSelectValue("Three", "output");
    EXPECT_EQ(view->updatedRows, (std::vector<std::size_t>{0}));
    EXPECT_EQ(view->rows[0].currentValue, "Three");
    EXPECT_EQ(view->sendEnabled, true);

    presenter->didChangeValue(1, "Off");
    presenter->sendCommand();
    ASSERT_EQ(view->confirmations.size(), 1u); // an output command asks first
    view->confirmations[0].send();
    ASSERT_EQ(interactor->sends.size(), 1u);
    EXPECT_EQ(interactor->sends[0].commands, (std::vector<UnitCommand>{{1, "3|0"}}));
}

// An upload to two units is decided once both have reported: a failure of either keeps the form
// open with the values and names it.
TEST_F(CommandFormTest, AnUploadToTwoUnitsFailsWhenEitherFailsAndKeepsTheValues)
{
    open("upload_cfg", R"([{"id": "path", "type": "textarea", "label": "Configuration", "require": 1}])", 2);
    presenter->didChangeValue(0, "apn=internet");
    presenter->sendCommand();
    ASSERT_EQ(view->confirmations.size(), 1u);
    EXPECT_EQ(view->confirmations[0].confirmation.message, "Units: 2");
    view->confirmations[0].send();
    ASSERT_EQ(interactor->sends.size(), 1u);
    EXPECT_TRUE(interactor->sends[0].upload);
    EXPECT_EQ(interactor->sends[0].commands, (std::vector<UnitCommand>{{1, "apn=internet"}, {2, "apn=internet"}}));
    interactor->report({1});
    EXPECT_EQ(view->events, (std::vector<std::string>{"info: " + texts.text("ERROR SEND COMMAND") + "\n" +
                                                      texts.text("COMMAND_FAILED_FOR") + " Unit 1 (" +
                                                      texts.text("ERROR_CODE_7") + ")"}));
    EXPECT_FALSE(view->sending);
    EXPECT_EQ(presenter->rows()[0].currentValue, "apn=internet");
    EXPECT_EQ(router->closes, 0);

    // The user sends again; the report does not come in time, and back still works.
    presenter->sendCommand();
    view->confirmations.at(1).send();
    main->pumpFor(100ms);
    EXPECT_EQ(view->events.back(),
              "info: " + texts.text("ERROR SEND COMMAND") + "\n" + texts.text("COMMAND_NO_ANSWER"));
    interactor->report();
    EXPECT_EQ(view->events.size(), 2u);
    presenter->sendCommand();
    view->confirmations.at(2).send();
    presenter->didTapBack();
    EXPECT_EQ(router->closes, 1);
}

} // namespace
} // namespace fleet
