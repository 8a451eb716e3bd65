// The geofence editor's logic with fake views: its settings panel (rows, name prompt, groups of
// the geofence's own resource, the notification row), the choice list, the visible range, and
// what a save sends for each mode.
#include "AppTexts.hpp"
#include "Geofences/AddGeofencePresenter.hpp"
#include "Geofences/AddGeofencesGroupPresenter.hpp"
#include "Geofences/GeofenceSettingsPresenter.hpp"
#include "Maps/MapCamera.hpp"
#include "Maps/WebMercator.hpp"
#include "Units/ItemActionList/ItemActionListInteractor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace fleet;

namespace {

// Resource id shared by the fakes: `zone()` puts geofences in it by default, and the fake
// dependencies name it as the account's own resource. A test that needs a foreign zone or group
// passes another id, such as 2000 or 3000.
constexpr std::int64_t account = 1000;

// Builds a circle in the account's resource unless told otherwise. Colour, zoom range, description
// and boundary keep the defaults of `Geofence`, so a test that depends on one of them sets it
// afterwards.
Geofence zone(std::string name, std::int64_t id, GeofenceType type = GeofenceType::circle,
              std::int64_t resourceId = account)
{
    Geofence geofence(std::move(name), id, resourceId);
    geofence.type = type;
    return geofence;
}

// The panel's screen: the rows it was last given and the name prompt it was asked to show.
struct FakeSettingsView final : GeofenceSettingsViewInput {
    std::vector<GeofenceSettingsRow> rows;
    // Counts redraws, so a test can show that an action changed the presenter's rows without
    // sending them to the view again.
    int updates = 0;
    // What one `askName` call handed over. The two callbacks let a test play the user:
    // `acceptable` tells whether a typed text may be confirmed, `done` confirms a text or, with
    // nullopt, cancels.
    struct Prompt {
        std::string title, text;
        std::function<bool(const std::string&)> acceptable;
        std::function<void(std::optional<std::string>)> done;
    };
    // Holds the latest prompt and stays set after `done` has run. A test that must prove no
    // further prompt opened has to reset it first.
    std::optional<Prompt> prompt;

    void update(const std::vector<GeofenceSettingsRow>& shown) override
    {
        rows = shown;
        ++updates;
    }
    // Keeps the callbacks instead of answering, so the prompt counts as open until the test calls
    // `done`. Nothing here runs `acceptable` before `done`, which lets a test push a text through
    // that a prompt would refuse.
    void askName(const std::string& title, const std::string& text, std::function<bool(const std::string&)> acceptable,
                 std::function<void(std::optional<std::string>)> done) override
    {
        prompt = Prompt{title, text, std::move(acceptable), std::move(done)};
    }
};

// Records what the panel reports to its owner. It stands in for the editor in the panel tests; the
// editor fixtures below connect the real editor instead.
struct FakeSettingsOutput final : GeofenceSettingsModuleOutput {
    std::vector<std::uint32_t> colors;
    // One entry per report, not the current count. Rows rebuilt with the same number add no entry,
    // which the first test relies on when it expects a single 5 after a delivery of foreign
    // groups.
    std::vector<std::size_t> counts;
    int closes = 0;
    std::vector<std::int64_t> notifications;
    std::vector<std::string> errors;
    // Empty until the visibility row is tapped, then the model meant for the range screen. Tests
    // change a copy of it and give it back through `setVisibility`.
    std::optional<VisibilityViewModel> visibility;
    // Optional so that "the choice was not opened" differs from "opened with an empty list".
    std::optional<std::vector<SelectableItem>> items;

    void didChangeColor(std::uint32_t color) override { colors.push_back(color); }
    void didUpdateRowsCount(std::size_t count) override { counts.push_back(count); }
    void didRequestClose() override { ++closes; }
    void createNotification(std::int64_t resourceId) override { notifications.push_back(resourceId); }
    // Ignored: no test here goes through this request. The description test calls `setDescription`
    // on the presenter directly.
    void editDescription(const NameValueViewModel&) override {}
    void editVisibility(const VisibilityViewModel& model) override { visibility = model; }
    void showError(const std::string& message) override { errors.push_back(message); }
    void selectItems(const std::vector<SelectableItem>& chosen) override { items = chosen; }
};

// A panel over a fake store: the groups given here arrive when the test lets them.
struct PanelFixture {
    // The presenter gets a pointer to this object and lambdas that capture the fixture, so the
    // fixture must outlive the presenter and stay at its address: do not copy or move it once
    // `make` has run.
    Localization texts = test::appTexts();
    std::vector<GeofenceGroup> storedGroups;
    std::optional<std::int64_t> askedResource;
    // Set when the presenter asks for groups, empty before that. It can be called more than once,
    // and each call passes `storedGroups` as they are at that moment, which is how a test imitates
    // a later, changed answer.
    std::function<void()> deliverGroups;
    // A bit mask that is tested against the right asked for. Zero means nothing is granted.
    std::uint64_t grantedRights = createNotificationsRight;
    // False makes the grant check answer no whatever the mask holds, as when the rights have not
    // been loaded.
    bool rightsKnown = true;
    std::shared_ptr<FakeSettingsView> view = std::make_shared<FakeSettingsView>();
    std::shared_ptr<FakeSettingsOutput> output = std::make_shared<FakeSettingsOutput>();

    // Builds a panel and loads it. View and output are attached before `viewDidLoad`, because
    // loading already sends rows, a row count and a colour to them. On return the group request is
    // pending, so the rows are those without groups until `deliverGroups` runs.
    std::shared_ptr<GeofenceSettingsPresenter> make(std::optional<Geofence> geofence, bool offersNotifications = true,
                                                    GeofencesListContent mode = GeofencesListContent::geofences,
                                                    std::optional<GeofenceGroup> group = std::nullopt)
    {
        GeofenceSettingsDependencies dependencies;
        dependencies.texts = &texts;
        dependencies.accountResource = [] { return std::optional<std::int64_t>(account); };
        // True only with known rights and at least one common bit between the mask and the right
        // asked for.
        dependencies.accountGrants = [this](std::uint64_t right) { return rightsKnown && (grantedRights & right); };
        // Notes the resource and parks the answer rather than giving it, so a test can look at the
        // panel both before and after the groups arrive.
        dependencies.loadGroups = [this](std::int64_t resource, std::function<void(std::vector<GeofenceGroup>)> done) {
            askedResource = resource;
            deliverGroups = [this, done] { done(storedGroups); };
        };
        // Answers at once with no geofences; the tests using this fixture do not look at a member
        // list.
        dependencies.loadGeofences = [](std::int64_t, std::function<void(std::vector<Geofence>)> done) { done({}); };
        // The added prefix makes the conversion visible: a row that showed the stored description
        // unconverted would lack "text of ".
        dependencies.htmlToText = [](const std::string& html) { return "text of " + html; };
        dependencies.offersNotifications = offersNotifications;
        auto presenter =
            std::make_shared<GeofenceSettingsPresenter>(std::move(dependencies), mode, std::move(geofence), group);
        presenter->view = view;
        presenter->moduleOutput = output;
        presenter->viewDidLoad();
        return presenter;
    }
};

// Reduces rows to their types, so a test can compare the order and presence of rows in one
// expectation without spelling out their contents.
std::vector<GeofenceRowType> types(const std::vector<GeofenceSettingsRow>& rows)
{
    std::vector<GeofenceRowType> found;
    for (const auto& row : rows)
        found.push_back(row.type);
    return found;
}

// Covers a panel without a geofence: first the default values, then two group deliveries, one with
// nothing to offer and one with a group of the account. The group row exists only when at least
// one group matches the resource.
TEST(GeofenceSettingsPanel, ANewGeofenceShowsTheDefaultsAndOnlyGroupsOfTheAccountGetARow)
{
    PanelFixture panel;
    auto presenter = panel.make(std::nullopt);
    using T = GeofenceRowType;
    EXPECT_EQ(types(panel.view->rows),
              (std::vector<T>{T::name, T::color, T::description, T::visibility, T::createNotification}));
    // Loading reports the count once, although the groups are still on their way.
    EXPECT_EQ(panel.output->counts, (std::vector<std::size_t>{5}));
    // The default colour is reported on load too, not just after a tap; the editor takes the
    // ring's first colour from this.
    EXPECT_EQ(panel.output->colors, (std::vector<std::uint32_t>{0xFF6AB8F6}));
    const auto& rows = panel.view->rows;
    EXPECT_EQ(std::get<NameValueViewModel>(rows[0].item).value, "");
    EXPECT_EQ(std::get<ColorsViewModel>(rows[1].item).selectedColor, 0xFF6AB8F6);
    EXPECT_EQ(std::get<NameValueViewModel>(rows[2].item).placeholder, panel.texts.text("GEOFENCE_DESCRIPTION_NOT_SET"));
    // The fields count levels from 1 to 19 while the saved range runs from 0 to 18, so a field
    // shows the stored level plus one.
    EXPECT_EQ(std::get<VisibilityViewModel>(rows[3].item).fromValue, "1");
    EXPECT_EQ(std::get<VisibilityViewModel>(rows[3].item).toValue, "19");
    EXPECT_EQ(std::get<VisibilityViewModel>(rows[3].item).fromValueTitle, "From");

    // The groups of another resource are no choice for a zone of the account.
    EXPECT_EQ(panel.askedResource, account);
    panel.storedGroups = {GeofenceGroup::make("Elsewhere", 5, 2000, std::nullopt, {})};
    panel.deliverGroups();
    EXPECT_EQ(panel.view->rows.size(), 5u);
    // The row count is still 5, so no second report went out and the owner has no reason to lay
    // the panel out again.
    EXPECT_EQ(panel.output->counts.size(), 1u);
    // The foreign group stays in the store next to the new one, so the second delivery checks the
    // filter itself: two groups arrive and one is offered.
    panel.storedGroups.push_back(GeofenceGroup::make("Yard", 6, account, std::nullopt, {}));
    panel.deliverGroups();
    EXPECT_EQ(types(panel.view->rows),
              (std::vector<T>{T::name, T::color, T::description, T::visibility, T::group, T::createNotification}));
    EXPECT_EQ(panel.output->counts.back(), 6u);
    // Index 4 is the group row now; the notification row has moved from 4 to 5. Indexes are valid
    // only for the rows as they were last built.
    presenter->didSelectRow(4);
    ASSERT_TRUE(panel.output->items);
    ASSERT_EQ(panel.output->items->size(), 1u);
    EXPECT_EQ(panel.output->items->front().name(), "Yard");
}

// Covers a panel that opens on a stored zone of a resource other than the account's, with values
// outside what the panel offers itself: a colour that is no swatch, a description in HTML and a
// zoom level above the last field value.
TEST(GeofenceSettingsPanel, AnEditedGeofenceShowsItsValuesAndMatchesGroupsOfItsOwnResource)
{
    PanelFixture panel;
    Geofence edited = zone("Depot", 17, GeofenceType::polygon, 3000);
    edited.color = 0x80F05A57; // as stored: no swatch is this
    edited.description = "<b>gate</b>";
    edited.minZoom = 0;
    edited.maxZoom = 24; // beyond the server's levels: shown as the last one the field takes
    auto presenter = panel.make(edited);
    // The request follows the geofence's own resource, 3000, and not the account's 1000.
    EXPECT_EQ(panel.askedResource, 3000);
    // The same zone id in another resource's group is another zone.
    panel.storedGroups = {GeofenceGroup::make("b group", 1, 3000, std::nullopt, {17}),
                          GeofenceGroup::make("Other's", 2, account, std::nullopt, {17}),
                          GeofenceGroup::make("A group", 3, 3000, std::nullopt, {17, 4}),
                          GeofenceGroup::make("Empty", 4, 3000, std::nullopt, {})};
    // Of four groups "Other's" is dropped for its resource although it lists id 17. The remaining
    // three can be offered, and two of them hold the zone.
    panel.deliverGroups();
    const auto& rows = panel.view->rows;
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(std::get<NameValueViewModel>(rows[0].item).value, "Depot");
    // The stored value is passed through untouched; it is not replaced by a nearby swatch or given
    // another top byte.
    EXPECT_EQ(std::get<ColorsViewModel>(rows[1].item).selectedColor, 0x80F05A57);
    EXPECT_EQ(std::get<NameValueViewModel>(rows[2].item).value, "text of <b>gate</b>");
    // Stored 0 becomes "1" by adding one. Stored 24 would become 25 and is held at "19".
    EXPECT_EQ(std::get<VisibilityViewModel>(rows[3].item).fromValue, "1");
    EXPECT_EQ(std::get<VisibilityViewModel>(rows[3].item).toValue, "19");
    // The row lists just the groups the zone is in, sorted by name, though "b group" was delivered
    // first. "Empty" is missing here but is offered in the choice below.
    EXPECT_EQ(std::get<ItemsListViewModel>(rows[4].item).items, (std::vector<std::string>{"A group", "b group"}));
    presenter->didSelectRow(4);
    ASSERT_TRUE(panel.output->items);
    std::vector<std::pair<std::string, bool>> offered;
    for (const auto& item : *panel.output->items)
        offered.emplace_back(item.name(), item.isSelected);
    // The choice lists members and non-members together, with the members marked. Capitals sort
    // before small letters, so "Empty" comes before "b group"; an order that ignored case would
    // put it last.
    EXPECT_EQ(offered,
              (std::vector<std::pair<std::string, bool>>{{"A group", true}, {"Empty", false}, {"b group", true}}));
}

// Covers the prompt's two callbacks. The rule for an acceptable name depends on the mode: after
// trimming, a geofence needs one character and a group needs four.
TEST(GeofenceSettingsPanel, TheNamePromptTrimsAndRefusesBlankNamesAndItsCancelClosesOnlyANewGeofence)
{
    struct Case {
        GeofencesListContent mode;
        std::string typed;
        bool acceptable;
    };
    // The trimmed text is what counts: "abc " has four characters as typed but three after
    // trimming and is refused, while "abcd " keeps four and passes.
    const Case cases[] = {
        {GeofencesListContent::geofences, "   ", false},        {GeofencesListContent::geofences, "\t \t", false},
        {GeofencesListContent::geofences, "a", true},           {GeofencesListContent::geofences, "", false},
        {GeofencesListContent::geofencesGroups, "abc", false},  {GeofencesListContent::geofencesGroups, "abcd", true},
        {GeofencesListContent::geofencesGroups, "abc ", false}, {GeofencesListContent::geofencesGroups, "abcd ", true},
        {GeofencesListContent::geofencesGroups, "Дом1", true},
    };
    for (const auto& c : cases) {
        // A new panel per case, so no name or prompt of an earlier case is left over.
        PanelFixture panel;
        auto presenter = panel.make(std::nullopt, true, c.mode);
        presenter->didSelectRow(0);
        ASSERT_TRUE(panel.view->prompt);
        EXPECT_EQ(panel.view->prompt->acceptable(c.typed), c.acceptable) << "\"" << c.typed << "\"";
    }

    PanelFixture panel;
    auto presenter = panel.make(std::nullopt);
    presenter->didSelectRow(0);
    EXPECT_EQ(panel.view->prompt->title, panel.texts.text("GEOFENCE_NAME"));
    // The presenter trims by itself when the prompt is confirmed, so the stored name has no outer
    // blanks even if the prompt hands the text over as typed.
    panel.view->prompt->done(std::string("  North gate\t"));
    EXPECT_EQ(presenter->currentName(), "North gate");
    EXPECT_EQ(std::get<NameValueViewModel>(panel.view->rows[0].item).value, "North gate");
    // A second prompt starts from the current name, already trimmed. Cancelling it changes
    // nothing, as the geofence has a name to fall back on.
    presenter->didSelectRow(0);
    EXPECT_EQ(panel.view->prompt->text, "North gate");
    panel.view->prompt->done(std::nullopt);
    EXPECT_EQ(panel.output->closes, 0) << "a named geofence stays";

    PanelFixture fresh;
    auto unnamed = fresh.make(std::nullopt);
    unnamed->didSelectRow(0);
    // Cancelling without any name asks the owner to close, since a new geofence cannot go on
    // unnamed.
    fresh.view->prompt->done(std::nullopt);
    EXPECT_EQ(fresh.output->closes, 1);
}

// Two separate checks guard this row: the right decides whether it is enabled, and the name is
// checked only when it is tapped. The last part leaves the row out altogether.
TEST(GeofenceSettingsPanel, TheNotificationRowNeedsANameAndAKnownRight)
{
    PanelFixture panel;
    auto presenter = panel.make(std::nullopt);
    // Holds as long as no groups are delivered: name, colour, description and visibility take 0 to
    // 3. With a group row the notification row would be at 5.
    const std::size_t row = 4;
    ASSERT_EQ(panel.view->rows[row].type, GeofenceRowType::createNotification);
    EXPECT_TRUE(panel.view->rows[row].isEnabled);
    presenter->didSelectRow(row);
    // The tap is answered with an explanation rather than by a disabled row, so the user learns
    // that a name is what is needed.
    EXPECT_EQ(panel.output->errors,
              (std::vector<std::string>{panel.texts.text("CREATE_GEOFENCE_NOTIFICATION_WITHOUT_GEOFENCE_NAME_ERROR")}));
    EXPECT_TRUE(panel.output->notifications.empty());
    presenter->didSelectRow(0);
    panel.view->prompt->done(std::string("Gate"));
    presenter->didSelectRow(row);
    // Once named, the same tap passes on the resource id the rule will belong to, and adds no
    // further error.
    EXPECT_EQ(panel.output->notifications, (std::vector<std::int64_t>{account}));

    // Rights not known yet (no stored account resource) or not granted: off, and a tap does nothing.
    for (bool known : {false, true}) {
        PanelFixture denied;
        denied.rightsKnown = known;
        denied.grantedRights = 0;
        // The zone has a name, so a missing name cannot be what stops the tap; the silence checked
        // below comes from the rights alone.
        auto off = denied.make(zone("Gate", 3));
        EXPECT_FALSE(denied.view->rows[row].isEnabled);
        off->didSelectRow(row);
        EXPECT_TRUE(denied.output->errors.empty());
        EXPECT_TRUE(denied.output->notifications.empty());
    }

    // Without a wizard in the app the row is not offered.
    PanelFixture without;
    // The returned presenter is not kept. The fakes have recorded what loading sent, and that is
    // all the checks read.
    without.make(std::nullopt, false);
    EXPECT_EQ(without.view->rows.size(), 4u);
    EXPECT_EQ(without.output->counts, (std::vector<std::size_t>{4}));
}

// Covers the two rows whose values come back from elsewhere: a range from the range screen,
// cleaned on the way in, and a colour picked in the panel's own cell.
TEST(GeofenceSettingsPanel, TheRangeAndTheColourRowsTakeWhatTheyAreGiven)
{
    PanelFixture panel;
    auto presenter = panel.make(std::nullopt);
    presenter->didSelectRow(0);
    panel.view->prompt->done(std::string("Gate"));
    presenter->didSelectRow(3);
    ASSERT_TRUE(panel.output->visibility);
    EXPECT_EQ(panel.output->visibility->geofenceName, "Gate");

    VisibilityViewModel changed = *panel.output->visibility;
    // Neither text is a number. Each falls back to its own end of the scale, "1" for the lower
    // field and "19" for the upper, so the row keeps a valid range.
    changed.fromValue = "x";
    changed.toValue = "";
    presenter->setVisibility(changed);
    const auto& range = std::get<VisibilityViewModel>(panel.view->rows[3].item);
    EXPECT_EQ(range.fromValue, "1");
    EXPECT_EQ(range.toValue, "19");
    // The name is filled in only for the model handed to the range screen. `changed` still carried
    // "Gate", and the row drops it.
    EXPECT_EQ(range.geofenceName, "");

    // Taken just before the colour is chosen, so the comparison below sees only redraws caused by
    // that choice.
    const int updates = panel.view->updates;
    presenter->didSelectColor(0xFF83C886);
    EXPECT_EQ(panel.output->colors.back(), 0xFF83C886u);
    // Read from the presenter and not from the fake view: the new colour is kept in the rows
    // although the view got no update.
    EXPECT_EQ(std::get<ColorsViewModel>(presenter->rows()[1].item).selectedColor, 0xFF83C886u);
    EXPECT_EQ(panel.view->updates, updates) << "the colour cell shows its choice itself";
}

// --- The editor ---------------------------------------------------------------------------------

struct FakeEditorView final : AddGeofenceViewInput {
    std::string title;
    // The badge next to the title. Nullopt means no badge, which is different from "0", a choice
    // that is open with nothing selected.
    std::optional<std::string> count;
    int settingsShown = 0;
    std::vector<std::pair<bool, std::optional<std::size_t>>> layouts;
    std::optional<bool> ringVisible;
    std::optional<std::uint32_t> ringColor;
    // The ring's centre and a point on its edge, 0.001 degrees of longitude to the east. At
    // latitude 52 that is about 68 m, so a radius is available without a map. Resetting it
    // imitates a screen with no place under the ring.
    std::optional<GeofenceRingPlace> ring = GeofenceRingPlace{{52.0, 13.0}, {52.0, 13.001}};
    std::vector<Boundary> fits;
    // A balance, not a count of calls: showing adds one and hiding takes one away. Zero means
    // nothing is left showing, and 1 that a save is still waiting for its answer.
    int loading = 0;
    std::vector<std::string> errors;
    // A real choice presenter, owned by this fake while the editor gets just a weak pointer to it.
    // A new opening replaces it, so read it again through `view->choice` instead of keeping a
    // pointer.
    std::shared_ptr<SelectGeofenceGroupsPresenter> choice;

    void setTitle(const std::string& text, const std::optional<std::string>& shownCount) override
    {
        title = text;
        count = shownCount;
    }
    void showSettings() override { ++settingsShown; }
    std::weak_ptr<SelectGeofenceGroupsModuleInput>
    showGroupChoice(const std::vector<SelectableItem>& items,
                    std::weak_ptr<SelectGeofenceGroupsModuleOutput> output) override
    {
        // The list is rebuilt from the items the editor passes, so its marks show what the editor
        // regards as selected at the moment of opening.
        choice = std::make_shared<SelectGeofenceGroupsPresenter>(items);
        choice->moduleOutput = std::move(output);
        return choice;
    }
    void setPanelLayout(bool full, std::optional<std::size_t> rows) override { layouts.emplace_back(full, rows); }
    void setRingVisible(bool visible) override { ringVisible = visible; }
    void setRingColor(std::uint32_t color) override { ringColor = color; }
    std::optional<GeofenceRingPlace> ringPlace() const override { return ring; }
    void fitCamera(const Boundary& boundary) override { fits.push_back(boundary); }
    // The group editor's panel layouts (with the stop it moved to), padded fits, default places.
    std::vector<std::pair<MyPanelLayout, std::optional<FloatingPanelState>>> panelLayouts;
    std::vector<std::pair<Boundary, double>> paddedFits;
    int defaultPlaces = 0;
    void setPanelLayout(const MyPanelLayout& layout, std::optional<FloatingPanelState> moveTo) override
    {
        // Keeps the layout together with the stop to move to; nullopt stands for leaving the panel
        // where it is.
        panelLayouts.emplace_back(layout, moveTo);
    }
    void fitCamera(const Boundary& boundary, double padding) override { paddedFits.emplace_back(boundary, padding); }
    void showDefaultLocation() override { ++defaultPlaces; }
    void showLoading() override { ++loading; }
    void hideLoading() override { --loading; }
    void showError(const std::string& message) override { errors.push_back(message); }
};

// Stands in for the notification wizard opened above an editor. Keeping geofences and groups in
// separate lists lets a test see which overload was called, and `hidden` shows that the wizard was
// released from waiting.
struct FakeWizard final : GeofenceNotificationWizard {
    std::vector<Geofence> created;
    std::vector<GeofenceGroup> createdForGroups;
    int hidden = 0;
    std::vector<std::string> errors;
    void createNotification(const Geofence& geofence) override { created.push_back(geofence); }
    void createNotification(const GeofenceGroup& group) override { createdForGroups.push_back(group); }
    void hideLoading() override { ++hidden; }
    void showError(const std::string& message) override { errors.push_back(message); }
};

struct FakeOpener final : AddGeofenceModuleOutput {
    std::vector<Geofence> saved;
    void addGeofenceDidFinish(const Geofence& geofence) override { saved.push_back(geofence); }
};

// An editor with its real panel over fake views and a save service that records its calls.
struct EditorFixture {
    // Supplies the texts, the stored groups and the panel's fake view. Its `make` and its fake
    // output are not used here. Declared first, it is destroyed last, after the presenters that
    // point at its texts.
    PanelFixture panel;
    std::shared_ptr<FakeEditorView> view = std::make_shared<FakeEditorView>();
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    std::shared_ptr<FakeWizard> wizard = std::make_shared<FakeWizard>();
    std::vector<std::pair<NewZone, std::vector<GeofenceGroup>>> creates;
    struct Update {
        ZoneChange change;
        std::vector<GeofenceGroup> addTo, removeFrom;
    };
    std::vector<Update> updates;
    std::vector<std::string> events;
    int closes = 0, popsToTabs = 0;
    std::shared_ptr<GeofenceSettingsPresenter> settings;
    std::shared_ptr<AddGeofencePresenter> editor;

    // The order matters: the editor must exist before the panel so that it can be the panel's
    // output, and the groups must be stored before the panel loads. The editor's own `viewDidLoad`
    // comes last, when it can already reach the panel through `settings`.
    EditorFixture(AddGeofenceMode mode, std::optional<Geofence> geofence, std::vector<GeofenceGroup> groups = {})
    {
        AddGeofenceEditorDependencies dependencies;
        dependencies.texts = &panel.texts;
        dependencies.createGeofence = [this](NewZone zone, std::vector<GeofenceGroup> groups) {
            creates.emplace_back(std::move(zone), std::move(groups));
        };
        dependencies.updateGeofence = [this](ZoneChange change, std::vector<GeofenceGroup> add,
                                             std::vector<GeofenceGroup> remove) {
            updates.push_back({std::move(change), std::move(add), std::move(remove)});
        };
        dependencies.logEvent = [this](const std::string& event) { events.push_back(event); };
        AddGeofenceRoutes routes;
        routes.close = [this] { ++closes; };
        routes.popToMainTabs = [this] { ++popsToTabs; };
        // Returns a weak pointer to the wizard the fixture owns and drops the output argument.
        // What a real wizard would call back, `didPrepareNotification` and `didFinishEditing`, is
        // called on the editor by the test.
        routes.openNotificationWizard = [this](std::int64_t, std::weak_ptr<GeofenceNotificationWizardOutput>) {
            return std::weak_ptr<GeofenceNotificationWizard>(wizard);
        };
        editor = std::make_shared<AddGeofencePresenter>(std::move(dependencies), std::move(routes), mode, geofence);
        editor->view = view;
        editor->moduleOutput = opener;
        // Has to come before `makePanel`, whose group request is answered at once from this list.
        panel.storedGroups = std::move(groups);
        // The panel loads before the editor and reports to it, as the screen wires them.
        settings = makePanel(geofence);
        editor->settings = settings;
        editor->viewDidLoad();
    }

    // Differs from `PanelFixture::make` in that every right is granted, groups arrive during
    // loading, descriptions pass unconverted and the output is the editor. The panel is therefore
    // complete when this returns.
    std::shared_ptr<GeofenceSettingsPresenter> makePanel(std::optional<Geofence> geofence)
    {
        GeofenceSettingsDependencies dependencies;
        dependencies.texts = &panel.texts;
        dependencies.accountResource = [] { return std::optional<std::int64_t>(account); };
        dependencies.accountGrants = [](std::uint64_t) { return true; };
        dependencies.loadGroups = [this](std::int64_t, std::function<void(std::vector<GeofenceGroup>)> done) {
            done(panel.storedGroups);
        };
        dependencies.loadGeofences = [](std::int64_t, std::function<void(std::vector<Geofence>)> done) { done({}); };
        dependencies.htmlToText = [](const std::string& html) { return html; };
        dependencies.offersNotifications = true;
        auto presenter = std::make_shared<GeofenceSettingsPresenter>(
            std::move(dependencies), GeofencesListContent::geofences, std::move(geofence), std::nullopt);
        presenter->view = panel.view;
        presenter->moduleOutput = editor;
        presenter->viewDidLoad();
        return presenter;
    }

    // Names the geofence the way a user does, by tapping the name row and confirming the prompt.
    // It skips the prompt's `acceptable` check, so a blank text reaches the presenter as well.
    void name(const std::string& text)
    {
        settings->didSelectRow(0);
        panel.view->prompt->done(text);
    }
    // Finds a row by type because the group row shifts what follows it. When the type is absent it
    // returns the row count, which is past the end, so use the result as an index only where the
    // row must exist.
    std::size_t rowOf(GeofenceRowType type) const
    {
        const auto& rows = settings->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].type == type)
                return i;
        return rows.size();
    }
};

// Covers opening the editor. A new geofence starts with the name prompt and leaves the camera
// alone; a stored one skips the prompt, and the camera fits its boundary once.
TEST(GeofenceEditor, CreatingAsksTheNameAtOnceAndEditingFitsTheCameraOnceOnFirstAppearance)
{
    EditorFixture create(AddGeofenceMode::create, std::nullopt);
    EXPECT_TRUE(create.panel.view->prompt) << "the name prompt opens with the editor";
    EXPECT_EQ(create.view->title, create.panel.texts.text("NEW_GEOFENCE"));
    EXPECT_EQ(create.view->count, std::nullopt);
    // Nobody picked a colour: this is the panel's default, passed on by the editor while the panel
    // loads.
    EXPECT_EQ(create.view->ringColor, 0xFF6AB8F6u);
    // Drops whatever loading may have recorded, so the check below speaks for `viewDidAppear`
    // alone.
    create.view->fits.clear();
    create.editor->viewDidAppear();
    EXPECT_EQ(create.view->ringVisible, true);
    EXPECT_TRUE(create.view->fits.empty());
    // The cancel travels from the prompt to the panel, from there as a close request to the
    // editor, and ends in the editor's `close` route.
    create.panel.view->prompt->done(std::nullopt);
    EXPECT_EQ(create.closes, 1) << "cancelled with no name";

    struct Case {
        GeofenceType type;
        AddGeofenceMode mode;
        bool ring;
    };
    for (const Case& c : {Case{GeofenceType::circle, AddGeofenceMode::edit, true},
                          Case{GeofenceType::polygon, AddGeofenceMode::edit, false},
                          Case{GeofenceType::line, AddGeofenceMode::copy, false}}) {
        Geofence edited = zone("Depot", 17, c.type);
        // Gives the camera something to fit; the geofences from `zone()` have no boundary of their
        // own set.
        edited.boundary = Boundary{13.0, 52.0, 13.1, 52.1, 13.05, 52.05};
        EditorFixture edit(c.mode, edited);
        EXPECT_FALSE(edit.panel.view->prompt);
        EXPECT_EQ(edit.view->title, edit.panel.texts.text("EDIT_GEOFENCE")) << "a copy is edited too";
        edit.editor->viewDidAppear();
        edit.editor->viewDidAppear(); // back from the range screen
        EXPECT_EQ(edit.view->fits.size(), 1u);
        // The ring is shown for circles alone. A polygon or a line keeps its own points, so a ring
        // to size it by would have no meaning, in edit and copy mode alike.
        EXPECT_EQ(edit.view->ringVisible, c.ring);
    }
}

// Covers the step from what the panel shows to what is sent. The first two parts check the
// conversions alone, the last one checks that a save in each mode goes through them.
TEST(GeofenceEditor, ColoursAndRangeTextsBecomeWhatTheServerKeeps)
{
    // A case pairs the panel's selected colour with the geofence's own stored one, if it has any,
    // and gives the colour a save must send.
    struct ColourCase {
        std::uint32_t selected;
        std::optional<std::uint32_t> own;
        std::uint32_t saved;
    };
    // A swatch keeps its lower three bytes and gets 80 as its top byte: FFFFB952 is saved as
    // 80FFB952. The geofence's own colour goes back as it is. A colour that is neither, such as
    // FF123456, gives way to the stored colour, or to the default swatch when there is none.
    for (const auto& c :
         {ColourCase{0xFF6AB8F6, std::nullopt, 0x806AB8F6}, ColourCase{0xFFFFB952, 0x80F05A57, 0x80FFB952},
          ColourCase{0x80F05A57, 0x80F05A57, 0x80F05A57}, ColourCase{0xFF123456, std::nullopt, 0x806AB8F6},
          ColourCase{0xFF123456, 0x80A1887F, 0x80A1887F}}) {
        std::optional<Geofence> geofence;
        if (c.own) {
            geofence = zone("z", 1);
            geofence->color = c.own;
        }
        EXPECT_EQ(savedGeofenceColor(c.selected, geofence), c.saved) << std::hex << c.selected;
    }
    struct RangeCase {
        std::string from, to;
        std::int64_t minZoom, maxZoom;
    };
    // A readable number is held between 1 and 19 and lowered by one: "+7" gives 6 and "25" gives
    // 18. An unreadable text takes its own end of the range, so the upper "x", "" and "3.5" give
    // 18, and a lower text too long for an integer gives 0.
    for (const auto& c : {RangeCase{"1", "19", 0, 18}, RangeCase{"0", "25", 0, 18}, RangeCase{"", "", 0, 18},
                          RangeCase{"-3", "x", 0, 18}, RangeCase{"5", "5", 4, 4}, RangeCase{"+7", "12", 6, 11},
                          RangeCase{"99999999999999999999", "3.5", 0, 18}}) {
        EXPECT_EQ(savedZoomLevels(c.from, c.to), std::make_pair(c.minZoom, c.maxZoom)) << c.from << "/" << c.to;
    }

    // In every mode, also when editing a stored range beyond the server's levels.
    for (AddGeofenceMode mode : {AddGeofenceMode::create, AddGeofenceMode::edit, AddGeofenceMode::copy}) {
        Geofence edited = zone("Depot", 17);
        edited.minZoom = -1;
        edited.maxZoom = 24;
        // Create mode gets no geofence, so the stored range of -1 to 24 plays a part only when
        // editing or copying.
        EditorFixture editor(mode, mode == AddGeofenceMode::create ? std::nullopt : std::optional<Geofence>(edited));
        if (mode == AddGeofenceMode::create)
            editor.panel.view->prompt->done(std::string("Gate"));
        // A copy of the model in row 3, which is the visibility row with or without a group row,
        // since that one comes after it.
        VisibilityViewModel range = std::get<VisibilityViewModel>(editor.settings->rows()[3].item);
        range.fromValue = "0";
        range.toValue = "25";
        editor.settings->setVisibility(range);
        editor.editor->saveTapped();
        // Create goes to the create service while edit and copy both go to update. `at(0)` throws
        // when nothing was sent, so a missing save fails the test instead of reading past the
        // list.
        const std::int64_t minZoom =
            mode == AddGeofenceMode::create ? editor.creates.at(0).first.minZoom : editor.updates.at(0).change.minZoom;
        const std::int64_t maxZoom =
            mode == AddGeofenceMode::create ? editor.creates.at(0).first.maxZoom : editor.updates.at(0).change.maxZoom;
        EXPECT_EQ(minZoom, 0);
        EXPECT_EQ(maxZoom, 18);
    }
}

TEST(GeofenceEditor, ARadiusIsTheTruncatedDistanceAcrossHalfTheRingAtTheZoomItWasDrawnAt)
{
    // 152.9 m east of the equator's prime meridian.
    const double degrees = 152.9 / mercator::earthRadius * 180 / std::numbers::pi;
    EXPECT_EQ(ringRadius({{0, 0}, {0, degrees}}), 152u);
    // A ring whose edge lies on its centre has radius 0; the zero distance has to come out as a
    // plain 0.
    EXPECT_EQ(ringRadius({{0, 0}, {0, 0}}), 0u);

    // The ring's centre and edge, 94.5 logical pixels apart, through the camera at a zoom; the
    // saved circle drawn back at that zoom spans the same pixels, but for the truncated metre.
    for (double zoom : {5.0, 12.0, 18.0, 12.37}) {
        for (double latitude : {0.0, 52.52, -33.9}) {
            MapCamera camera;
            camera.setViewport(900, 700);
            camera.setPadding({60, 0, 0, 400});
            camera.setCenter({latitude, 13.4});
            camera.setZoom(zoom);
            // The ring sits at the camera's focus, which is read after viewport, padding, centre
            // and zoom are set, because the conversions below depend on all four.
            const Point centre = camera.focus();
            const auto middle = camera.coordinate(centre);
            const auto edge = camera.coordinate({centre.x + 94.5, centre.y});
            // A screen point may have no coordinate, so both are checked before they are
            // dereferenced.
            ASSERT_TRUE(middle && edge);
            const std::uint64_t radius = ringRadius({*middle, *edge});
            // East of the centre by the radius, on the great circle through it.
            const double lat = middle->latitude * std::numbers::pi / 180;
            // The radius as an angle in radians at the earth's centre. It uses the same earth
            // radius as the map's projection, so the two measures can be compared.
            const double angle = static_cast<double>(radius) / mercator::earthRadius;
            const double dLon =
                std::atan2(std::sin(angle) * std::cos(lat), std::cos(angle) - std::sin(lat) * std::sin(lat));
            const Coordinate back{std::asin(std::sin(lat) * std::cos(angle)) * 180 / std::numbers::pi,
                                  middle->longitude + dLon * 180 / std::numbers::pi};
            const Point drawn = camera.screenPoint(back);
            const double metresPerPixel = static_cast<double>(radius) / 94.5;
            const double spanned = std::hypot(drawn.x - centre.x, drawn.y - centre.y);
            // Truncation can shorten the radius by up to a metre, which is 1 / metresPerPixel
            // pixels, and one more pixel is allowed for the rest. A radius of 189 m over 94.5
            // pixels is 2 m per pixel, so the allowance is 1.5 pixels.
            EXPECT_NEAR(spanned, 94.5, 1 + 1 / metresPerPixel) << "zoom " << zoom << " latitude " << latitude;
        }
    }
}

// Follows one save per mode up to the recorded service call, then a save that cannot be sent.
// Which service is called and which event is logged do not go together: a copy is sent as an
// update but logs the event of a new geofence.
TEST(GeofenceEditor, SavingEachModeSendsTheRingOrKeepsTheShapeAndLogsItsEvent)
{
    EditorFixture create(AddGeofenceMode::create, std::nullopt);
    create.name("Gate");
    create.editor->saveTapped();
    ASSERT_EQ(create.creates.size(), 1u);
    const NewZone& zone1 = create.creates[0].first;
    EXPECT_EQ(zone1.name, "Gate");
    EXPECT_EQ(zone1.color, 0x806AB8F6u);
    // A description nobody wrote is sent as an empty text, not left out.
    EXPECT_EQ(zone1.description, std::optional<std::string>(""));
    EXPECT_EQ(zone1.circle.latitude, 52.0);
    EXPECT_EQ(zone1.circle.longitude, 13.0);
    EXPECT_EQ(zone1.circle.radius, ringRadius(*create.view->ring));
    // Keeps the comparison above from passing on a zero radius: the fake ring's 0.001 degrees at
    // latitude 52 come to about 68 m.
    EXPECT_GT(zone1.circle.radius, 60u);
    EXPECT_EQ(create.events, (std::vector<std::string>{"path_geofences_new"}));
    // The service has not answered, so the loading view is still up and the editor still counts as
    // saving.
    EXPECT_EQ(create.view->loading, 1);
    // Ignored because the first save is pending; without that guard a double tap would create two
    // geofences.
    create.editor->saveTapped();
    EXPECT_EQ(create.creates.size(), 1u) << "one save at a time";

    Geofence polygon = zone("Field", 17, GeofenceType::polygon);
    EditorFixture edit(AddGeofenceMode::edit, polygon);
    edit.editor->saveTapped();
    ASSERT_EQ(edit.updates.size(), 1u);
    const ZoneChange& change = edit.updates[0].change;
    EXPECT_EQ(change.id, 17);
    EXPECT_EQ(change.resourceId, account);
    EXPECT_EQ(change.type, GeofenceType::polygon);
    EXPECT_FALSE(change.circle) << "the polygon keeps its points: centre (0, 0), radius 0 are not sent";
    EXPECT_EQ(edit.events, (std::vector<std::string>{"path_geofences_edit"}));

    EditorFixture copy(AddGeofenceMode::copy, zone("Ring", 18));
    copy.editor->saveTapped();
    ASSERT_EQ(copy.updates.size(), 1u);
    // A circle sends the ring's present place and size in a copy too, so moving the map under the
    // ring changes what is saved.
    ASSERT_TRUE(copy.updates[0].change.circle);
    EXPECT_EQ(copy.updates[0].change.circle->radius, ringRadius(*copy.view->ring));
    EXPECT_EQ(copy.events, (std::vector<std::string>{"path_geofences_new"}));

    // Without a place under the ring nothing is sent.
    EditorFixture lost(AddGeofenceMode::edit, zone("Ring", 18));
    // From here `ringPlace` returns nothing. A circle cannot be saved without it, and the check
    // comes before the loading view is shown, so the balance stays at 0.
    lost.view->ring.reset();
    lost.editor->saveTapped();
    EXPECT_TRUE(lost.updates.empty());
    EXPECT_EQ(lost.view->loading, 0);
}

// Walks through the editor's two states. While the choice is open, back and save belong to the
// choice: back drops it, save applies it and returns to the settings. Only a save from the
// settings reaches the service.
TEST(GeofenceEditor, TheGroupChoiceAppliesOnSaveGoesOnBackAndResizesThePanel)
{
    const std::vector<GeofenceGroup> groups{GeofenceGroup::make("North", 1, account, std::nullopt, {17}),
                                            GeofenceGroup::make("South", 2, account, std::nullopt, {})};
    EditorFixture edit(AddGeofenceMode::edit, zone("Ring", 17), groups);
    ASSERT_FALSE(edit.view->layouts.empty());
    // Six rows, as the account's two groups add the group row. False means the panel has no full
    // stop while the settings are shown.
    EXPECT_EQ(edit.view->layouts.back(), std::make_pair(false, std::optional<std::size_t>(6)));
    // The half inset follows the row count: 265 is 5 times 53. An unknown count gives 318, which
    // is 6 times 53, so it is laid out like six rows.
    EXPECT_EQ(geofenceEditorPanelLayout(false, 5).halfBottomInset, 265);
    EXPECT_EQ(geofenceEditorPanelLayout(false, std::nullopt).halfBottomInset, 318);
    EXPECT_EQ(geofenceEditorPanelLayout(false, 5).fullTopInset, std::nullopt);
    EXPECT_EQ(geofenceEditorPanelLayout(true, 5).fullTopInset, 44);
    EXPECT_EQ(geofenceEditorPanelLayout(true, 5).tipBottomInset, 106);

    const std::size_t groupRow = edit.rowOf(GeofenceRowType::group);
    edit.settings->didSelectRow(groupRow);
    EXPECT_EQ(edit.editor->state(), AddGeofenceModuleState::selectGroups);
    EXPECT_EQ(edit.view->title, edit.panel.texts.text("SELECT_GROUPS"));
    EXPECT_EQ(edit.view->count, "1");
    EXPECT_EQ(edit.view->layouts.back(), std::make_pair(true, std::optional<std::size_t>(6)));

    // Back discards: North stays chosen.
    edit.view->choice->didChangeSelection(0, false);
    EXPECT_EQ(edit.view->count, "0") << "a count of none still shows";
    // In the choice, back returns to the settings; `closes` stays 0 because it does not leave the
    // editor.
    edit.editor->backTapped();
    EXPECT_EQ(edit.editor->state(), AddGeofenceModuleState::main);
    EXPECT_EQ(edit.view->count, std::nullopt);
    EXPECT_EQ(edit.view->layouts.back(), std::make_pair(false, std::optional<std::size_t>(6)));
    EXPECT_EQ(edit.closes, 0);

    // Unselecting every group and applying: none to join, all to leave.
    edit.settings->didSelectRow(groupRow);
    ASSERT_TRUE(edit.view->choice->items()[0].isSelected) << "the discarded change is gone";
    edit.view->choice->didChangeSelection(0, false);
    edit.view->choice->didChangeSelection(7, true); // past the list: nothing
    // With the choice open this tap confirms it. The editor returns to the settings and the group
    // row lists no groups, with no request sent.
    edit.editor->saveTapped();
    EXPECT_EQ(edit.editor->state(), AddGeofenceModuleState::main);
    EXPECT_TRUE(edit.updates.empty()) << "applying the choice saves nothing";
    EXPECT_TRUE(std::get<ItemsListViewModel>(edit.settings->rows()[groupRow].item).items.empty());
    edit.editor->saveTapped();
    ASSERT_EQ(edit.updates.size(), 1u);
    EXPECT_TRUE(edit.updates[0].addTo.empty());
    // The list to leave holds every unselected group, South included although the zone was not in
    // it. It is built from the choice as a whole, not from the difference to the stored
    // membership.
    EXPECT_EQ(edit.updates[0].removeFrom, groups);

    // A second opening shows the choice applied, not the stored membership.
    edit.settings->didSelectRow(groupRow);
    // North is still in the stored group data with zone 17 as a member, so the missing mark can
    // come only from the applied choice.
    EXPECT_FALSE(edit.view->choice->items()[0].isSelected);
}

// With the wizard open a save has two waiting sides. A failure must release both, and a success is
// passed to the opener and then to the wizard, which needs the saved geofence for its rule.
TEST(GeofenceEditor, TheNotificationWizardsSaveSavesTheGeofenceFirstAndTheEditorStaysUnderIt)
{
    EditorFixture create(AddGeofenceMode::create, std::nullopt);
    create.name("Gate");
    // The tap passes from the panel to the editor, which opens the wizard through its route and
    // keeps the weak pointer it gets back.
    create.settings->didSelectRow(create.rowOf(GeofenceRowType::createNotification));
    create.editor->didPrepareNotification();
    ASSERT_EQ(create.creates.size(), 1u);
    EXPECT_TRUE(create.wizard->created.empty()) << "the rule waits for the saved geofence";

    // A failed save leaves both open, the wizard's loading view gone.
    create.editor->didFail(GeofenceServiceError::timedOut());
    EXPECT_EQ(create.wizard->hidden, 1);
    EXPECT_EQ(create.view->loading, 0);
    EXPECT_EQ(create.view->errors, (std::vector<std::string>{create.panel.texts.text("SERVER_DID_NOT_ANSWER")}));
    EXPECT_EQ(create.closes, 0);

    // The retry goes out because the failure ended the pending save; otherwise it would be ignored
    // as a second save.
    create.editor->didPrepareNotification();
    ASSERT_EQ(create.creates.size(), 2u);
    const Geofence saved = zone("Gate", 41);
    // The id 41 exists only now, after the save, which is why the wizard has to wait for this
    // geofence instead of taking the editor's unsaved one.
    create.editor->didSave(saved, std::nullopt);
    EXPECT_EQ(create.opener->saved, (std::vector<Geofence>{saved}));
    EXPECT_EQ(create.wizard->created, (std::vector<Geofence>{saved}));
    EXPECT_EQ(create.closes, 0) << "the editor stays under the wizard";
    // The wizard is done: both screens are left together through `popToMainTabs`, not through
    // `close`.
    create.editor->didFinishEditing();
    EXPECT_EQ(create.popsToTabs, 1);

    // Without a wizard a save closes the editor.
    EditorFixture edit(AddGeofenceMode::edit, zone("Ring", 17));
    edit.editor->saveTapped();
    edit.editor->didSave(zone("Ring", 17), std::nullopt);
    EXPECT_EQ(edit.closes, 1);
    EXPECT_EQ(edit.opener->saved.size(), 1u);
}

// A name the prompt never took (it was dropped, or never answered) is refused where the user
// looks, the wizard too when it waits for the save, and nothing goes to the server.
TEST(GeofenceEditor, ASaveWithoutANameSaysSoAndSendsNothing)
{
    EditorFixture create(AddGeofenceMode::create, std::nullopt);
    // `name` skips the prompt's own check, so the blank text reaches the presenter. It counts as
    // no name, and the save has to catch it.
    create.name("   ");
    create.editor->saveTapped();
    EXPECT_TRUE(create.creates.empty());
    EXPECT_EQ(create.view->loading, 0);
    const std::string refusal = create.panel.texts.text("GEOFENCE_SAVE_WITHOUT_NAME_ERROR");
    EXPECT_EQ(create.view->errors, (std::vector<std::string>{refusal}));

    // Called on the editor directly, because the panel answers a tap on the notification row with
    // an error while the geofence has no name.
    create.editor->createNotification(account);
    create.editor->didPrepareNotification();
    EXPECT_TRUE(create.creates.empty());
    EXPECT_EQ(create.wizard->hidden, 1) << "the wizard's loading view goes";
    EXPECT_EQ(create.wizard->errors, (std::vector<std::string>{refusal}));
    // A refused save must not leave the editor marked as saving, or the named save below would be
    // ignored.
    EXPECT_FALSE(create.editor->isSaving()) << "a named save goes out then";
    create.name("Gate");
    create.editor->saveTapped();
    EXPECT_EQ(create.creates.size(), 1u);
}

struct GroupOpener final : AddGeofencesGroupModuleOutput {
    std::vector<GeofenceGroup> heard;
    void didSaveGroup(const GeofenceGroup& group) override { heard.push_back(group); }
};

// A group editor with its real panel (group mode) over fake views; its saves are recorded.
struct GroupEditorFixture {
    PanelFixture panel;
    std::shared_ptr<FakeEditorView> view = std::make_shared<FakeEditorView>();
    std::shared_ptr<FakeWizard> wizard = std::make_shared<FakeWizard>();
    std::shared_ptr<GroupOpener> opener = std::make_shared<GroupOpener>();
    // Create and update share one record; `group` tells them apart.
    struct Save {
        std::optional<GeofenceGroup> group; // none: a new one
        std::string name;
        std::optional<std::string> description;
        // Nullopt means the choice was not confirmed, so the editor makes no statement about the
        // members. That differs from an empty list, which would name none.
        std::optional<std::vector<std::int64_t>> ids;
    };
    std::vector<Save> saves;
    int closes = 0, popsToTabs = 0;
    // Deliberately not in name order, so that the order Dock, Gate, Yard in the tests is the
    // panel's own sorting. Their ids in that order are 5, 4 and 3.
    std::vector<Geofence> stored = {zone("Yard", 3), zone("Gate", 4), zone("Dock", 5)};
    std::shared_ptr<GeofenceSettingsPresenter> settings;
    std::shared_ptr<AddGeofencesGroupPresenter> editor;

    // `group` is copied into the editor and moved into the panel afterwards, so it must not be
    // read after that. Unlike in `EditorFixture`, the editor gets its `settings` before the panel
    // loads: the first row count makes it ask for the name through the panel.
    explicit GroupEditorFixture(std::optional<GeofenceGroup> group, std::optional<Boundary> boundary = std::nullopt)
    {
        AddGeofencesGroupEditorDependencies dependencies;
        dependencies.texts = &panel.texts;
        dependencies.createGroup = [this](const std::string& name, const std::optional<std::string>& description,
                                          const std::optional<std::vector<std::int64_t>>& ids) {
            saves.push_back({std::nullopt, name, description, ids});
        };
        dependencies.updateGroup = [this](const GeofenceGroup& edited, const std::string& name,
                                          const std::optional<std::string>& description,
                                          const std::optional<std::vector<std::int64_t>>& ids) {
            saves.push_back({edited, name, description, ids});
        };
        AddGeofencesGroupRoutes routes;
        routes.close = [this] { ++closes; };
        routes.popToMainTabs = [this] { ++popsToTabs; };
        routes.openNotificationWizard = [this](std::int64_t, std::weak_ptr<GeofenceNotificationWizardOutput>) {
            return std::weak_ptr<GeofenceNotificationWizard>(wizard);
        };
        editor =
            std::make_shared<AddGeofencesGroupPresenter>(std::move(dependencies), std::move(routes), group, boundary);
        editor->view = view;
        editor->moduleOutput = opener;

        GeofenceSettingsDependencies panelDependencies;
        panelDependencies.texts = &panel.texts;
        panelDependencies.accountResource = [] { return std::optional<std::int64_t>(account); };
        panelDependencies.accountGrants = [](std::uint64_t) { return true; };
        panelDependencies.loadGroups = [](std::int64_t, std::function<void(std::vector<GeofenceGroup>)> done) {
            done({});
        };
        panelDependencies.loadGeofences = [this](std::int64_t, std::function<void(std::vector<Geofence>)> done) {
            done(stored);
        };
        // Reads the escaped brackets back as tags, as the real reader does.
        panelDependencies.htmlToText = [](std::string html) {
            // Searches from the start again after every replacement and ends because neither "<"
            // nor ">" contains an escaped form. "&lt;b&gt;" becomes "&lt;b&gt;" with both escapes
            // replaced in two passes, first the opening ones, then the closing ones.
            for (const auto& [escaped, plain] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}})
                for (auto at = html.find(escaped); at != std::string::npos; at = html.find(escaped))
                    html.replace(at, escaped.size(), plain);
            return html;
        };
        panelDependencies.offersNotifications = true;
        settings = std::make_shared<GeofenceSettingsPresenter>(
            std::move(panelDependencies), GeofencesListContent::geofencesGroups, std::nullopt, std::move(group));
        settings->view = panel.view;
        settings->moduleOutput = editor;
        editor->settings = settings;
        // The screen shows the panel first, then tells the editor it loaded.
        settings->viewDidLoad();
        editor->viewDidLoad();
    }
    // Returns the row count when the type is absent; `memberNames` below uses the result unchecked
    // and so needs a panel that shows the geofences row.
    std::size_t rowOf(GeofenceRowType type) const
    {
        const auto& rows = settings->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].type == type)
                return i;
        return rows.size();
    }
    std::vector<std::string> memberNames() const
    {
        return std::get<ItemsListViewModel>(settings->rows()[rowOf(GeofenceRowType::geofences)].item).items;
    }
    // The marks of the open choice in display order. The choice must have been opened before, as
    // there is no list to read until then.
    std::vector<bool> choiceMarks() const
    {
        std::vector<bool> marks;
        for (const auto& item : view->choice->items())
            marks.push_back(item.isSelected);
        return marks;
    }
};

// Follows a new group from its prompt to the saved group: the first save fails, the second
// succeeds and closes the editor.
TEST(GeofenceGroupEditor, ANewGroupAsksItsNameOnceAndSavesNoGeofencesWithoutTheChoice)
{
    GroupEditorFixture create(std::nullopt);
    ASSERT_TRUE(create.panel.view->prompt) << "the name prompt opens once the rows exist";
    EXPECT_FALSE(create.panel.view->prompt->acceptable("abc"));
    // Six characters as typed but two after trimming, so it falls short of the four a group needs.
    EXPECT_FALSE(create.panel.view->prompt->acceptable("  ab  "));
    EXPECT_TRUE(create.panel.view->prompt->acceptable("abcd"));
    create.panel.view->prompt->done("Depots");
    // The fake keeps an answered prompt; without this reset the check two lines down could not
    // tell an old prompt from a new one.
    create.panel.view->prompt.reset();
    create.editor->didUpdateRowsCount(4); // a later count asks nothing again
    EXPECT_FALSE(create.panel.view->prompt);
    EXPECT_EQ(create.view->title, create.panel.texts.text("NEW_GEOFENCE_GROUP"));
    EXPECT_EQ(create.view->count, std::nullopt);
    // A group has no shape of its own to size, so the ring is explicitly hidden.
    EXPECT_EQ(create.view->ringVisible, false);
    ASSERT_FALSE(create.view->panelLayouts.empty());
    EXPECT_EQ(create.view->panelLayouts.back().first, geofenceGroupEditorPanelLayout(false));
    EXPECT_EQ(create.view->panelLayouts.back().first.anchors.size(), 1u) << "half alone: no tip, no full";

    // Appearing places the camera at the default place, once.
    create.editor->viewDidAppear();
    // A second appearance, as after returning from another screen, must not move the camera away
    // from where the user left it.
    create.editor->viewDidAppear();
    EXPECT_EQ(create.view->defaultPlaces, 1);
    EXPECT_TRUE(create.view->paddedFits.empty());

    create.editor->saveTapped();
    create.editor->saveTapped(); // one save at a time
    ASSERT_EQ(create.saves.size(), 1u);
    EXPECT_FALSE(create.saves[0].group);
    EXPECT_EQ(create.saves[0].name, "Depots");
    EXPECT_EQ(create.saves[0].description, std::optional<std::string>(""));
    EXPECT_EQ(create.saves[0].ids, std::nullopt) << "never opened: no geofences (an empty zns)";
    EXPECT_EQ(create.view->loading, 1);

    // A failure keeps the editor with the banner; the next save goes out.
    create.editor->groupRequestDidFail(GeofenceServiceError::timedOut());
    EXPECT_EQ(create.view->loading, 0);
    EXPECT_EQ(create.view->errors, (std::vector<std::string>{create.panel.texts.text("SERVER_DID_NOT_ANSWER")}));
    EXPECT_EQ(create.closes, 0);
    // Goes out because the failure ended the pending save. The name is still there, so nothing has
    // to be entered again.
    create.editor->saveTapped();
    EXPECT_EQ(create.saves.size(), 2u);
    const auto saved = GeofenceGroup::make("Depots", 9, account, std::nullopt, {});
    create.editor->groupRequestDidSucceed(saved);
    EXPECT_EQ(create.opener->heard, (std::vector<GeofenceGroup>{saved}));
    EXPECT_EQ(create.closes, 1);
}

// The prompt is left open and unanswered, so the group has no name. The refusal comes before the
// loading view is shown and before any request.
TEST(GeofenceGroupEditor, ASaveWithoutANameSaysSoAndSendsNothing)
{
    GroupEditorFixture create(std::nullopt);
    ASSERT_TRUE(create.panel.view->prompt);
    create.editor->saveTapped();
    EXPECT_TRUE(create.saves.empty());
    EXPECT_EQ(create.view->loading, 0);
    EXPECT_EQ(create.view->errors,
              (std::vector<std::string>{create.panel.texts.text("GEOFENCES_GROUP_SAVE_WITHOUT_NAME_ERROR")}));
}

// Follows a group's members through every way the choice can end: not opened, dropped, confirmed,
// and dropped again after a confirmation. What counts for a save is the last confirmed list, or
// none at all.
TEST(GeofenceGroupEditor, TheChoiceIsSavedWhenConfirmedDroppedOnBackAndReopensAsLastConfirmed)
{
    const auto group = GeofenceGroup::make("Depots", 9, account, std::string("North"), {3, 5});
    const Boundary box{13.0, 52.0, 13.5, 52.5};
    GroupEditorFixture edit(group, box);
    EXPECT_FALSE(edit.panel.view->prompt) << "an edited group has its name";
    EXPECT_EQ(edit.view->title, edit.panel.texts.text("EDIT_GEOFENCE_GROUP"));
    // The group stores the ids 3 and 5; the panel looks up their names in the loaded geofences and
    // sorts them, which turns Yard, Dock into Dock, Yard.
    EXPECT_EQ(edit.memberNames(), (std::vector<std::string>{"Dock", "Yard"}));

    // The camera fits the group's box, 80 around it, on the first appearance only.
    edit.editor->viewDidAppear();
    edit.editor->viewDidAppear();
    ASSERT_EQ(edit.view->paddedFits.size(), 1u);
    EXPECT_EQ(edit.view->paddedFits[0].second, 80);
    EXPECT_EQ(edit.view->defaultPlaces, 0);

    // Saved without opening the choice: the members stay as the group has them.
    edit.editor->saveTapped();
    ASSERT_EQ(edit.saves.size(), 1u);
    EXPECT_EQ(edit.saves[0].group, group);
    EXPECT_EQ(edit.saves[0].description, std::optional<std::string>("North"));
    // No list is sent, so a save that only renames a group cannot alter its members.
    EXPECT_EQ(edit.saves[0].ids, std::nullopt);
    // Ends the pending save, so that a later save in this test is not ignored.
    edit.editor->groupRequestDidFail(GeofenceServiceError::timedOut());

    // Opened: the badge counts, "0" with none; the full stop appears and the panel stays.
    const std::size_t members = edit.rowOf(GeofenceRowType::geofences);
    edit.settings->didSelectRow(members);
    ASSERT_EQ(edit.editor->state(), AddGeofencesGroupModuleState::selectGeofences);
    EXPECT_EQ(edit.view->title, edit.panel.texts.text("SELECT_GEOFENCES"));
    EXPECT_EQ(edit.view->count, std::optional<std::string>("2"));
    EXPECT_EQ(edit.view->panelLayouts.back(), (std::pair<MyPanelLayout, std::optional<FloatingPanelState>>{
                                                  geofenceGroupEditorPanelLayout(true), std::nullopt}));
    EXPECT_EQ(edit.choiceMarks(), (std::vector<bool>{true, false, true})) << "Dock, Gate, Yard";
    edit.view->choice->didChangeSelection(0, false);
    edit.view->choice->didChangeSelection(2, false);
    // The badge counts the open choice, not the members the group still has.
    EXPECT_EQ(edit.view->count, std::optional<std::string>("0"));

    // Back drops it: the settings again, no badge, the panel back at half.
    edit.editor->backTapped();
    EXPECT_EQ(edit.editor->state(), AddGeofencesGroupModuleState::main);
    EXPECT_EQ(edit.view->count, std::nullopt);
    EXPECT_EQ(edit.view->panelLayouts.back(), (std::pair<MyPanelLayout, std::optional<FloatingPanelState>>{
                                                  geofenceGroupEditorPanelLayout(false), FloatingPanelState::half}));
    EXPECT_EQ(edit.closes, 0);
    edit.settings->didSelectRow(members);
    EXPECT_EQ(edit.choiceMarks(), (std::vector<bool>{true, false, true})) << "the dropped change is gone";

    // Confirmed (Gate added): the panel lists it, and the save sends the confirmed ids in order.
    edit.view->choice->didChangeSelection(1, true);
    edit.editor->saveTapped();
    EXPECT_EQ(edit.editor->state(), AddGeofencesGroupModuleState::main);
    EXPECT_EQ(edit.saves.size(), 1u) << "confirming the choice saves nothing";
    EXPECT_EQ(edit.memberNames(), (std::vector<std::string>{"Dock", "Gate", "Yard"}));
    edit.settings->didSelectRow(members);
    EXPECT_EQ(edit.choiceMarks(), (std::vector<bool>{true, true, true})) << "reopened as last confirmed";
    // Unmarks Dock and then drops the change, so the save below must still send Dock's id.
    edit.view->choice->didChangeSelection(0, false);
    edit.editor->backTapped();
    edit.editor->saveTapped();
    ASSERT_EQ(edit.saves.size(), 2u);
    // Dock, Gate, Yard in display order are 5, 4, 3. The 5 shows that the dropped change left no
    // trace in the confirmed list.
    EXPECT_EQ(edit.saves[1].ids, (std::optional<std::vector<std::int64_t>>{{5, 4, 3}}));
}

// The row shows a reading of the stored text, and turning it back into the stored form is not
// possible from the row alone. The editor therefore sends the stored text as long as nobody has
// changed the description.
TEST(GeofenceGroupEditor, AnUnchangedDescriptionGoesBackAsStoredNotAsItsReading)
{
    const std::string stored = "&lt;b&gt;North&lt;/b&gt; yard";
    GroupEditorFixture edit(GeofenceGroup::make("Depots", 9, account, stored, {3}));
    const auto& row =
        std::get<NameValueViewModel>(edit.settings->rows()[edit.rowOf(GeofenceRowType::description)].item);
    EXPECT_EQ(row.value, "<b>North</b> yard") << "the row shows the reading";
    // Sending the row's text instead would turn the escaped brackets, meant as visible characters,
    // into real tags.
    edit.editor->saveTapped();
    ASSERT_EQ(edit.saves.size(), 1u);
    EXPECT_EQ(edit.saves[0].description, stored);
    edit.editor->groupRequestDidFail(GeofenceServiceError::timedOut());

    // A text typed on the description page is sent as typed.
    edit.settings->setDescription({"Description", std::nullopt, "<i>South</i>"});
    edit.editor->saveTapped();
    ASSERT_EQ(edit.saves.size(), 2u);
    EXPECT_EQ(edit.saves[1].description, std::optional<std::string>("<i>South</i>"));
}

// The same order as for a geofence: save, then tell the opener, then hand the saved group to the
// wizard. A failure in between releases the wizard and leaves the way open for another try.
TEST(GeofenceGroupEditor, WithTheWizardOpenTheGroupIsSavedFirstThenHandedOver)
{
    GroupEditorFixture create(std::nullopt);
    create.panel.view->prompt->done("Depots");
    create.settings->didSelectRow(create.rowOf(GeofenceRowType::createNotification));
    create.editor->didPrepareNotification();
    ASSERT_EQ(create.saves.size(), 1u);
    EXPECT_TRUE(create.wizard->createdForGroups.empty()) << "the rule waits for the saved group";
    // Ends the save and the wizard's waiting, so the second `didPrepareNotification` can start a
    // new save.
    create.editor->groupRequestDidFail(GeofenceServiceError::timedOut());
    EXPECT_EQ(create.wizard->hidden, 1);

    create.editor->didPrepareNotification();
    const auto saved = GeofenceGroup::make("Depots", 9, account, std::nullopt, {});
    create.editor->groupRequestDidSucceed(saved);
    EXPECT_EQ(create.opener->heard, (std::vector<GeofenceGroup>{saved}));
    // The wizard gets the group returned by the save, id 9 included, through its overload for
    // groups.
    EXPECT_EQ(create.wizard->createdForGroups, (std::vector<GeofenceGroup>{saved}));
    EXPECT_EQ(create.closes, 0) << "the editor stays under the wizard";
    create.editor->didFinishEditing();
    EXPECT_EQ(create.popsToTabs, 1);
}

TEST(GeofenceChoiceList, ATapFlipsOneItemAndReportsTheWholeList)
{
    // Keeps the marks of each report, so the sequence of taps can be compared as a whole.
    struct Output final : SelectGeofenceGroupsModuleOutput {
        std::vector<std::vector<bool>> reports;
        void selectionDidChange(const std::vector<SelectableItem>& items) override
        {
            std::vector<bool> flags;
            for (const auto& item : items)
                flags.push_back(item.isSelected);
            reports.push_back(flags);
        }
    };
    std::vector<SelectableItem> items;
    // Five items with just the one at index 2 marked.
    for (int i = 0; i < 5; ++i)
        items.push_back({GeofenceGroup::make("g" + std::to_string(i), i, account, std::nullopt, {}), i == 2});
    SelectGeofenceGroupsPresenter list(items);
    auto output = std::make_shared<Output>();
    list.moduleOutput = output;
    // One past the last index, 4. It changes nothing and is not reported either.
    list.didChangeSelection(5, true);
    EXPECT_TRUE(output->reports.empty());
    // Three taps give three reports, each with all five marks. The second tap restores the
    // starting state and is still reported.
    list.didChangeSelection(2, false);
    list.didChangeSelection(2, true);
    list.didChangeSelection(0, true);
    EXPECT_EQ(output->reports, (std::vector<std::vector<bool>>{{false, false, false, false, false},
                                                               {false, false, true, false, false},
                                                               {true, false, true, false, false}}));
    EXPECT_EQ(selectedCount(list.items()), 2u);
}

// Checks the rule for showing the save button and then the editor that applies it. The rule is
// stricter than `savedZoomLevels`, which bends unusable texts into range: here such texts are
// refused so the user can correct them.
TEST(GeofenceVisibilityRange, SaveShowsOnlyForWholeLevelsTheFieldsTakeInOrder)
{
    struct Case {
        std::string from, to;
        bool valid;
    };
    // Both texts must be whole numbers from 1 to 19, and the first must not exceed the second. "5"
    // to "5" is valid as a single level; "20" lies one past the end.
    for (const auto& c : {Case{"1", "19", true}, Case{"5", "5", true}, Case{"6", "5", false}, Case{"0", "5", false},
                          Case{"-1", "5", false}, Case{"3,5", "6", false}, Case{"3.5", "6", false},
                          Case{"", "6", false}, Case{"2", "abc", false}, Case{"2", "20", false}}) {
        EXPECT_EQ(GeofenceVisibilityRangeEditor::isValid(c.from, c.to), c.valid) << c.from << "/" << c.to;
    }

    std::vector<bool> shown;
    std::optional<VisibilityViewModel> saved;
    VisibilityViewModel model;
    model.fromValue = "1";
    model.toValue = "19";
    // The callbacks capture `shown` and `saved` by reference, so both are declared before the
    // editor and outlive it.
    GeofenceVisibilityRangeEditor editor(
        model, [&](bool visible) { shown.push_back(visible); }, [&](VisibilityViewModel changed) { saved = changed; });
    // The range 1 to 19 is valid in itself, but nothing has been edited, so the button is reported
    // hidden and `save` returns false.
    EXPECT_EQ(shown, (std::vector<bool>{false})) << "hidden until a valid edit";
    EXPECT_FALSE(editor.save());
    editor.didChange("6", "5");
    editor.didChange("4", "12");
    // Every edit reports, even when the answer is the same as before: "6" to "5" gives a second
    // false, and "4" to "12" gives true.
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(editor.save());
    ASSERT_TRUE(saved);
    // The edited texts are handed over as typed, still on the 1 to 19 scale; lowering them by one
    // is left to the geofence's own save.
    EXPECT_EQ(saved->fromValue, "4");
    EXPECT_EQ(saved->toValue, "12");
}

} // namespace
