/*
 * Checks how a Group is built from item JSON and then changed by partial updates, and how profile
 * fields are sorted and titled. An update touches just the parts whose keys it carries, and a
 * value that does not fit leaves the old one in place.
 */
#include "Models/Group.hpp"
#include "Models/ProfileFields.hpp"

#include "AppTexts.hpp"

#include <gtest/gtest.h>

using namespace fleet;

TEST(Group, BuiltAndUpdatedFromItemJson)
{
    auto group =
        Group::fromJson(Json::parse(R"({"id": 3, "nm": "North", "u": [1, 2], "uacl": -1, "uri": "/g.png", "ugi": 4})"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->unitIds, (std::vector<std::int64_t>{1, 2}));
    // An access value of -1 stands for all rights, so every bit is set.
    EXPECT_EQ(group->uacl, ~std::uint64_t{0});
    EXPECT_EQ(group->imageInfo, (ItemImage{"/g.png", 4}));

    struct Case {
        const char* update;
        std::string name;
        std::vector<std::int64_t> unitIds;
        std::uint64_t uacl;
        std::optional<ItemImage> image;
    };
    // An empty unit list clears the units, but [1, "2"] is refused as a whole and keeps {1, 2}.
    // The image is replaced as one value: sending ugi alone drops the old uri, and sending uri
    // alone drops the old ugi.
    const Case cases[] = {
        {R"({"nm": "South"})", "South", {1, 2}, ~std::uint64_t{0}, ItemImage{"/g.png", 4}},
        {R"({"u": []})", "North", {}, ~std::uint64_t{0}, ItemImage{"/g.png", 4}},
        {R"({"u": [1, "2"]})", "North", {1, 2}, ~std::uint64_t{0}, ItemImage{"/g.png", 4}},
        {R"({"uacl": 5})", "North", {1, 2}, 5, ItemImage{"/g.png", 4}},
        {R"({"uacl": -2})", "North", {1, 2}, ~std::uint64_t{0}, ItemImage{"/g.png", 4}},
        {R"({"ugi": 9})", "North", {1, 2}, ~std::uint64_t{0}, ItemImage{std::nullopt, 9}},
        {R"({"uri": "/h.png"})", "North", {1, 2}, ~std::uint64_t{0}, ItemImage{"/h.png", std::nullopt}},
    };
    for (const auto& c : cases) {
        // Starts from a fresh copy so that no row sees the changes of the one before.
        Group updated = *group;
        updated.update(Json::parse(c.update));
        EXPECT_EQ(updated.name, c.name) << c.update;
        EXPECT_EQ(updated.unitIds, c.unitIds) << c.update;
        EXPECT_EQ(updated.uacl, c.uacl) << c.update;
        EXPECT_EQ(updated.imageInfo, c.image) << c.update;
    }

    auto bare = Group::fromJson(Json::parse(R"({"id": 3})"));
    EXPECT_EQ(bare->name, "");
    EXPECT_TRUE(bare->unitIds.empty());
    Group other(3);
    other.name = "Other";
    // Groups with the same id are equal even though their names differ.
    EXPECT_EQ(*bare, other);
    EXPECT_EQ(fromRawValue<Group::Observed>("unitIds"), Group::Observed::unitIds);
    EXPECT_EQ(fromRawValue<Group::Observed>("uacl"), std::nullopt);
}

TEST(ProfileFields, OrderedAndTitled)
{
    const Localization texts = test::appTexts();
    std::vector<CustomField> fields{{"axles", "2"}, {"vin", "first"}, {"private", "x"}, {"vin", "second"}};
    // "vin" moves ahead of "axles" whatever the input order, the first of two "vin" entries wins,
    // and "private" is dropped.
    EXPECT_EQ(orderedProfileFields(fields), (std::vector<CustomField>{{"vin", "first"}, {"axles", "2"}}));

    EXPECT_EQ(profileFieldTitle("vehicle_type", texts), profileFieldTitle("comment", texts));
    EXPECT_EQ(profileFieldTitle("vin", texts), "VIN");
    EXPECT_EQ(profileFieldTitle("engine_power", texts), "Engine power, kW");
    EXPECT_EQ(profileFieldTitle("width", texts), "Width, mm");
    // A field without a title of its own shows its raw name.
    EXPECT_EQ(profileFieldTitle("private", texts), "private");
}
