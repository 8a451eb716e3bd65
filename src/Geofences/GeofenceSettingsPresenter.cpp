/*
 * Builds the rows of the geofence or group settings panel and keeps them in step with what the
 * user and the host change. viewDidLoad fills rows_ with what is known at once, then asks for the
 * resource's groups or geofences, whose arrival adds the group row or fills the geofences row.
 * Selecting a row prompts for a name through the view or hands a model to the host, which returns
 * its result through the setters. Edited values live in rows_, while geofence_ and group_ keep
 * what the panel was opened with.
 */
#include "Geofences/GeofenceSettingsPresenter.hpp"

#include "Platform/Colors.hpp"
#include "Platform/Localization.hpp"
#include "Units/ItemActionList/ItemActionListInteractor.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace fleet {

namespace {

// Levels as the fields show them, one above the stored zoom: stored 0 shows as 1 and stored 18 as
// 19.
constexpr std::int64_t lowestRangeLevel = 1;
constexpr std::int64_t highestRangeLevel = 19;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Characters, not bytes: a name of four letters in any script counts four.
std::size_t characterCount(std::string_view text)
{
    // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so masking them
    // with 0xC0 gives 0x80. Counting the other bytes counts code points: "é" is two bytes, 0xC3
    // and 0xA9, and counts one.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// "From" out of "FROM": the first letter upper case, the rest lower case (the keys' texts are
// plain letters in every language file, so bytes of ASCII only are changed).
std::string capitalisedWord(std::string text)
{
    bool first = true;
    for (char& c : text) {
        // A byte of a non-ASCII character passes unchanged but still uses up the first place, so
        // "éTAGE" becomes "étage", not "éTage".
        if (static_cast<unsigned char>(c) >= 0x80) {
            first = false;
            continue;
        }
        c = first ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                  : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        first = false;
    }
    return text;
}

// The rows' glyphs, in "dark_gray_1".
IconImage rowIcon(IconFontCode code, double size)
{
    return IconImage{code, namedColor("dark_gray_1"), size};
}

std::string levelText(std::int64_t level)
{
    // Callers have already added one: a stored 25 arrives as 26 and shows "19", a stored -3
    // arrives as -2 and shows "1".
    return std::to_string(std::clamp<std::int64_t>(level, lowestRangeLevel, highestRangeLevel));
}

} // namespace

std::optional<std::int64_t> decimalInteger(std::string_view text)
{
    std::string_view digits = text;
    // The sign is taken off by hand because std::from_chars accepts no leading plus. "+7" gives 7,
    // and a lone "-" leaves no digits and gives none.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // More digits than 64 bits can hold make from_chars report an error, so such text gives none
    // instead of a wrapped number.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    // At least one digit was found, so text isn't empty and front() is valid.
    return text.front() == '-' ? -value : value;
}

std::string trimmedName(std::string_view text)
{
    // "  Depot A\t" becomes "Depot A": blanks inside the name stay, and text of blanks alone
    // becomes empty.
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

void GeofenceSettingsDependencies::check() const
{
    // The chain stops at the first gap, so the order here decides which name the exception
    // carries. offersNotifications isn't tested, as false is a valid choice.
    const char* missing = !texts             ? "texts"
                          : !accountResource ? "accountResource"
                          : !accountGrants   ? "accountGrants"
                          : !loadGroups      ? "loadGroups"
                          : !loadGeofences   ? "loadGeofences"
                          : !htmlToText      ? "htmlToText"
                                             : nullptr;
    if (missing)
        throw std::invalid_argument(std::string("GeofenceSettingsPresenter: no ") + missing);
}

GeofenceSettingsPresenter::GeofenceSettingsPresenter(GeofenceSettingsDependencies dependencies,
                                                     GeofencesListContent mode, std::optional<Geofence> geofence,
                                                     std::optional<GeofenceGroup> group)
    : dependencies_(std::move(dependencies)), mode_(mode), geofence_(std::move(geofence)), group_(std::move(group))
{
    // Checks the member, since the parameter has been moved from. A throw here means no presenter
    // exists with an empty function to call later.
    dependencies_.check();
}

std::string GeofenceSettingsPresenter::text(std::string_view key) const
{
    return dependencies_.texts->text(key);
}

std::int64_t GeofenceSettingsPresenter::ownResource() const
{
    // The edited item's resource wins. When creating, the account's resource stands in, or 0
    // without a user.
    if (mode_ == GeofencesListContent::geofences && geofence_)
        return geofence_->resourceId;
    if (mode_ == GeofencesListContent::geofencesGroups && group_)
        return group_->resourceId;
    return dependencies_.accountResource().value_or(0);
}

void GeofenceSettingsPresenter::viewDidLoad()
{
    // Both builders take weak_from_this() for the load that follows, so a shared_ptr must already
    // own the presenter; otherwise the loaded list would be dropped on arrival.
    if (mode_ == GeofencesListContent::geofences)
        buildGeofenceRows();
    else
        buildGroupRows();
}

GeofenceSettingsRow GeofenceSettingsPresenter::notificationRow() const
{
    ItemsListViewModel model;
    model.title = text("CREATE_GEOFENCE_NOTIFICATION");
    // The right is asked once, when the row is built; the row keeps that answer until the rows are
    // built again.
    return {GeofenceRowType::createNotification, model, dependencies_.accountGrants(createNotificationsRight)};
}

void GeofenceSettingsPresenter::buildGeofenceRows()
{
    // A new geofence, or one stored without a colour, starts with the first colour of the palette.
    const std::uint32_t initialColor = geofence_ && geofence_->color ? *geofence_->color : geofencePalette.front();
    rows_.clear();
    rows_.push_back({GeofenceRowType::name, NameValueViewModel{text("GEOFENCE_NAME"), std::nullopt,
                                                               geofence_ ? geofence_->name : std::string()}});
    rows_.push_back(
        {GeofenceRowType::color, ColorsViewModel{{geofencePalette.begin(), geofencePalette.end()}, initialColor}});
    const std::string description =
        geofence_ && geofence_->description ? dependencies_.htmlToText(*geofence_->description) : std::string();
    // Keeps the stored description beside the plain text made from it, so that descriptionToSave
    // can tell an untouched description from an edited one.
    stored_ = {geofence_ ? geofence_->description : std::nullopt, description};
    rows_.push_back(
        {GeofenceRowType::description,
         NameValueViewModel{text("GEOFENCE_DESCRIPTION"), text("GEOFENCE_DESCRIPTION_NOT_SET"), description}});
    VisibilityViewModel visibility;
    visibility.title = text("GEOFENCE_VISIBILITY");
    visibility.editIcon = rowIcon(IconFontCode::editIcon, 12);
    visibility.fromValueTitle = capitalisedWord(text("FROM"));
    visibility.toValueTitle = capitalisedWord(text("TO"));
    // Stored levels beyond the server's 0…18 show as the nearest level the fields take.
    visibility.fromValue = geofence_ ? levelText(geofence_->minZoom + 1) : "1";
    // A new geofence starts with the widest range, 1 to 19.
    visibility.toValue = geofence_ ? levelText(geofence_->maxZoom + 1) : "19";
    rows_.push_back({GeofenceRowType::visibility, visibility});
    if (dependencies_.offersNotifications)
        rows_.push_back(notificationRow());
    // The rows are reported before the groups are requested, so a loader that answers at once
    // still finds a complete list to insert into.
    reportRows();
    // Tells the host the starting colour, which no selection would otherwise report.
    if (auto output = moduleOutput.lock())
        output->didChangeColor(initialColor);

    const std::int64_t resource = ownResource();
    // The weak pointer lets the panel go away while the load is running; a late answer then does
    // nothing.
    dependencies_.loadGroups(resource, [weak = weak_from_this()](std::vector<GeofenceGroup> groups) {
        if (auto self = weak.lock())
            self->groupsDidLoad(std::move(groups));
    });
}

void GeofenceSettingsPresenter::groupsDidLoad(std::vector<GeofenceGroup> groups)
{
    const std::int64_t resource = ownResource();
    // Repeats the condition of the request, so a group of another resource is dropped even if the
    // loader hands it over.
    std::erase_if(groups, [resource](const GeofenceGroup& group) { return group.resourceId != resource; });
    // Names compare byte by byte, so "Z" comes before "a"; groups with equal names keep the order
    // they were loaded in.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const GeofenceGroup& a, const GeofenceGroup& b) { return a.name < b.name; });
    allGroups_ = std::move(groups);
    // No row is added for an empty list, and a row already there isn't added twice. allGroups_ has
    // been replaced by then in either case.
    if (allGroups_->empty() || row(GeofenceRowType::group))
        return;
    ItemsListViewModel model;
    model.title = text("GROUP");
    model.directionArrowIcon = rowIcon(IconFontCode::arrowRight, 24);
    if (geofence_)
        for (const auto& group : *allGroups_)
            if (std::find(group.geofenceIDs.begin(), group.geofenceIDs.end(), geofence_->id) != group.geofenceIDs.end())
                model.items.push_back(group.name);
    // Before the notification row, after the range.
    auto at = std::find_if(rows_.begin(), rows_.end(),
                           [](const auto& row) { return row.type == GeofenceRowType::createNotification; });
    // Without a notification row, at is the end and the group row becomes the last. Inserting can
    // move the storage of rows_, so pointers got from row() before this are no longer valid.
    rows_.insert(at, {GeofenceRowType::group, std::move(model)});
    reportRows();
}

void GeofenceSettingsPresenter::buildGroupRows()
{
    rows_.clear();
    rows_.push_back({GeofenceRowType::name,
                     NameValueViewModel{text("GEOFENCE_NAME"), std::nullopt, group_ ? group_->name : std::string()}});
    const std::string description =
        group_ && group_->description ? dependencies_.htmlToText(*group_->description) : std::string();
    stored_ = {group_ ? group_->description : std::nullopt, description};
    rows_.push_back(
        {GeofenceRowType::description,
         NameValueViewModel{text("GEOFENCE_DESCRIPTION"), text("GEOFENCE_DESCRIPTION_NOT_SET"), description}});
    // Unlike the group row, this one is there from the start with no items, so the answer to the
    // load changes its content and not the row count.
    rows_.push_back(
        {GeofenceRowType::geofences, ItemsListViewModel{text("GEOFENCES"), {}, rowIcon(IconFontCode::arrowRight, 24)}});
    if (dependencies_.offersNotifications)
        rows_.push_back(notificationRow());
    reportRows();
    dependencies_.loadGeofences(ownResource(), [weak = weak_from_this()](std::vector<Geofence> geofences) {
        if (auto self = weak.lock())
            self->geofencesDidLoad(std::move(geofences));
    });
}

void GeofenceSettingsPresenter::geofencesDidLoad(std::vector<Geofence> geofences)
{
    const std::int64_t resource = ownResource();
    std::erase_if(geofences, [resource](const Geofence& geofence) { return geofence.resourceId != resource; });
    std::stable_sort(geofences.begin(), geofences.end(), geofenceNameOrder);
    // Kept before the early return below: a new group has no members to list, but didSelectRow
    // still needs the geofences to offer.
    allGeofences_ = std::move(geofences);
    auto* members = row(GeofenceRowType::geofences);
    if (!members || !group_)
        return;
    auto& model = std::get<ItemsListViewModel>(members->item);
    model.items.clear();
    for (const auto& geofence : *allGeofences_)
        if (std::find(group_->geofenceIDs.begin(), group_->geofenceIDs.end(), geofence.id) != group_->geofenceIDs.end())
            model.items.push_back(geofence.name);
    // The number of rows is unchanged, so only the view is told.
    refresh();
}

GeofenceSettingsRow* GeofenceSettingsPresenter::row(GeofenceRowType type)
{
    // The pointer leads into rows_ and holds only until rows are added or rebuilt; use it at once.
    auto found = std::find_if(rows_.begin(), rows_.end(), [type](const auto& row) { return row.type == type; });
    return found == rows_.end() ? nullptr : &*found;
}

void GeofenceSettingsPresenter::reportRows()
{
    if (auto output = moduleOutput.lock())
        output->didUpdateRowsCount(rows_.size());
    refresh();
}

void GeofenceSettingsPresenter::refresh()
{
    // With the view gone the rows still change, and the host can still read them through rows().
    if (auto shown = view.lock())
        shown->update(rows_);
}

std::string GeofenceSettingsPresenter::currentName() const
{
    for (const auto& row : rows_)
        if (row.type == GeofenceRowType::name)
            return std::get<NameValueViewModel>(row.item).value;
    return {};
}

bool GeofenceSettingsPresenter::isAcceptableName(std::string_view text) const
{
    // For a geofence, "A" is enough. For a group, "ab  " has four characters but two once trimmed,
    // so it is refused, while "abcd" passes.
    const std::string trimmed = trimmedName(text);
    if (mode_ == GeofencesListContent::geofences)
        return !trimmed.empty();
    return characterCount(text) >= 4 && characterCount(trimmed) > 3;
}

void GeofenceSettingsPresenter::didSelectRow(std::size_t index)
{
    // The index comes from the view; one past the rows is ignored.
    if (index >= rows_.size())
        return;
    auto output = moduleOutput.lock();
    const GeofenceSettingsRow& chosen = rows_[index];
    switch (chosen.type) {
    case GeofenceRowType::name:
        askName(index);
        break;
    case GeofenceRowType::description:
        if (output)
            output->editDescription(std::get<NameValueViewModel>(chosen.item));
        break;
    case GeofenceRowType::visibility:
        if (output) {
            // The name goes into a copy for the host's editor, so the row's own model stays
            // without it; setVisibility clears it again on the way back.
            VisibilityViewModel model = std::get<VisibilityViewModel>(chosen.item);
            model.geofenceName = currentName();
            output->editVisibility(model);
        }
        break;
    case GeofenceRowType::group:
        if (output && allGroups_ && !allGroups_->empty()) {
            std::vector<SelectableItem> items;
            for (const auto& group : *allGroups_) {
                const bool member = geofence_ && std::find(group.geofenceIDs.begin(), group.geofenceIDs.end(),
                                                           geofence_->id) != group.geofenceIDs.end();
                items.push_back({group, member});
            }
            output->selectItems(items);
        }
        break;
    case GeofenceRowType::geofences:
        // Nothing opens until the load has answered with at least one geofence of this resource.
        if (output && allGeofences_ && !allGeofences_->empty()) {
            std::vector<SelectableItem> items;
            for (const auto& geofence : *allGeofences_) {
                const bool member = group_ && std::find(group_->geofenceIDs.begin(), group_->geofenceIDs.end(),
                                                        geofence.id) != group_->geofenceIDs.end();
                items.push_back({geofence, member});
            }
            output->selectItems(items);
        }
        break;
    case GeofenceRowType::createNotification:
        // A disabled row is refused here as well, so the missing right holds even if the view
        // reports the selection.
        if (!output || !chosen.isEnabled)
            break;
        // With an empty name row the host gets an error text instead of the request to create a
        // notification.
        if (currentName().empty())
            output->showError(text("CREATE_GEOFENCE_NOTIFICATION_WITHOUT_GEOFENCE_NAME_ERROR"));
        else
            output->createNotification(dependencies_.accountResource().value_or(0));
        break;
    // Colours arrive through didSelectColor, so selecting the row itself does nothing.
    case GeofenceRowType::color:
        break;
    }
}

void GeofenceSettingsPresenter::askName(std::size_t index)
{
    auto shown = view.lock();
    if (!shown)
        return;
    // The view receives both closures, so they hold the presenter weakly; a strong pointer would
    // let an open prompt keep it alive.
    std::weak_ptr<GeofenceSettingsPresenter> weak = weak_from_this();
    shown->askName(
        text("GEOFENCE_NAME"), currentName(),
        [weak](const std::string& typed) {
            auto self = weak.lock();
            return self && self->isAcceptableName(typed);
        },
        [weak, index](std::optional<std::string> typed) {
            auto self = weak.lock();
            // The rows may have changed while the prompt was open. The type is checked because
            // std::get throws when the item holds another kind of model.
            if (!self || index >= self->rows_.size() || self->rows_[index].type != GeofenceRowType::name)
                return;
            auto& model = std::get<NameValueViewModel>(self->rows_[index].item);
            if (!typed || !self->isAcceptableName(*typed)) {
                // Cancelling with no name yet asks the host to close the panel; with a name
                // already there, cancelling just keeps it.
                if (model.value.empty())
                    if (auto output = self->moduleOutput.lock())
                        output->didRequestClose();
                return;
            }
            model.value = trimmedName(*typed);
            self->refresh();
        });
}

void GeofenceSettingsPresenter::didSelectColor(std::uint32_t color)
{
    auto* colors = row(GeofenceRowType::color);
    // The group panel has no colour row, so a colour is ignored there and the host hears nothing.
    if (!colors)
        return;
    if (auto output = moduleOutput.lock())
        output->didChangeColor(color);
    std::get<ColorsViewModel>(colors->item).selectedColor = color;
}

std::optional<std::string> GeofenceSettingsPresenter::descriptionToSave() const
{
    const auto found = std::find_if(rows_.begin(), rows_.end(),
                                    [](const auto& row) { return row.type == GeofenceRowType::description; });
    // No description row exists before viewDidLoad, and the caller then gets none.
    if (found == rows_.end())
        return std::nullopt;
    const std::string& shown = std::get<NameValueViewModel>(found->item).value;
    // The row shows the stored text read as mark-up; saved unchanged, that reading would lose the
    // mark-up (or turn escaped mark-up into tags), so the stored text goes back as it was.
    if (stored_.description && shown == stored_.shownAs)
        return stored_.description;
    // An emptied description comes back as an empty string, not as none. If "<b>Gate</b>" was
    // shown as "Gate", leaving it returns the marked-up text, and typing "Gate 2" returns "Gate
    // 2".
    return shown;
}

void GeofenceSettingsPresenter::setDescription(const NameValueViewModel& model)
{
    auto* description = row(GeofenceRowType::description);
    if (!description)
        return;
    // Replaces the whole model, title and placeholder included, so the host must pass back a
    // complete one, such as the one it got from editDescription.
    description->item = model;
    refresh();
}

void GeofenceSettingsPresenter::setVisibility(const VisibilityViewModel& model)
{
    auto* visibility = row(GeofenceRowType::visibility);
    if (!visibility)
        return;
    VisibilityViewModel shown = model;
    // Rewrites the number in plain form, so "+07" becomes "7". Empty or non-numeric text falls
    // back to the widest end: "1" here, "19" for the upper field.
    shown.fromValue = std::to_string(decimalInteger(model.fromValue).value_or(lowestRangeLevel));
    shown.toValue = std::to_string(decimalInteger(model.toValue).value_or(highestRangeLevel));
    shown.geofenceName.clear();
    visibility->item = std::move(shown);
    refresh();
}

void GeofenceSettingsPresenter::setGroups(const std::vector<GeofenceGroup>& groups)
{
    // The local variable hides the method of the same name, hence this->. Before the groups have
    // loaded there is no such row, and the call does nothing.
    auto* row = this->row(GeofenceRowType::group);
    if (!row)
        return;
    auto& model = std::get<ItemsListViewModel>(row->item);
    model.items.clear();
    for (const auto& group : groups)
        model.items.push_back(group.name);
    refresh();
}

void GeofenceSettingsPresenter::setGeofences(const std::vector<Geofence>& geofences)
{
    auto* row = this->row(GeofenceRowType::geofences);
    if (!row)
        return;
    auto& model = std::get<ItemsListViewModel>(row->item);
    // The names replace the old ones, so an empty selection leaves the row without items.
    model.items.clear();
    for (const auto& geofence : geofences)
        model.items.push_back(geofence.name);
    refresh();
}

} // namespace fleet
