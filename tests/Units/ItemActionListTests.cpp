#include "AppTexts.hpp"
#include "UnitsTestSupport.hpp"

#include "Platform/Localization.hpp"
#include "Units/ItemActionList/ItemActionListPresenter.hpp"

#include <fstream>

namespace fleet {
namespace {

using test::ScriptedReply;
using T = ItemActionListType;

// The sheet as a presenter sees it: records what it is asked; animations end at once.
class RecordingSheet final : public ItemActionListViewInput {
public:
    void setupInitialState() override { ++setUps; }
    void setRows(std::vector<ItemActionListViewModel> given) override { rows = std::move(given); }
    void close(std::function<void()> completion) override
    {
        calls.push_back("close");
        completion();
    }
    void showDeleteConfirmation(const std::string& messageKey, std::function<void()> onConfirm) override
    {
        calls.push_back("confirm " + messageKey);
        confirm = std::move(onConfirm);
    }
    void showLocationShareDurations() override { calls.push_back("durations"); }
    void showNavigators(std::vector<NavigationAppLink> given) override
    {
        calls.push_back("navigators");
        navigators = std::move(given);
    }
    void share(const std::string& link) override { calls.push_back("share " + link); }
    void copyToClipboard(const std::string& text) override { calls.push_back("copy " + text); }
    void showResultBanner(const std::string& text, bool isSuccess, std::function<void()> completion) override
    {
        calls.push_back(std::string(isSuccess ? "banner " : "error banner ") + text);
        completion();
    }

    int setUps = 0;
    std::vector<ItemActionListViewModel> rows;
    std::vector<std::string> calls;
    std::function<void()> confirm;
    std::vector<NavigationAppLink> navigators;
};

class RecordingRouter final : public ItemActionListRouterInput {
public:
    void openEditUnit(const Unit& unit) override { calls.push_back("edit " + std::to_string(unit.id)); }
    void openCommands(const std::vector<Unit>& units) override
    {
        calls.push_back("commands " + std::to_string(units.size()));
    }
    void openReport(const ReportObject& object) override
    {
        calls.push_back(std::holds_alternative<Group>(object) ? "report group" : "report unit");
    }
    void dismiss() override { calls.push_back("dismiss"); }
    bool canOpenEditUnit() const override { return screens.count(T::edit) > 0; }
    bool canOpenCommands() const override { return screens.count(T::sendCommand) > 0; }
    bool canOpenReport() const override { return screens.count(T::performReport) > 0; }
    std::vector<std::string> calls;
    // The rows whose screens the app has.
    std::set<T> screens{T::edit, T::sendCommand, T::performReport};
};

class RecordingGroupsList final : public GeofencesGroupsListModuleInput {
public:
    bool isGroupVisible(const GeofenceGroup&) const override { return groupVisible; }
    void deleteGeofence(const Geofence& geofence) override { calls.push_back("delete " + std::to_string(geofence.id)); }
    void deleteGroup(const GeofenceGroup& group) override
    {
        calls.push_back("delete group " + std::to_string(group.id));
    }
    bool groupVisible = true;
    std::vector<std::string> calls;
};
class RecordingGeofencesList final : public GeofencesListModuleInput {
public:
    void deleteGeofence(const Geofence& geofence) override { calls.push_back("delete " + std::to_string(geofence.id)); }
    std::vector<std::string> calls;
};

class RecordingModuleOutput final : public ItemActionsListModuleOutput {
public:
    void didSelectMapLayer(MapLayerType layer) override { layers.push_back(layer); }
    std::vector<MapLayerType> layers;
};

Unit unitAt(std::int64_t id, std::optional<std::pair<double, double>> position, std::vector<Command> commands = {},
            std::uint64_t uacl = 0)
{
    Unit unit(id);
    unit.name = "Unit " + std::to_string(id);
    if (position) {
        Position at;
        at.latitude = position->first;
        at.longitude = position->second;
        at.time = 100;
        unit.position = at;
    }
    if (!commands.empty())
        unit.commands = commands;
    unit.uacl = uacl;
    return unit;
}

Command command(std::string name, std::string type, std::uint64_t accessLevel = 0)
{
    Command made;
    made.name = std::move(name);
    made.commandType = std::move(type);
    made.accessLevel = accessLevel;
    return made;
}

class ItemActionListTest : public test::UnitsFixture {
protected:
    const Localization texts = test::appTexts();
    ItemActionListTest() { useConfig(R"({"login_url":"https://hosting.example","is_local":false})"); }

    void useConfig(const std::string& text)
    {
        const auto file = storeFolder.path() / ("config-" + std::to_string(++configs) + ".json");
        std::ofstream(file) << text;
        config = std::make_shared<ConfigManager>(file);
        config->setSdkUrl(server.baseUrl());
    }

    std::shared_ptr<ItemActionListPresenter> open(ItemActionListEntity item)
    {
        ItemActionListDependencies dependencies;
        dependencies.mainQueue = main;
        dependencies.actions = actions;
        dependencies.storage = storage;
        dependencies.config = config.get();
        dependencies.features = [this] { return features; };
        dependencies.tabBarItems = [this] { return tabs; };
        dependencies.sessionUser = [this] { return user; };
        dependencies.storedBaseUrl = [this] { return storedBaseUrl; };
        dependencies.isReportRunning = [this] { return reportRunning; };
        dependencies.isOpenStreetMapAvailable = [] { return true; };
        dependencies.isYandexAvailable = [this] { return yandex; };
        dependencies.analytics = analytics;
        dependencies.navigationApps = [this](double latitude, double longitude) {
            return NavigationApps({"maps.apple.com", "www.google.com"}, [this] { return handledSchemes; })
                .navigationURLs(latitude, longitude);
        };
        interactor = std::make_shared<ItemActionListInteractor>(dependencies);
        auto presenter = std::make_shared<ItemActionListPresenter>(std::move(item), interactor, router, texts);
        presenter->view = sheet;
        return presenter;
    }
    // Opens the sheet and lets the report check come back.
    std::shared_ptr<ItemActionListPresenter> shown(ItemActionListEntity item)
    {
        auto presenter = open(std::move(item));
        presenter->viewIsReady();
        // The check reads on the store's queue, then answers on main.
        test::Received<bool> read;
        storage->performOnIOQueue([&](auto) { read.add(true); });
        read.waitFor(1);
        main->pump();
        return presenter;
    }
    std::vector<T> types() const
    {
        std::vector<T> found;
        for (const auto& row : sheet->rows)
            found.push_back(row.type);
        return found;
    }
    const ItemActionListViewModel& rowOf(T type) const
    {
        for (const auto& row : sheet->rows)
            if (row.type == type)
                return row;
        throw std::runtime_error("no row of the type " + std::string(rawValue(type)));
    }
    std::vector<test::RecordedEvent> menuEvents() const
    {
        std::vector<test::RecordedEvent> found;
        for (const auto& event : client->recorded())
            if (event.name.find("menu") != std::string::npos || event.name == "map_layer")
                found.push_back(event);
        return found;
    }

    int configs = 0;
    std::shared_ptr<ConfigManager> config;
    std::optional<Features> features = Features{
        false, {{FeatureServiceRepresentation::locator, true}, {FeatureServiceRepresentation::reporttemplates, true}}};
    std::vector<TabContentType> tabs{TabContentType::monitoring, TabContentType::reports};
    std::optional<User> user = test::userWith(7, {});
    std::optional<std::string> storedBaseUrl;
    bool reportRunning = false;
    bool yandex = true;
    std::set<std::string> handledSchemes;
    std::shared_ptr<ItemActionListInteractor> interactor;
    std::shared_ptr<RecordingSheet> sheet = std::make_shared<RecordingSheet>();
    std::shared_ptr<RecordingRouter> router = std::make_shared<RecordingRouter>();
};

TEST(ItemActionListType, HasTwentyNineCasesWhoseRawValuesAreExactTitleKeys)
{
    const auto cases = allCases<T>();
    ASSERT_EQ(cases.size(), 29u);
    EXPECT_EQ(cases.front(), T::edit);
    EXPECT_EQ(cases.back(), T::tags);
    EXPECT_EQ(fromRawValue<T>("DELETE"), T::deleteGeofencesGroup);
    EXPECT_EQ(fromRawValue<T>("DELETE_GEOFENCE"), T::deleteGeofence);
    EXPECT_EQ(fromRawValue<T>("Tags"), T::tags);
    EXPECT_EQ(fromRawValue<T>("TAGS"), std::nullopt);
    EXPECT_EQ(fromRawValue<T>("tags"), std::nullopt);
    for (T type : cases) {
        const bool hasIcon = static_cast<int>(type) <= static_cast<int>(T::deleteGeofencesGroup);
        EXPECT_EQ(itemActionListType::icon(type).has_value(), hasIcon) << rawValue(type);
        EXPECT_EQ(itemActionListType::titleColorName(type),
                  itemActionListType::isDestructive(type) ? "red_1" : "dark_gray_5");
    }
    EXPECT_EQ(itemActionListType::icon(T::deleteGeofence), IconFontCode::trash);
    EXPECT_EQ(itemActionListType::icon(T::makeGeofenceVisible), IconFontCode::edit);
    EXPECT_EQ(itemActionListType::icon(T::makeGeofencesGroupInvisible), IconFontCode::unvisible);
    EXPECT_EQ(itemActionListType::icon(T::edit), IconFontCode::editIcon);
}

TEST_F(ItemActionListTest, TheMainLayerIsTitledByTheBuildKind)
{
    EXPECT_EQ(itemActionListType::description(T::nexoltMapsLayer, *config), "Nexolt Maps");
    EXPECT_EQ(itemActionListType::description(T::googleSatellite, *config), "Google Satellite");
    EXPECT_EQ(rawValue(T::googleSatellite), "GOOGLE_SATELLITE");
    for (const char* text : {R"({"is_local":true})", R"({"is_whitelabel":true})"}) {
        useConfig(text);
        EXPECT_EQ(itemActionListType::description(T::nexoltMapsLayer, *config), "RidAZO") << text;
        EXPECT_EQ(rawValue(T::nexoltMapsLayer), "NEXOLT_MAPS");
    }
}

TEST_F(ItemActionListTest, UnitRowsStandInCaseOrderWithTheirEnabledRules)
{
    struct Case {
        const char* what;
        Unit unit;
        std::vector<bool> enabled; // edit, send, share, open, copy, report
    };
    const std::vector<Case> cases{
        {"usable command, a position",
         unitAt(1, std::pair{53.9, 27.0}, {command("Block", "block_engine")}),
         {true, true, true, true, true, false}},
        {"no position",
         unitAt(2, std::nullopt, {command("Block", "block_engine")}),
         {true, true, true, false, false, false}},
        {"only unusable commands",
         unitAt(3, std::pair{1.0, 2.0},
                {command("__app__ping", "custom_msg"), command("Route", "send_route"),
                 command("Locked", "output_on", 0x4)},
                0x2),
         {true, false, true, true, true, false}},
        {"a command type the app does not know",
         unitAt(4, std::pair{1.0, 2.0}, {command("Own", "vendor_special", 0x2)}, 0x3),
         {true, true, true, true, true, false}},
    };
    for (const auto& c : cases) {
        sheet = std::make_shared<RecordingSheet>();
        auto presenter = shown(c.unit);
        ASSERT_EQ(types(), (std::vector<T>{T::edit, T::sendCommand, T::shareLocation, T::openLocation,
                                           T::copyCoordinates, T::performReport}))
            << c.what;
        std::vector<bool> enabled;
        for (const auto& row : sheet->rows)
            enabled.push_back(row.isEnabled);
        EXPECT_EQ(enabled, c.enabled) << c.what;
    }
}

TEST_F(ItemActionListTest, ARowWhoseScreenTheAppLacksIsNotOffered)
{
    const Unit unit = unitAt(1, std::pair{53.9, 27.0}, {command("Block", "block_engine")});
    struct Case {
        std::set<T> screens;
        std::vector<T> rows;
    };
    for (const Case& c :
         {Case{{T::edit, T::sendCommand, T::performReport},
               {T::edit, T::sendCommand, T::shareLocation, T::openLocation, T::copyCoordinates, T::performReport}},
          Case{{T::edit}, {T::edit, T::shareLocation, T::openLocation, T::copyCoordinates}},
          Case{{}, {T::shareLocation, T::openLocation, T::copyCoordinates}}}) {
        sheet = std::make_shared<RecordingSheet>();
        router->screens = c.screens;
        auto presenter = shown(unit);
        EXPECT_EQ(types(), c.rows) << c.screens.size() << " screens";
    }
}

TEST_F(ItemActionListTest, AGroupOffersNoEditCopyOrOpenAndNeedsMembersToShareOrReport)
{
    storeItems({group(10, "North", {1})});
    server.script("core/batch", {ScriptedReply::json(Json::array())});
    Group north(10);
    north.name = "North";
    auto presenter = shown(GroupActionItem{north, {}});
    EXPECT_EQ(types(), (std::vector<T>{T::sendCommand, T::shareLocation, T::performReport}));
    EXPECT_FALSE(rowOf(T::sendCommand).isEnabled);
    EXPECT_FALSE(rowOf(T::shareLocation).isEnabled);
    EXPECT_FALSE(rowOf(T::performReport).isEnabled);

    // Without features or the reports tab: sharing is off and the report row is gone.
    features.reset();
    sheet = std::make_shared<RecordingSheet>();
    shown(GroupActionItem{north, {unitAt(1, std::nullopt)}});
    EXPECT_EQ(types(), (std::vector<T>{T::sendCommand, T::shareLocation}));
    EXPECT_FALSE(rowOf(T::shareLocation).isEnabled);
}

TEST_F(ItemActionListTest, ReportsAreAvailableThroughABindingOfTheItemOfItsClassOrOfAGroupThatHoldsIt)
{
    storeItems({group(10, "North", {1, 2}), group(20, "South", {3})});
    struct Case {
        const char* what;
        ReportTemplateBinding binding;
        bool unit1, unit3, group20;
    };
    auto binding = [](std::vector<std::int64_t> ids, std::vector<std::int64_t> groups, ItemTypes type) {
        ReportTemplateBinding made;
        made.id = 1;
        made.resourceId = 100;
        made.bindedIds = std::move(ids);
        made.bindGr = std::move(groups);
        made.type = type;
        made.name = "Trips";
        return made;
    };
    const std::vector<Case> cases{
        {"listed", binding({3}, {}, ItemTypes::unit), false, true, false},
        {"through group 10", binding({99}, {10}, ItemTypes::unit), true, false, false},
        {"every group", binding({}, {}, ItemTypes::unitGroup), false, false, true},
        {"every unit", binding({}, {}, ItemTypes::unit), true, true, false},
        // A unit template's list names units: a group of the same id is not covered.
        {"listed as a unit", binding({20}, {}, ItemTypes::unit), false, false, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(
            test::committed([&](WriteCompletion done) { storage->replaceReportTemplateBindings({c.binding}, done); }));
        auto available = [&](ItemActionListEntity item) {
            sheet = std::make_shared<RecordingSheet>();
            shown(std::move(item));
            return rowOf(T::performReport).isEnabled;
        };
        Group south(20);
        EXPECT_EQ(available(unitAt(1, std::nullopt)), c.unit1) << c.what;
        EXPECT_EQ(available(unitAt(3, std::nullopt)), c.unit3) << c.what;
        EXPECT_EQ(available(GroupActionItem{south, {unitAt(3, std::nullopt)}}), c.group20) << c.what;
    }
    // A running report disables the row.
    reportRunning = true;
    sheet = std::make_shared<RecordingSheet>();
    shown(unitAt(1, std::nullopt));
    EXPECT_FALSE(rowOf(T::performReport).isEnabled);
}

TEST_F(ItemActionListTest, GeofenceRowsFollowTheRightsOfTheAccountAndTheListThatOpenedIt)
{
    user = test::userWith(7, {{"znsvlist", R"({"e":{"100_5":1}})"}});
    user->bact = 100;
    storeItems({{100, Json{{"nm", "Account"}, {"cls", 3}, {"uacl", editGeofencesRight | createNotificationsRight}}}});
    Geofence polygon("Depot", 5, 100);
    polygon.type = GeofenceType::polygon;

    auto groupsList = std::make_shared<RecordingGroupsList>();
    auto presenter = open(polygon);
    presenter->geofencesGroupsListModuleInput = groupsList;
    presenter->viewIsReady();
    EXPECT_EQ(types(), (std::vector<T>{T::description, T::editGeofence, T::copyGeofence, T::makeGeofenceVisible,
                                       T::createGeofenceNotification, T::deleteGeofence}));
    EXPECT_EQ(rowOf(T::description).title, texts.text("SET_DESCRIPTION"));
    EXPECT_FALSE(rowOf(T::copyGeofence).isEnabled) << "only circles can be copied";

    auto list = std::make_shared<RecordingGeofencesList>();
    sheet = std::make_shared<RecordingSheet>();
    presenter = open(polygon);
    presenter->geofenceListModuleInput = list;
    presenter->viewIsReady();
    // The same flags 1 read in the geofences list: visible.
    EXPECT_EQ(types(), (std::vector<T>{T::description, T::editGeofence, T::copyGeofence, T::makeGeofenceInvisible,
                                       T::createGeofenceNotification, T::deleteGeofence}));

    // Without a stored account resource nothing that needs rights is offered.
    user->bact = 555;
    sheet = std::make_shared<RecordingSheet>();
    presenter = open(polygon);
    presenter->geofenceListModuleInput = list;
    presenter->viewIsReady();
    EXPECT_EQ(types(), (std::vector<T>{T::description, T::makeGeofenceInvisible}));
}

TEST_F(ItemActionListTest, TheLayerSheetSelectsTheCurrentLayerAndOffersYandexOnlyWhenAvailable)
{
    shown(MapLayerType::googleTerrain);
    ASSERT_EQ(sheet->rows.size(), 7u);
    EXPECT_TRUE(rowOf(T::googleTerrain).isSelected);
    EXPECT_EQ(rowOf(T::nexoltMapsLayer).title, "Nexolt Maps");
    yandex = false;
    sheet = std::make_shared<RecordingSheet>();
    shown(MapLayerType::apple);
    ASSERT_EQ(sheet->rows.size(), 6u);
    for (const auto& row : sheet->rows)
        EXPECT_FALSE(row.isSelected);
}

TEST_F(ItemActionListTest, OpeningTheLocationOffersTheAppsTheDesktopCanOpenForTheUnitsPlace)
{
    handledSchemes = {"waze"};
    auto presenter = shown(unitAt(1, std::pair{53.9, 27.0}));
    ASSERT_TRUE(rowOf(T::openLocation).isEnabled);
    presenter->didSelect(rowOf(T::openLocation));
    std::vector<std::string> titles;
    for (const auto& link : sheet->navigators)
        titles.push_back(link.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Apple Maps", "Waze", "Street View"}));
    ASSERT_EQ(sheet->navigators.size(), 3u);
    EXPECT_EQ(sheet->navigators[1].url, "waze://?ll=53.900000,27.000000&navigate=yes");
}

TEST_F(ItemActionListTest, ChoicesLogTheirEventsAndCarryOutTheirActions)
{
    auto output = std::make_shared<RecordingModuleOutput>();
    auto presenter = shown(unitAt(1, std::pair{53.9, 27.0}, {command("Block", "block_engine")}));
    presenter->didSelect(rowOf(T::sendCommand));
    presenter->didSelect(rowOf(T::copyCoordinates));
    EXPECT_EQ(router->calls, (std::vector<std::string>{"commands 1", "dismiss"}));
    EXPECT_EQ(sheet->calls, (std::vector<std::string>{"copy 53.9,27.0", "banner " + texts.text("COORDINATES_COPIED")}));
    auto events = menuEvents();
    ASSERT_EQ(events.size(), 1u) << "sending a command logs nothing";
    EXPECT_EQ(events[0].name, "unit_menu");
    EXPECT_EQ(events[0].parameters.at("type"), AnalyticsParameters::mapped_type(std::string("COPY_COORDINATES")));

    sheet = std::make_shared<RecordingSheet>();
    router->calls.clear();
    presenter = shown(MapLayerType::osm);
    presenter->moduleOutput = output;
    presenter->didSelect(rowOf(T::googleHybrid));
    EXPECT_EQ(sheet->calls, (std::vector<std::string>{"close"}));
    EXPECT_EQ(router->calls, (std::vector<std::string>{"dismiss"}));
    EXPECT_EQ(output->layers, (std::vector<MapLayerType>{MapLayerType::googleHybrid}));
    EXPECT_EQ(menuEvents().back().name, "map_layer");
    EXPECT_EQ(menuEvents().back().parameters.at("type"),
              AnalyticsParameters::mapped_type(std::string("GOOGLE_HYBRID")));

    EXPECT_EQ(coordinatesText(0, 0), "0.0,0.0");
    EXPECT_EQ(coordinatesText(-12.5, 100), "-12.5,100.0");
}

TEST_F(ItemActionListTest, ConfirmingADeleteAsksBothListsTheGeofencesListFirst)
{
    Geofence circle("Yard", 8, 100);
    circle.type = GeofenceType::circle;
    auto list = std::make_shared<RecordingGeofencesList>();
    auto groupsList = std::make_shared<RecordingGroupsList>();
    auto presenter = open(circle);
    presenter->geofenceListModuleInput = list;
    presenter->geofencesGroupsListModuleInput = groupsList;
    presenter->didSelect({T::deleteGeofence, "", std::nullopt, true, false});
    EXPECT_EQ(sheet->calls, (std::vector<std::string>{"confirm DELETE_GEOFENCE_ATTENTION"}));
    EXPECT_TRUE(list->calls.empty());
    sheet->confirm();
    EXPECT_EQ(router->calls, (std::vector<std::string>{"dismiss"}));
    EXPECT_EQ(list->calls, (std::vector<std::string>{"delete 8"}));
    EXPECT_EQ(groupsList->calls, (std::vector<std::string>{"delete 8"}));
}

TEST_F(ItemActionListTest, SharingSendsTheTokenRequestAndSharesTheEncodedLink)
{
    server.script("token/update", {ScriptedReply::json({{"h", "a b&c"}})});
    Group north(10);
    auto presenter = shown(GroupActionItem{north, {unitAt(3, std::nullopt), unitAt(1, std::nullopt)}});
    presenter->didSelect(rowOf(T::shareLocation));
    EXPECT_EQ(sheet->calls, (std::vector<std::string>{"close", "durations"}));
    presenter->shareLocation(locatorDuration(1, 30));
    ASSERT_TRUE(main->pumpUntil([&] { return sheet->calls.size() == 3; }, std::chrono::seconds(5)));
    EXPECT_EQ(sheet->calls[2], "share https://hosting.example/locator/index.html?t=a%20b%26c");
    const auto requests = server.requests("token/update");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params, Json::parse(R"({"callMode":"create","app":"locator","at":0,"dur":5400.0,"fl":256,
        "p":"{\"note\":\"\",\"zones\":0,\"tracks\":0}","items":[3,1]})"));

    // A refused token shows the error and closes the sheet.
    server.script("token/update", {ScriptedReply::json({{"error", 1}, {"h", "x"}})});
    sheet->calls.clear();
    router->calls.clear();
    presenter->shareLocation(3600);
    ASSERT_TRUE(main->pumpUntil([&] { return !router->calls.empty(); }, std::chrono::seconds(5)));
    ASSERT_EQ(sheet->calls.size(), 1u);
    EXPECT_EQ(sheet->calls[0].rfind("error banner ", 0), 0u);
    EXPECT_EQ(router->calls, (std::vector<std::string>{"dismiss"}));
    // No duration: nothing is requested.
    presenter->shareLocation(locatorDuration(0, 0));
    EXPECT_EQ(server.requests("token/update").size(), 2u);
}

TEST_F(ItemActionListTest, TheLinkBaseFollowsTheBuildAndOnlyAWebBaseMakesALink)
{
    EXPECT_EQ(locatorLinkBase(*config, std::string("https://stored.example")), "https://hosting.example");
    useConfig(R"({"login_url":"https://hosting.example","is_local":true,"show_server_field":true})");
    EXPECT_EQ(locatorLinkBase(*config, std::string("https://stored.example")), "https://stored.example");
    EXPECT_EQ(locatorLinkBase(*config, std::nullopt), server.baseUrl());
    EXPECT_EQ(locatorLink("http://10.0.0.5:8022", "T0K"), "http://10.0.0.5:8022/locator/index.html?t=T0K");
    EXPECT_EQ(locatorLink("javascript:alert(1)//", "T0K"), std::nullopt);
    EXPECT_EQ(locatorLink("file:///etc", "T0K"), std::nullopt);
}

TEST(LocatorTokenReply, ReadsTheTokenOrTheFailure)
{
    using K = NetworkServiceError::Kind;
    struct Case {
        const char* reply;
        std::optional<std::string> token;
        K kind;
        std::optional<std::int64_t> code;
    };
    const std::vector<Case> cases{
        {R"({"h":"abc"})", "abc", K::errorInResponse, std::nullopt},
        {R"({"error":0,"h":"abc"})", "abc", K::errorInResponse, std::nullopt},
        {R"([1,2])", std::nullopt, K::unexpectedNetworkResponse, std::nullopt},
        {R"({})", std::nullopt, K::noDataInResponse, std::nullopt},
        {R"({"h":5})", std::nullopt, K::noDataInResponse, std::nullopt},
        {R"({"error":1,"h":"abc"})", std::nullopt, K::errorInResponse, 1},
        {R"({"error":"7","h":"abc"})", std::nullopt, K::errorInResponse, 7},
        {R"({"error":"0","h":"abc"})", std::nullopt, K::errorInResponse, 0},
        {R"({"error":0.0,"h":"abc"})", std::nullopt, K::errorInResponse, std::nullopt},
        {R"({"error":null,"h":"abc"})", std::nullopt, K::errorInResponse, std::nullopt},
        {R"({"error":12345,"h":"abc"})", std::nullopt, K::errorInResponse, 12345},
        {R"({"error":-1})", std::nullopt, K::errorInResponse, -1},
        {R"({"error":"busy","h":"abc"})", std::nullopt, K::errorInResponse, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = readLocatorTokenReply(NetworkResult::success(Json::parse(c.reply)));
        if (c.token) {
            ASSERT_TRUE(result.isSuccess()) << c.reply;
            EXPECT_EQ(result.value(), *c.token);
            continue;
        }
        ASSERT_FALSE(result.isSuccess()) << c.reply;
        EXPECT_EQ(result.errorIf()->error.kind, c.kind) << c.reply;
        EXPECT_EQ(result.errorIf()->serverCode, c.code) << c.reply;
    }
    const auto dropped = readLocatorTokenReply(
        NetworkResult::failure(NetworkRequestError::of(NetworkRequestError::Kind::notFoundInBatch)));
    ASSERT_FALSE(dropped.isSuccess());
    EXPECT_EQ(dropped.errorIf()->error.kind, K::networkError);
    EXPECT_EQ(locatorDuration(6, 0), 21600);
    EXPECT_EQ(locatorDuration(23, 59), 86340);
    EXPECT_FALSE(isShareableDuration(locatorDuration(0, 0)));
}

} // namespace
} // namespace fleet
