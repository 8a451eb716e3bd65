/*
 * Checks that command templates survive a trip through the store: init turns a template into its
 * stored JSON, a write puts it in, and toTemplate turns the object read back into a template that
 * is compared with the expected one. One test skips the store and feeds altered JSON straight to
 * RlmCommandProp.
 */
#include "Storage/RlmCommandTemplate.hpp"

#include "StoredRecordTestSupport.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using Template = CommandTemplateModel;

// Port has a value in every field and note has none in its last seven, so the round trip covers
// both. Each call builds a new value, which a test may alter freely.
Template outputs()
{
    Template::CommandProp port{"port", CommandUIType::list,
                               "Port", "Output",
                               1,      CommandValidationType::integer,
                               "2",    "Choose",
                               3,      std::vector<Template::Value>{{"First", "1"}, {"Second", "2"}, {"Third", "3"}}};
    Template::CommandProp note{"note",       CommandUIType::textarea,
                               "Note",       std::nullopt,
                               std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt};
    return {"custom_msg", "icon-out", "Outputs", 4, std::vector{port, note}};
}

class StoredCommandTemplateTest : public test::StoredRecordTest {
protected:
    // Keeps the order in which the store gives the objects. The tests compare by position and
    // expect the template stored first to come first, "custom_msg" before "choices" for example.
    std::vector<Template> storedTemplates()
    {
        std::vector<Template> templates;
        for (const auto& object : open()->objects(RlmCommandTemplate::className))
            templates.push_back(RlmCommandTemplate::toTemplate(object));
        return templates;
    }
};

TEST_F(StoredCommandTemplateTest, KeepsTheTemplateWithItsParametersAndChoicesInOrder)
{
    store(RlmCommandTemplate::init(outputs()));
    EXPECT_EQ(storedTemplates(), std::vector{outputs()});
}

TEST_F(StoredCommandTemplateTest, ReadsEmptyListsAsNoList)
{
    auto empty = outputs();
    empty.props = std::vector<Template::CommandProp>{};
    // An empty list is written as an empty array but reads back as no list, so the two cannot be
    // told apart after a round trip.
    EXPECT_EQ(store(RlmCommandTemplate::init(empty))["props"], Json::array());
    Template none{"engine_stop", std::nullopt, "Stop", 0, std::nullopt};
    store(RlmCommandTemplate::init(none));
    auto noChoices = outputs();
    // A second template of type "custom_msg" would replace the first, and the count of three below
    // would fail.
    noChoices.typeName = "choices";
    (*noChoices.props)[0].value = std::vector<Template::Value>{};
    store(RlmCommandTemplate::init(noChoices));
    auto templates = storedTemplates();
    ASSERT_EQ(templates.size(), 3u);
    EXPECT_EQ(templates[0].props, std::nullopt);
    EXPECT_EQ(templates[1], none);
    EXPECT_EQ(templates[2].props->at(0).value, std::nullopt);
}

TEST(StoredCommandPropTest, ReadsUnknownKindsAsTheirDefaults)
{
    // An unknown or non-text type reads as unknown, and an unknown or null validation as no value.
    // The text "none" is a known validation, distinct from no value.
    struct Row {
        Json type, validate;
        CommandUIType expectedType;
        std::optional<CommandValidationType> expectedValidate;
    } rows[] = {
        {"checkbox", "float", CommandUIType::checkbox, CommandValidationType::float_},
        {"slider", "none", CommandUIType::unknown, CommandValidationType::none},
        {"", "decimal", CommandUIType::unknown, std::nullopt},
        {5, nullptr, CommandUIType::unknown, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type.dump() + " " + row.validate.dump());
        Json prop = RlmCommandProp::init(outputs().props->at(0));
        prop["type"] = row.type;
        prop["validate"] = row.validate;
        auto read = RlmCommandProp::toProp(prop);
        EXPECT_EQ(read.type, row.expectedType);
        EXPECT_EQ(read.validate, row.expectedValidate);
    }
}

TEST_F(StoredCommandTemplateTest, KeepsTheLaterTemplateOfAType)
{
    ASSERT_TRUE(storage->writeSync(
        [&](Transaction& transaction) { insert(transaction, RlmCommandTemplate::init(outputs())); }));
    auto later = outputs();
    later.name = "Outputs 2";
    // With note gone, the comparison also fails if a parameter of the earlier template is left
    // behind.
    later.props->pop_back();
    Template other{"engine_stop", std::nullopt, "Stop", 0, std::nullopt};
    ASSERT_TRUE(storage->writeSync([&](Transaction& transaction) {
        insert(transaction, RlmCommandTemplate::init(later));
        insert(transaction, RlmCommandTemplate::init(other));
    }));
    EXPECT_EQ(storedTemplates(), (std::vector{later, other}));
}

} // namespace
} // namespace fleet
