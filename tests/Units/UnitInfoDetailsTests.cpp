/*
 * Checks the unit information tab at two levels: the free functions that turn a Unit into
 * sections, rows and links, and the whole module running against a loopback server and a real
 * store. The function tests pass a Unit, a context and the previous sections to buildSections,
 * then compare section keys and "name=value" rows as plain strings. The link tests hold
 * detectValueLinks against fixed cases and against a slower regular expression. The module tests
 * store units, open the presenter and pump the main queue until a recording view has received what
 * they wait for. That queue must be pumped, since server replies and store changes reach the
 * presenter through it.
 */
#include "AppTexts.hpp"
#include "Monitoring/UnitInfoService.hpp"
#include "Units/UnitInfoDetails/UnitInfoDetailsPresenter.hpp"
#include "Units/UnitsTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>

namespace fleet::test {
namespace {

// The section without a title key is reported as "general", so a failed comparison names it
// instead of printing an empty string.
std::vector<std::string> keysOf(const UnitInfoSections& sections)
{
    std::vector<std::string> keys;
    for (const auto& s : sections)
        keys.push_back(s->titleKey.empty() ? "general" : s->titleKey);
    return keys;
}

// Joining name and value lets one vector comparison cover the texts, the number of rows and their
// order.
std::vector<std::string> rowTexts(const std::vector<UnitInfoCellModel>& rows)
{
    std::vector<std::string> texts;
    for (const auto& r : rows)
        texts.push_back(r.name + "=" + r.value);
    return texts;
}

// Fills what the section builders read, so a test removes or changes just the part it is about.
// The custom and admin fields are deliberately unsorted (b before A, a10 before a9), and the
// message parameters carry no time, so the context's clock cannot age them out.
Unit fullUnit(std::int64_t id = 5)
{
    Unit unit(id);
    unit.name = "Van 5";
    unit.fields = std::vector<CustomField>{{"b", "2"}, {"A", "1"}};
    unit.adminFields = std::vector<CustomField>{{"a10", "x"}, {"a9", "y"}};
    unit.profileFields = std::vector<CustomField>{{"vehicle_class", "truck_key"}, {"brand", "Make"}};
    unit.counter = Counter{1000, 12.9, 345.6};
    unit.drivers = std::vector<Driver>{{"d1", "+7 912 345-67-89", "Ann"}};
    unit.trailers = std::vector<Trailer>{{"t1", "Flatbed"}};
    unit.phone = "+15550100";
    unit.uid = "IMEI-1";
    unit.uacl = unitInfoHardwareAccess;
    unit.position = Position{};
    unit.position->satellitesCount = 9;
    unit.position->altitude = 100;
    unit.messageParams = std::vector<MessageParam>{{"in", "5", std::nullopt}, {"pwr", "12.5", std::nullopt}};
    return unit;
}

// The hardware right does more than add HW: it also moves MESSAGE_PARAMS. With the right the
// parameters come directly after COUNTERS, before DRIVERS; without it they come after DRIVERS.
// Switching the messages service off removes that section and leaves the order of the others
// alone.
TEST(UnitInfoSections, OrderDependsOnTheHardwareRightAndTheMessagesService)
{
    const Localization texts = appTexts();
    struct Case {
        bool hardware;
        bool messages;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {true,
         true,
         {"CUSTOM_FIELDS", "PROFILE", "HW", "COUNTERS", "MESSAGE_PARAMS", "DRIVERS", "TRAILERS", "general"}},
        {true, false, {"CUSTOM_FIELDS", "PROFILE", "HW", "COUNTERS", "DRIVERS", "TRAILERS", "general"}},
        {false, true, {"CUSTOM_FIELDS", "PROFILE", "COUNTERS", "DRIVERS", "MESSAGE_PARAMS", "TRAILERS", "general"}},
        {false, false, {"CUSTOM_FIELDS", "PROFILE", "COUNTERS", "DRIVERS", "TRAILERS", "general"}},
    };
    for (const Case& c : cases) {
        Unit unit = fullUnit();
        unit.uacl = c.hardware ? unitInfoHardwareAccess : 0;
        // The time of 1,000,000 has no influence here, because fullUnit's parameters have no time
        // of their own.
        UnitInfoContext context{MeasureUnitsType::si, 1'000'000, c.messages};
        EXPECT_EQ(keysOf(unitInfo::buildSections(unit, "Teltonika FMB", std::nullopt, context, {}, texts)), c.keys);
    }
    // The sensors come second when there are any.
    const auto withSensors =
        unitInfo::buildSections(fullUnit(), std::nullopt, SensorTexts{{"Fuel", "40 l"}}, {}, {}, texts);
    EXPECT_EQ(keysOf(withSensors)[1], "SENSORS");
}

// Sections without rows are left out, even MESSAGE_PARAMS with its service switched on. The
// general section stays, and a unit without a position reads as zero satellites and zero altitude.
TEST(UnitInfoSections, AnEmptyUnitShowsOnlyTheGeneralSection)
{
    const Localization texts = appTexts();
    Unit bare(1);
    const auto sections =
        unitInfo::buildSections(bare, std::nullopt, std::nullopt, {MeasureUnitsType::si, 0, true}, {}, texts);
    ASSERT_EQ(keysOf(sections), std::vector<std::string>{"general"});
    EXPECT_EQ(rowTexts(sections[0]->unitModels), (std::vector<std::string>{"Satellites=0", "Altitude=0 m"}));
    EXPECT_EQ(unitInfoTable::rowCount(sections, 0), 2) << "the last section has no header and is always open";
    EXPECT_FALSE(unitInfoTable::isHeader(sections, 0, 0));

    // The altitude is converted and keeps one decimal: 100 m is 328.08 ft, shown as 328.1.
    Unit high = fullUnit();
    const auto feet = unitInfo::generalRows(high, {MeasureUnitsType::us, 0, false}, texts);
    EXPECT_EQ(rowTexts(feet), (std::vector<std::string>{"Satellites=9", "Altitude=328.1 ft"}));
}

TEST(UnitInfoSections, RowsOfEachKind)
{
    const Localization texts = appTexts();
    Unit unit = fullUnit();
    const auto sections =
        unitInfo::buildSections(unit, std::nullopt, std::nullopt, {MeasureUnitsType::si, 0, false}, {}, texts);
    // Custom and admin fields share one section and are sorted together. Digits inside a name
    // compare as a number, so a9 precedes a10, where a plain character comparison would put a10
    // first.
    EXPECT_EQ(rowTexts(sections[0]->unitModels), (std::vector<std::string>{"A=1", "a9=y", "a10=x", "b=2"}));
    EXPECT_EQ(rowTexts(unitInfo::hardwareRows(std::nullopt, unit, texts)),
              (std::vector<std::string>{"Device type=Unknown", "Phone number=+15550100", "Unique ID=IMEI-1"}));
    unit.phone2 = "+15550101";
    // The four rows are the device type, the two phones and the unique ID.
    EXPECT_EQ(unitInfo::hardwareRows(std::string("FMB"), unit, texts).size(), 4u) << "two phones, two rows";

    // The stored mileage is in the unit's own system and is converted to the user's. Fractions are
    // cut, not rounded: 100 km is 62.1 mi and gives 62, while 100 mi is 160.9 km and gives 160.
    // Without a user setting the unit's system is kept, and from ip to us the number stays 100
    // because both show miles.
    struct Counters {
        MeasureUnitsType unitUnits;
        std::optional<MeasureUnitsType> user;
        const char* mileage;
    };
    const Counters counters[] = {
        {MeasureUnitsType::si, MeasureUnitsType::us, "Mileage=62 mi"},
        {MeasureUnitsType::us, MeasureUnitsType::si, "Mileage=160 km"},
        {MeasureUnitsType::si, std::nullopt, "Mileage=100 km"},
        {MeasureUnitsType::ip, MeasureUnitsType::us, "Mileage=100 mi"},
    };
    for (const Counters& c : counters) {
        Unit counted(1);
        counted.measureUnits = c.unitUnits;
        counted.counter = Counter{100, 12.9, 345.6};
        EXPECT_EQ(rowTexts(unitInfo::counterRows(counted, {c.user, 0, false}, texts)),
                  (std::vector<std::string>{c.mileage, "Engine hours=12 h", "GPRS traffic=345 KB"}));
    }
    // Neither NaN nor 1e300 fits an integer type, and converting such a double to one is undefined
    // in C++, so these values must be sorted out before the conversion. The third counter is
    // simply absent.
    Unit broken(1);
    broken.counter = Counter{std::nan(""), 1e300, std::nullopt};
    EXPECT_TRUE(unitInfo::counterRows(broken, {}, texts).empty()) << "values that are no whole number show no row";
}

// The age limit is 604800 seconds, seven days, and includes its end: b9, exactly that old, is
// shown, while one second more drops "gone". A parameter without a time counts as current, one
// without a value is left out.
TEST(UnitInfoSections, MessageParametersOfTheLastWeekWithTheCombinedInputsAndOutputs)
{
    const double now = 2'000'000;
    const double old = now - 604801;
    struct Case {
        std::vector<MessageParam> params;
        std::vector<std::string> rows;
    };
    // "in" and "out" merge into one I/O row, which needs both parameters. A missing "out" value
    // reads as 0, giving 5/0, but two missing values give no row. Only the age of "in" decides: an
    // old "in" hides the row despite a fresh "out", while an old "out" still contributes its 1 to
    // 5/1.
    const Case cases[] = {
        {{{"in", "5", now}, {"out", std::nullopt, now}}, {"I/O=5/0"}},
        {{{"in", "5", old}, {"out", "1", now}}, {}},
        {{{"in", "5", now}, {"out", "1", old}}, {"I/O=5/1"}},
        {{{"in", "5", now}}, {}},
        {{{"in", std::nullopt, now}, {"out", std::nullopt, now}}, {}},
        {{{"z", "1", std::nullopt},
          {"b10", "2", now},
          {"b9", "3", now - 604800},
          {"gone", "4", old},
          {"novalue", std::nullopt, now}},
         {"b9=3", "b10=2", "z=1"}},
    };
    for (const Case& c : cases) {
        Unit unit(1);
        unit.messageParams = c.params;
        EXPECT_EQ(rowTexts(unitInfo::messageParamRows(unit, {MeasureUnitsType::si, now, true})), c.rows);
    }
}

// The open or closed state lives in the section objects and passes from build to build through the
// previous list given to buildSections. A caller that passes an empty list therefore gets closed
// sections.
TEST(UnitInfoSections, ASectionKeepsItsStateAcrossRebuildsAndComesBackClosed)
{
    const Localization texts = appTexts();
    Unit unit = fullUnit();
    auto first = unitInfo::buildSections(unit, std::nullopt, std::nullopt, {}, {}, texts);
    first[1]->isExpanded = true; // profile
    // Row 0 of a section with a header is the header itself, so the two profile fields make three
    // rows. item returns null for the header and for a row past the end, here row 3; data starts
    // at row 1.
    EXPECT_EQ(unitInfoTable::rowCount(first, 1), 3);
    EXPECT_EQ(unitInfoTable::rowCount(first, 0), 1) << "a closed section shows its header only";
    EXPECT_EQ(unitInfoTable::item(first, 1, 1)->value, "truck_key");
    EXPECT_EQ(unitInfoTable::item(first, 1, 0), nullptr);
    EXPECT_EQ(unitInfoTable::item(first, 1, 3), nullptr);

    unit.name = "renamed";
    auto second = unitInfo::buildSections(unit, std::nullopt, std::nullopt, {}, first, texts);
    EXPECT_TRUE(second[1]->isExpanded);
    EXPECT_EQ(second[1], first[1]) << "the same section object";

    Unit noProfile = unit;
    noProfile.profileFields.reset();
    // The third list has no PROFILE section, and the fourth build sees only that list. Nothing is
    // left to take the open state from, although the second list still holds it.
    auto third = unitInfo::buildSections(noProfile, std::nullopt, std::nullopt, {}, second, texts);
    auto fourth = unitInfo::buildSections(unit, std::nullopt, std::nullopt, {}, third, texts);
    EXPECT_FALSE(fourth[1]->isExpanded) << "a section that went empty is forgotten";
}

TEST(UnitInfoSections, VehicleTypesComeFromTheThirdLevelOfTheTypeLibrary)
{
    const Json vehicle = {{"key", "truck_key"}, {"name", "Truck"}};
    // A vehicle sits two item lists below its type: the type's items hold a group, and the group's
    // items hold the vehicle.
    const Json type = {
        {"key", "cars"}, {"name", "Cars"}, {"items", Json::array({Json{{"items", Json::array({vehicle})}}})}};
    auto level = [](Json inner) { return Json{{"items", Json::array({std::move(inner)})}}; };
    // Builds a reply in which the list of types is reached by taking the first element of "items"
    // three times and then reading "items" once more.
    auto wrap = [&](Json list) { return level(level(level(Json{{"items", std::move(list)}}))); };
    struct Case {
        Json reply;
        std::optional<std::size_t> count; // none: "Invalid result"
    };
    // An entry that lacks the expected members is skipped and its neighbours still count, so the
    // second case gives 1. An empty list at the right depth is a success with no types. A reply
    // that ends before that depth, or holds something other than objects on the way, is an error
    // as a whole.
    const Case cases[] = {
        {wrap(Json::array({type})), 1},
        {wrap(Json::array({type, Json{{"key", "broken"}}})), 1},
        {wrap(Json::array()), 0},
        {Json{{"items", Json::array()}}, std::nullopt},
        {Json{{"items", Json::array({Json{{"items", Json::array()}}})}}, std::nullopt},
        {Json::array(), std::nullopt},
        {Json::object(), std::nullopt},
        {Json{{"items", Json::array({1})}}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto result = unitInfo::parseTypeLibraryReply(NetworkResult::success(c.reply));
        if (c.count) {
            ASSERT_TRUE(result.isSuccess()) << c.reply.dump();
            EXPECT_EQ(result.value().size(), *c.count);
        } else {
            ASSERT_FALSE(result.isSuccess()) << c.reply.dump();
            // The check has to stop the test, because the next line dereferences the optional.
            ASSERT_TRUE(result.error().underlying);
            EXPECT_EQ(std::get<TolvarJsonError>(*result.error().underlying), TolvarJsonError::invalidResult);
        }
    }
    auto types = unitInfo::parseTypeLibraryReply(NetworkResult::success(wrap(Json::array({type})))).value();
    Unit unit = fullUnit();
    // fullUnit already has vehicle_class at index 0 and brand at index 1, so this duplicate lands
    // at index 2.
    unit.profileFields.edit().push_back({"vehicle_class", "truck_key"});
    unitInfo::applyVehicleClassName(unit, types);
    EXPECT_EQ((*unit.profileFields)[0].value, "Truck");
    EXPECT_EQ((*unit.profileFields)[2].value, "truck_key") << "only the first entry is named";
}

// A link is a start, a length and a URL, with both numbers counted in UTF-16 units. In the first
// case the number covers units 0 to 15, and the space before "office" is not part of it. In the
// third the closing full stop is dropped, leaving 27 units. Only the scheme is put in lower case:
// Example.org keeps its capital.
TEST(UnitInfoLinks, OnlyWebAddressesAndInternationalNumbersAreLive)
{
    struct Case {
        std::string value;
        std::vector<ValueLink> links;
    };
    const Case cases[] = {
        {"+44 20 7946 0958 office", {{0, 16, "tel:+442079460958"}}},
        {"020 7946 0958", {}},
        {"see https://fleet.example/a?b=1.", {{4, 27, "https://fleet.example/a?b=1"}}},
        {"HTTP://Example.org", {{0, 18, "http://Example.org"}}},
        {"javascript:alert(1)", {}},
        {"file:///etc/passwd", {}},
        {"ftp://files.example", {}},
        // A character outside the basic plane counts two UTF-16 units before the link.
        {"\xF0\x9F\x9A\x9A https://a.example", {{3, 17, "https://a.example"}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectValueLinks(c.value), c.links) << c.value;
}

// The links a pattern of the standard library finds, with the same rules: the answer to
// compare with on short texts, where its recursion per character is harmless.
std::vector<ValueLink> linksByPattern(const std::string& value)
{
    // Group 1 is a web address up to white space, an angle bracket or a quote. Group 2 is a plus,
    // a digit and at least five more characters, so "+123456" matches and "+12345" does not. A
    // separator counts only when a digit or an opening bracket follows, which keeps trailing
    // spaces and dashes out of the number.
    static const std::regex pattern(R"((https?://[^\s<>"]+)|(\+[0-9](?:[0-9]|[ .\-()](?=[0-9(])){5,}))",
                                    std::regex::icase | std::regex::ECMAScript);
    std::vector<ValueLink> links;
    // Characters by their lead byte, those beyond the basic plane two units.
    const auto units = [](std::string_view text) {
        int count = 0;
        for (std::size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            // The lead byte gives the length of the UTF-8 sequence, so the loop relies on valid
            // text that starts at a character boundary. A truck emoji and a space are five bytes
            // but three units: two for the four-byte character and one for the space.
            const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            count += length == 4 ? 2 : 1;
            i += length;
        }
        return count;
    };
    for (auto it = std::sregex_iterator(value.begin(), value.end(), pattern); it != std::sregex_iterator(); ++it) {
        std::string text = it->str();
        std::string url;
        if ((*it)[1].matched) {
            while (!text.empty() && std::string_view(".,;:!?)").find(text.back()) != std::string_view::npos)
                text.pop_back();
            url = text;
            // Stops at the first colon, so host and path keep their case. The cast to unsigned
            // char is needed because tolower is undefined for negative values.
            for (std::size_t i = 0; i < url.size() && url[i] != ':'; ++i)
                url[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
        } else {
            url = unitInfo::telephoneLink(text);
        }
        // The match position is a byte offset, so the text before it is counted again in UTF-16
        // units.
        const int start = units(std::string_view(value).substr(0, static_cast<std::size_t>(it->position())));
        links.push_back({start, units(text), url});
    }
    return links;
}

TEST(UnitInfoLinks, TheOnePassFindsWhatThePatternFinds)
{
    // Texts made of the pieces links and numbers are made of, and of what ends or breaks them.
    const std::vector<std::string> pieces = {"http", "HTTPS", "://", "h",  "s",  ":", "/",        "+",
                                             "+7",   "1",     "23",  " ",  "-",  "(", ")",        ".",
                                             ",",    "!",     "<",   "\"", "\n", "x", "\xC3\xA9", "\xF0\x9F\x9A\x9A",
                                             "\t",   "?",     ";"};
    // The fixed seed repeats the same texts on each run. The generator's output is set by the
    // standard, and taking remainders avoids the distributions, whose results may differ between
    // libraries.
    std::mt19937 random(78);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // From 0 to 23 pieces, so the empty text occurs too. Pieces are whole UTF-8 characters,
        // which the unit count in linksByPattern depends on.
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            text += pieces[random() % pieces.size()];
        ASSERT_EQ(detectValueLinks(text), linksByPattern(text)) << text;
    }
}

TEST(UnitInfoLinks, AMegabyteOfLinksAndNumbersIsReadInOnePass)
{
    // Long runs that a recursive pattern overflows the stack on: one unbroken address, one
    // unbroken number, and a text of many of each.
    const std::string address = "https://fleet.example/" + std::string(300000, 'a');
    const std::string number = "+7" + std::string(300000, '1');
    // This opening is 10 bytes but only 8 UTF-16 units, since the emoji takes four bytes and two
    // units. The count of sentences below subtracts the 10, the expected start of the third link
    // adds the 8.
    std::string text = "Call \xF0\x9F\x9A\x9A ";
    while (text.size() < 1000000)
        text += "+44 20 7946 0958 or https://fleet.example/track?id=12. Then ";
    const auto many = detectValueLinks(address + " " + number + " " + text);
    ASSERT_GE(many.size(), 2u);
    EXPECT_EQ(many[0], (ValueLink{0, static_cast<int>(address.size()), address}));
    EXPECT_EQ(many[1].start, static_cast<int>(address.size()) + 1);
    EXPECT_EQ(many[1].length, static_cast<int>(number.size()));
    // Two links a sentence, the first one past the character of two UTF-16 units.
    const std::size_t sentences = (text.size() - 10) / 60;
    EXPECT_EQ(many.size(), 2 + 2 * sentences);
    EXPECT_EQ(many[2].url, "tel:+442079460958");
    // The 2 stands for the spaces after the address and after the long number.
    EXPECT_EQ(many[2].start, static_cast<int>(address.size() + number.size()) + 2 + 8);
    EXPECT_EQ(many[3].url, "https://fleet.example/track?id=12");
}

// Digits, * and # are kept, and a plus only at the front: "+1 555 0100 ext+2" loses its second
// plus but keeps the 2. Text without such characters gives an empty string.
TEST(UnitInfoLinks, PhoneNumbersAreReducedToWhatADiallerTakes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"+7 (912) 345-67-89", "+79123456789"}, {"12#*3", "12#*3"},           {"tel://evil;param", ""},
        {"+1 555 0100 ext+2", "+155501002"},    {"javascript:alert(1)", "1"}, {"", ""},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(unitInfo::dialablePhoneNumber(text), number) << text;
    // * and # are percent-encoded; a bare # would start the fragment of the URI and cut the number
    // short. With nothing to dial the result is empty, not a lone "tel:".
    EXPECT_EQ(unitInfo::telephoneLink("*100#"), "tel:%2A100%23");
    EXPECT_EQ(unitInfo::telephoneLink("none"), "");
}

// ---- the tab's module over the loopback server and a real store ----------------------------

class RecordingInfoView final : public UnitInfoDetailsViewInput {
public:
    // Copying a list copies pointers to its sections, so a section that a later build reuses is
    // the same object in earlier entries.
    std::vector<UnitInfoSections> updates;
    // A counter rather than a flag: it returns to 0 only when shows and hides balance, and an
    // extra hide would make it negative.
    int loading = 0;
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, std::string>> phoneSheets;
    std::vector<std::string> copied;
    std::vector<std::string> opened;
    bool isSetUp = false;

    void setupInitialState() override { isSetUp = true; }
    void update(const UnitInfoSections& sections) override { updates.push_back(sections); }
    void showLoading() override { ++loading; }
    void hideLoading() override { --loading; }
    void showError(const std::string& text) override { errors.push_back(text); }
    void showPhoneActions(const std::string& title, const std::string& phone) override
    {
        phoneSheets.emplace_back(title, phone);
    }
    void copyToClipboard(const std::string& text) override { copied.push_back(text); }
    void openLink(const std::string& url) override { opened.push_back(url); }
};

class RecordingBanners final : public UnitInfoBannerHost {
public:
    std::vector<std::string> texts;
    void showResultBanner(const std::string& text, bool isSuccess) override
    {
        EXPECT_TRUE(isSuccess);
        texts.push_back(text);
    }
};

// Wires the module to the fixture's server, store and main queue, with a fixed user and clock. The
// messages service is off, so MESSAGE_PARAMS does not appear in the tab's sections.
class UnitInfoTabTest : public UnitsFixture {
protected:
    UnitInfoTabTest()
    {
        UnitInfoServiceDependencies serviceDependencies;
        serviceDependencies.actions = actions;
        serviceDependencies.storage = storage;
        serviceDependencies.mainQueue = main;
        dependencies.mainQueue = main;
        dependencies.actions = actions;
        dependencies.storage = storage;
        // The service dependencies are captured by value because the local variable is gone once
        // the constructor returns, while the presenter may call this later.
        dependencies.makeUnitInfoService = [this, serviceDependencies] {
            return UnitInfoService::make(serviceDependencies, texts);
        };
        dependencies.currentUser = [] { return std::optional<User>(User(42)); };
        dependencies.serverTime = [] { return 2'000'000.0; };
        dependencies.isMessagesServiceEnabled = [] { return false; };
        dependencies.logEvent = [this](const std::string& name) { events.push_back(name); };
        // Answers requests that a test has not scripted. A flags request gets its units back with
        // empty data and the flags it asked for.
        server.setFallback([](const RecordedRequest& request) {
            if (request.svc() == "core/update_data_flags") {
                Json items = Json::array();
                for (const auto& spec : request.params.at("spec"))
                    if (spec.at("type") == "id")
                        items.push_back({{"i", spec.at("data")}, {"d", Json::object()}, {"f", spec.at("flags")}});
                return ScriptedReply::json(items);
            }
            if (request.svc() == "file/type_library")
                return ScriptedReply::json(Json{{"items", Json::array()}});
            return ScriptedReply::json(platformReply(request.svc(), request.params));
        });
    }

    // A stored unit with one custom field (a known unit takes the fields of an update).
    void storeUnit(std::int64_t id, const std::string& field)
    {
        storeItems({unit(id, "Unit " + std::to_string(id))});
        storeItems({{id, Json{{"flds", {{"1", {{"id", 1}, {"n", field}, {"v", "v"}}}}}}}});
    }

    void open(const Unit& unit)
    {
        presenter = makeUnitInfoDetailsModule(view, unit, banners, dependencies, texts);
        presenter->viewDidLoad();
    }
    // Both conditions are needed, since the counter is also 0 before loading starts. An update
    // recorded earlier satisfies this at once, so a test waiting for a later one compares the
    // number of updates or the fields shown.
    bool waitForSections()
    {
        return main->pumpUntil([&] { return view->loading == 0 && !view->updates.empty(); }, 5s);
    }
    // Takes the first spec of each flags request, in the order in which the server recorded them.
    std::vector<Json> flagSpecs() const
    {
        std::vector<Json> specs;
        for (const auto& request : server.requests("core/update_data_flags"))
            specs.push_back(request.params.at("spec").at(0));
        return specs;
    }
    // Looks at the latest update only. No update, or one without that section, gives an empty
    // list.
    std::vector<std::string> customFieldsShown() const
    {
        std::vector<std::string> names;
        if (view->updates.empty())
            return names;
        for (const auto& section : view->updates.back())
            if (section->titleKey == "CUSTOM_FIELDS")
                for (const auto& row : section->unitModels)
                    names.push_back(row.name);
        return names;
    }

    // Declared before the presenter and so destroyed after it, as the service factory reads it
    // through this.
    const Localization texts = appTexts();
    UnitInfoDetailsDependencies dependencies;
    std::shared_ptr<RecordingInfoView> view = std::make_shared<RecordingInfoView>();
    std::shared_ptr<RecordingBanners> banners = std::make_shared<RecordingBanners>();
    std::shared_ptr<UnitInfoDetailsPresenter> presenter;
    std::vector<std::string> events;
};

TEST_F(UnitInfoTabTest, OpeningAddsTheDetailFlagsAndLeavingReturnsTheMonitoringFlags)
{
    storeUnit(5, "Colour");
    // The tab is opened with a bare Unit(5) that has only its id, so the field it shows has to
    // come from the store.
    ASSERT_TRUE(storage->getUnitSync(5)->fields) << "stored";
    open(Unit(5));
    EXPECT_TRUE(view->isSetUp);
    ASSERT_TRUE(waitForSections());
    EXPECT_EQ(customFieldsShown(), std::vector<std::string>{"Colour"});
    ASSERT_EQ(flagSpecs().size(), 1u);
    EXPECT_EQ(flagSpecs()[0], (Json{{"type", "id"}, {"data", 5}, {"mode", 1}, {"flags", 0xF0339B}}));

    presenter->viewDidDisappear();
    ASSERT_TRUE(main->pumpUntil([&] { return flagSpecs().size() == 2; }, 3s));
    EXPECT_EQ(flagSpecs()[1], (Json{{"type", "id"}, {"data", 5}, {"mode", 0}, {"flags", 0x200633}}));

    // Shown again, the tab asks for the details again.
    presenter->viewWillAppear();
    ASSERT_TRUE(main->pumpUntil([&] { return flagSpecs().size() == 3; }, 3s));
    EXPECT_EQ(flagSpecs()[2].at("mode"), 1);

    // The same unit again sends nothing.
    presenter->update(Unit(5));
    // Gives an unwanted request time to reach the server before the count is compared.
    main->pumpFor(200ms);
    EXPECT_EQ(flagSpecs().size(), 3u);
}

TEST_F(UnitInfoTabTest, ASwitchedUnitNeverShowsThePreviousUnitsData)
{
    storeUnit(5, "Old field");
    storeUnit(6, "New field");
    // The first unit's type library answers late, after the switch.
    server.script("file/type_library", {[] {
                      auto reply = ScriptedReply::json(Json{{"items", Json::array()}});
                      reply.delay = 600ms;
                      return reply;
                  }()});
    open(Unit(5));
    // The switch has to happen while the first unit's load is waiting for the delayed reply, so
    // the test first makes sure that request has arrived.
    ASSERT_TRUE(main->pumpUntil([&] { return server.requests("file/type_library").size() == 1; }, 3s));
    presenter->update(Unit(6));
    EXPECT_TRUE(view->updates.back().empty()) << "the old sections are cleared at once";
    ASSERT_TRUE(main->pumpUntil([&] { return customFieldsShown() == std::vector<std::string>{"New field"}; }, 5s));
    // Outlasts the 600 ms delay, so the late reply for the first unit has come in before the
    // updates are searched. The search covers the whole history, since a brief flash of old data
    // would be missing from the last update.
    main->pumpFor(900ms);
    for (const auto& update : view->updates)
        for (const auto& section : update)
            for (const auto& row : section->unitModels)
                EXPECT_NE(row.name, "Old field");
    // The old unit is returned to the monitoring flags and the new one gets the details (the
    // two calls travel side by side, so the server may see either first).
    const auto specs = flagSpecs();
    ASSERT_EQ(specs.size(), 3u);
    EXPECT_EQ(specs[0], (Json{{"type", "id"}, {"data", 5}, {"mode", 1}, {"flags", 0xF0339B}}));
    const std::vector<Json> switched = {specs[1], specs[2]};
    EXPECT_NE(std::find(switched.begin(), switched.end(),
                        Json{{"type", "id"}, {"data", 5}, {"mode", 0}, {"flags", 0x200633}}),
              switched.end());
    EXPECT_NE(std::find(switched.begin(), switched.end(),
                        Json{{"type", "id"}, {"data", 6}, {"mode", 1}, {"flags", 0xF0339B}}),
              switched.end());

    // A stored change of the previous unit does not reach the tab either.
    const auto shown = view->updates.size();
    storeUnit(5, "Old field 2");
    main->pumpFor(300ms);
    EXPECT_EQ(view->updates.size(), shown);
    // Shows that the tab still follows the store for its current unit; otherwise the unchanged
    // count above could also mean that it had stopped listening.
    storeUnit(6, "Newer field");
    ASSERT_TRUE(main->pumpUntil([&] { return customFieldsShown() == std::vector<std::string>{"Newer field"}; }, 3s));
}

// A unit that comes with its data (the live fleet's) shows at once: its details' load waits on
// the server and the store, which a large fleet keeps busy for many seconds.
TEST_F(UnitInfoTabTest, AUnitWithItsDataShowsAtOnceAndItsDetailsFollow)
{
    storeUnit(5, "Colour");
    const auto stored = storage->getUnitSync(5);
    ASSERT_TRUE(stored && !stored->name.empty());
    server.script(
        "core/update_data_flags", {[] {
            auto reply = ScriptedReply::json(Json::array({{{"i", 5}, {"d", Json::object()}, {"f", 0xF0339B}}}));
            reply.delay = 1500ms;
            return reply;
        }()});
    // Nothing is pumped between this call and the checks below, so the sections must be delivered
    // within viewDidLoad itself, from the data the unit brings.
    open(*stored);
    ASSERT_FALSE(view->updates.empty()) << "nothing shown until the server answered";
    EXPECT_EQ(view->loading, 0);
    EXPECT_EQ(customFieldsShown(), std::vector<std::string>{"Colour"});
    EXPECT_TRUE(server.requests("file/type_library").empty()) << "the subscription was still on its way";

    // The details' load rebuilds the sections, with no loading view in between.
    const auto shown = view->updates.size();
    ASSERT_TRUE(main->pumpUntil([&] { return view->updates.size() > shown; }, 10s));
    EXPECT_EQ(view->loading, 0);
    EXPECT_EQ(customFieldsShown(), std::vector<std::string>{"Colour"});
    // The type library is requested only after the flags reply, so one request here and none above
    // shows the two steps run in order.
    EXPECT_EQ(server.requests("file/type_library").size(), 1u);
}

TEST_F(UnitInfoTabTest, AFailedSubscriptionSaysSoAndHidesTheLoadingView)
{
    server.script("core/update_data_flags", {ScriptedReply::json(Json{{"error", 7}})});
    open(Unit(5));
    // Waits for the error, as waitForSections could not succeed: the unit came without data and
    // the load fails, so no sections are delivered.
    ASSERT_TRUE(main->pumpUntil([&] { return !view->errors.empty(); }, 3s));
    EXPECT_EQ(view->loading, 0);
    EXPECT_EQ(view->errors[0], "The unit's details could not be loaded");
    EXPECT_TRUE(view->updates.empty());
}

TEST_F(UnitInfoTabTest, RowsActOnPhonesOpenSectionsAndCopyValues)
{
    storeItems({unit(5, "Van")});
    storeItems({{5, Json{{"ph", "+15550100"},
                         {"uacl", 0x4000000},
                         {"flds", {{"1", {{"id", 1}, {"n", "Plate"}, {"v", "+15550199"}}}}}}}});
    ASSERT_TRUE(storage->setDrivers(5, {{"d1", "+7 912 345-67-89", "Ann"}, {"d2", "", "Bob"}}));
    open(Unit(5));
    ASSERT_TRUE(waitForSections());
    // Fixes the indices used below: 0 custom fields, 1 hardware, 2 drivers, 3 general. Row 0 is a
    // header in the first three, but the satellites row in the last.
    ASSERT_EQ(keysOf(presenter->models()), (std::vector<std::string>{"CUSTOM_FIELDS", "HW", "DRIVERS", "general"}));

    // Open the sections: only opening is logged.
    for (int section = 0; section < 3; ++section)
        presenter->didSelectRow(section, 0);
    EXPECT_EQ(events,
              (std::vector<std::string>{"path_unit_check_info", "path_unit_check_info", "path_unit_check_info"}));
    // The first tap closes the section and logs nothing; the second opens it again and adds the
    // fourth event. The section must end up open for the row taps that follow.
    presenter->didSelectRow(0, 0);
    presenter->didSelectRow(0, 0);
    EXPECT_EQ(events.size(), 4u);

    presenter->didSelectRow(0, 1); // a phone-looking custom field: nothing
    presenter->didSelectRow(1, 2); // the device's phone
    presenter->didSelectRow(2, 1); // Ann
    presenter->didSelectRow(2, 2); // Bob has no number
    presenter->didSelectRow(3, 0); // satellites
    ASSERT_EQ(view->phoneSheets.size(), 2u);
    EXPECT_EQ(view->phoneSheets[0], (std::pair<std::string, std::string>{"Phone number", "+15550100"}));
    EXPECT_EQ(view->phoneSheets[1], (std::pair<std::string, std::string>{"Ann", "+7 912 345-67-89"}));
    // The sheet carries the number as it is displayed; call reduces it to what can be dialled
    // before opening the link.
    presenter->call(view->phoneSheets[1].second);
    EXPECT_EQ(view->opened, std::vector<std::string>{"tel:+79123456789"});

    presenter->didLongPressRow(1, 0); // a header: nothing
    EXPECT_TRUE(view->copied.empty());
    presenter->didLongPressRow(1, 1);
    EXPECT_EQ(view->copied, std::vector<std::string>{"Unknown"}) << "the device type without a name";
    ASSERT_EQ(banners->texts.size(), 1u);
    presenter->didLongPressRow(0, 1);
    EXPECT_EQ(view->copied.back(), "+15550199");
    EXPECT_EQ(banners->texts.back(), "Copied to the clipboard");

    // Only the https address is opened. The two entries in opened are the earlier telephone link
    // and this one.
    presenter->didActivateLink("javascript:alert(1)");
    presenter->didActivateLink("https://fleet.example/");
    EXPECT_EQ(view->opened.back(), "https://fleet.example/");
    EXPECT_EQ(view->opened.size(), 2u);
}

} // namespace
} // namespace fleet::test
