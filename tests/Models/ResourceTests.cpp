/*
 * Checks that a resource built from one item JSON gets its plain values and its nested lists, and
 * that a later update changes just the parts its JSON carries in a usable form. The first two
 * tests share the account JSON: one reads it directly, the other applies a small update to a newly
 * built resource per case, so no case sees the effect of another. The last test covers report
 * templates on their own, the titles and icons of report objects, and the lookup of enum cases by
 * name.
 */
#include "Models/Resource.hpp"
#include "Platform/Localization.hpp"

#include "AppTexts.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace fleet;

namespace {

// A failed parse is recorded together with the JSON text, and the fallback resource with id 0 lets
// the test go on instead of reading an empty optional.
Resource resourceFrom(const char* json)
{
    auto resource = Resource::fromJson(Json::parse(json));
    EXPECT_TRUE(resource) << json;
    return resource.value_or(Resource(0));
}

// Several entries are here to be dropped: zone 6 has no "n", report 2 has the "ct" "avl_planet",
// and report 3 has no "c". Zone 5 carries "rid" 99 to show that the entry's own value does not
// override the resource's id 12.
const char* account = R"({
    "id": 12, "nm": "Account", "mu": 1, "uacl": 5, "prp": {"a": 5, "b": "x"},
    "zl": {"5": {"n": "Depot", "id": 5, "rid": 99}, "6": {"id": 6}},
    "zg": {"3": {"n": "North", "id": 3, "zns": [5]}},
    "unf": {"1": {"id": 1, "n": "Speeding", "ta": 0, "td": 0, "ma": 0, "fl": 0, "ac": 0, "un": [7],
                  "act": ["mobile_apps"], "trg": "speed", "crc": 1}},
    "rep": {"1": {"id": 1, "n": "Trips", "ct": "avl_unit_group", "c": 42},
            "2": {"id": 2, "n": "Odd", "ct": "avl_planet", "c": 1},
            "3": {"id": 3, "n": "No sum", "ct": "avl_unit"}}
})";

} // namespace

TEST(Resource, BuiltWithItsListsFromItemJson)
{
    Resource resource = resourceFrom(account);
    EXPECT_EQ(resource.name, "Account");
    EXPECT_EQ(resource.measure, MeasureUnitsType::us);
    EXPECT_EQ(resource.uacl, 5u);
    EXPECT_EQ(resource.customProps, (std::map<std::string, std::string>{{"a", "5"}, {"b", "x"}}));
    ASSERT_EQ(resource.geofences.size(), 1u) << "a zone without a name is left out";
    EXPECT_EQ(resource.geofences[0].resourceId, 12) << "the zone takes its resource's id";
    EXPECT_EQ(resource.geofences[0].uniqueId, makeUniqueId(12, 5));
    ASSERT_EQ(resource.geofenceGroups.size(), 1u);
    EXPECT_EQ(resource.geofenceGroups[0].resourceId, 12);
    ASSERT_EQ(resource.notifications.size(), 1u);
    EXPECT_EQ(resource.notifications[0].resourceId, 12);
    ASSERT_EQ(resource.reportTemplates.size(), 1u);
    // Comparing the whole value also checks that "avl_unit_group" became an item type and that 12
    // was handed down from the resource.
    EXPECT_EQ(resource.reportTemplates[0], (ReportTemplate{1, 12, "Trips", ItemTypes::unitGroup, 42}));
}

TEST(Resource, UpdatesReplaceWholeListsOrLeaveThem)
{
    struct Case {
        const char* update;
        std::function<void(const Resource&)> check;
    };
    // An access value of -1 is read as all 64 bits set, while -2 is refused and leaves the 5 from
    // the account. An integer "mu" of 7 falls back to si, but 2.5 is no integer and leaves us. A
    // list sent as an object replaces the old one, so {} empties it and a bad entry such as "7": 3
    // is merely skipped. A list sent as an array, as in "rep": [1], leaves the old one.
    const Case cases[] = {
        {R"({"uacl": -1})", [](const Resource& r) { EXPECT_EQ(r.uacl, 18446744073709551615u); }},
        {R"({"uacl": -2})", [](const Resource& r) { EXPECT_EQ(r.uacl, 5u); }},
        {R"({"uacl": 18446744073709551614})", [](const Resource& r) { EXPECT_EQ(r.uacl, 18446744073709551614u); }},
        {R"({"mu": 7})", [](const Resource& r) { EXPECT_EQ(r.measure, MeasureUnitsType::si); }},
        {R"({"mu": 2})", [](const Resource& r) { EXPECT_EQ(r.measure, MeasureUnitsType::ip); }},
        {R"({"mu": 2.5})", [](const Resource& r) { EXPECT_EQ(r.measure, MeasureUnitsType::us); }},
        {R"({"prp": {"c": 2.5}})",
         [](const Resource& r) {
             // The old "a" and "b" are gone, so properties are replaced and not merged, and the
             // number 2.5 is kept as text.
             EXPECT_EQ(r.customProps, (std::map<std::string, std::string>{{"c", "2.5"}}));
         }},
        {R"({"zl": {}})", [](const Resource& r) { EXPECT_TRUE(r.geofences.empty()); }},
        {R"({"zl": {"5": {"n": "Depot", "id": 5}, "7": 3}})",
         [](const Resource& r) { EXPECT_EQ(r.geofences.size(), 1u); }},
        {R"({"zl": {"8": {"n": "Yard", "id": 8}}})",
         [](const Resource& r) {
             // The assertion leaves just this lambda when it fails, which is enough to keep the
             // next line from indexing an empty list.
             ASSERT_EQ(r.geofences.size(), 1u);
             EXPECT_EQ(r.geofences[0].id, 8);
         }},
        {R"({"nm": "Renamed"})",
         [](const Resource& r) {
             EXPECT_EQ(r.name, "Renamed");
             EXPECT_EQ(r.notifications.size(), 1u);
             EXPECT_EQ(r.reportTemplates.size(), 1u);
         }},
        {R"({"unf": {}})", [](const Resource& r) { EXPECT_TRUE(r.notifications.empty()); }},
        {R"({"rep": [1]})", [](const Resource& r) { EXPECT_EQ(r.reportTemplates.size(), 1u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.update);
        Resource resource = resourceFrom(account);
        resource.update(Json::parse(c.update));
        c.check(resource);
    }
}

TEST(Resource, ReportTemplatesAndObjects)
{
    const Localization texts = test::appTexts();
    ReportTemplate report{1, 12, "Trips", ItemTypes::unitGroup, 42};
    PropItem item = report.propItem();
    EXPECT_EQ(item.id, 12);
    // The item is addressed by the resource's id 12, while the template's own id 1 travels inside
    // the parameters.
    EXPECT_EQ(item.params, Json::parse(R"({"id": 1, "n": "Trips", "ct": "avl_unit_group", "c": 42})"));
    EXPECT_FALSE(ReportTemplate::fromEntry(Json::parse(R"({"id": 1, "n": "T", "c": 1})"), 12));

    EXPECT_EQ(reportObjectTitle(ItemTypes::resource, texts), std::nullopt);
    EXPECT_EQ(reportObjectTitle(ItemTypes::geofenceGroup, texts), texts.text("GEOFENCES_GROUPS"));
    EXPECT_EQ(reportObjectIcon(ItemTypes::unit), U'\uE8C0');
    EXPECT_EQ(reportObjectIcon(ItemTypes::geofence), U'\uE8EA');
    EXPECT_EQ(reportObjectIcon(ItemTypes::user), std::nullopt);

    EXPECT_EQ(fromRawValue<Resource::Observed>("zl"), Resource::Observed::zl);
    EXPECT_EQ(fromRawValue<ReportTemplateBinding::Observed>("bindedIds"), ReportTemplateBinding::Observed::bindedIds);
    // The lookup needs the exact case name; a different spelling gives no case.
    EXPECT_EQ(fromRawValue<ReportTemplateBinding::Observed>("bindGr"), std::nullopt);
}
