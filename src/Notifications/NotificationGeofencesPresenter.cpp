/*
 * Drives the step where geofences are picked for a notification rule, either for a rule being
 * edited or for one being created. Loaded rows are matched against the keys in the rule's
 * settings, and search and segment changes then work on that in-memory state without another load.
 * Leaving the step hands edited settings back through a callback, while saving asks for a name,
 * fills the transfer model and sends a create request. The outcome of that request comes back
 * through separate saved and failed calls, which also end the period in which a second create is
 * refused.
 */
#include "Notifications/NotificationGeofencesModule.hpp"

#include "Platform/Localization.hpp"
#include "Storage/StoredItemQueries.hpp"
#include "Storage/StoredNameOrder.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

namespace fleet {

namespace {

// Cuts the text at commas and drops empty pieces, so "5_1,,5_2" gives two keys and an empty text
// gives none. Order and duplicates are kept; didLoad deals with repeats.
std::vector<std::string> splitKeys(const std::string& text)
{
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start <= text.size()) {
        // With no further comma, find returns npos and min turns it into the text's size. The last
        // piece then ends there, and start becomes size + 1, which ends the loop.
        const std::size_t end = std::min(text.find(',', start), text.size());
        if (end > start)
            keys.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return keys;
}

// An empty text counts as blank too, because all_of is true over an empty range.
bool isBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    });
}

} // namespace

// Resource 12 with geofence 3 gives "12_3". didLoad compares this text exactly with the entries of
// "geozone_ids", so changing the format would unselect the geofences of existing rules.
std::string geofenceRuleKey(const Geofence& geofence)
{
    return std::to_string(geofence.resourceId) + "_" + std::to_string(geofence.id);
}

// True for a nonzero whole "type", whether it is a number or text. Settings that aren't an object,
// or a type that is missing or can't be read, give false, so the step falls back to the inside
// segment.
bool watchesOutside(const Json& settings)
{
    if (!settings.is_object())
        return false;
    const auto found = settings.find("type");
    if (found == settings.end())
        return false;
    // An edited rule has it as text, a created one as a number: both are read.
    if (found->is_number_integer())
        return found->get<std::int64_t>() != 0;
    // Only finite whole values count: 1.0 is true, while 0.0 and 0.5 are false.
    if (found->is_number_float()) {
        const double value = found->get<double>();
        return std::isfinite(value) && value == std::trunc(value) && value != 0;
    }
    if (!found->is_string())
        return false;
    const std::string& text = found->get_ref<const std::string&>();
    std::int64_t value = 0;
    // from_chars accepts a minus sign but no leading plus, so a plus is stepped over first and
    // "+1" reads as 1.
    const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    // The number must take up the whole text: "1" is true, while "0", "1a" and an empty text are
    // false.
    return error == std::errc() && end == text.data() + text.size() && begin != end && value != 0;
}

void NotificationGeofencesDependencies::check() const
{
    if (!loadGeofences)
        throw std::invalid_argument("NotificationGeofencesPresenter: no loadGeofences");
    if (!texts)
        throw std::invalid_argument("NotificationGeofencesPresenter: no texts");
}

NotificationGeofencesPresenter::NotificationGeofencesPresenter(
    NotificationGeofencesDependencies dependencies, std::shared_ptr<NotificationGeofencesRouterInput> router,
    std::optional<Json> settings, std::function<void(const Json&)> settingsChanged,
    std::shared_ptr<AddNotificationTransferModel> transferModel)
    : dependencies_(std::move(dependencies)), router_(std::move(router)), settings_(std::move(settings)),
      settingsChanged_(std::move(settingsChanged)), transferModel_(std::move(transferModel))
{
    // The check has to run on the member, since the constructor's parameter has already been moved
    // from.
    dependencies_.check();
    if (!router_)
        throw std::invalid_argument("NotificationGeofencesPresenter: no router");
}

void NotificationGeofencesPresenter::viewDidLoad()
{
    if (auto view = view_.lock()) {
        view->setupView();
        view->setSaveButtonHidden(true);
        view->showLoading();
    }
    // The load holds only a weak pointer, so a reply that arrives after the presenter is gone is
    // ignored and doesn't keep it alive.
    std::weak_ptr<NotificationGeofencesPresenter> weak = weak_from_this();
    dependencies_.loadGeofences(
        [weak](std::optional<std::vector<NotificationGeofenceRow>> rows, std::optional<NetworkServiceError> error) {
            if (auto self = weak.lock())
                self->didLoad(std::move(rows), std::move(error));
        });
    inGeofence_ = !(settings_ && watchesOutside(*settings_));
    if (auto view = view_.lock())
        view->showSegment(inGeofence_ ? 0 : 1);
}

// Does the sorting and name folding once for the whole list, so that later searches only compare
// text that is already folded.
std::vector<NotificationGeofenceRow> NotificationGeofencesPresenter::prepareRows(std::vector<Geofence> geofences)
{
    sortInNameOrder(geofences, [](const Geofence& geofence) -> const Geofence& { return geofence; });
    std::vector<NotificationGeofenceRow> rows;
    rows.reserve(geofences.size());
    for (auto& geofence : geofences) {
        // The key and folded name must be taken before the geofence is moved into its row.
        std::string key = geofenceRuleKey(geofence);
        std::string folded = NameSearchTerm::folded(geofence.name);
        rows.push_back({std::move(geofence), std::move(key), std::move(folded), false});
    }
    return rows;
}

// Applies the rule's saved selection to the loaded rows. loaded_ is set only on success, and
// didTapBack relies on it to tell an empty selection from a list that never arrived.
void NotificationGeofencesPresenter::didLoad(std::optional<std::vector<NotificationGeofenceRow>> rows,
                                             std::optional<NetworkServiceError> error)
{
    auto view = view_.lock();
    if (view)
        view->hideLoading();
    if (error || !rows) {
        // The step stays, empty; leaving it hands nothing back, so the rule keeps its geofences.
        if (view && error)
            view->showError(error->localizedDescription(*dependencies_.texts));
        return;
    }
    std::vector<std::string> wanted;
    if (settings_ && settings_->is_object())
        if (const auto ids = settings_->find("geozone_ids"); ids != settings_->end() && ids->is_string())
            wanted = splitKeys(ids->get<std::string>());
    const std::unordered_set<std::string> wantedKeys(wanted.begin(), wanted.end());
    std::unordered_set<std::string> listed;
    rows_ = std::move(*rows);
    for (auto& row : rows_) {
        row.isSelected = wantedKeys.count(row.key) > 0;
        if (row.isSelected)
            listed.insert(row.key);
    }
    // Keys of the rule that match no loaded row are kept, once each and in their order, so that
    // chosenKeys can write them back. With "1_2,1_9,1_9" and only 1_2 loaded, that row is selected
    // and unlistedKeys_ holds one 1_9.
    unlistedKeys_.clear();
    for (const auto& key : wanted)
        if (!listed.count(key) && std::find(unlistedKeys_.begin(), unlistedKeys_.end(), key) == unlistedKeys_.end())
            unlistedKeys_.push_back(key);
    loaded_ = true;
    show(true);
}

// Returns indexes into rows, selected ones first, each group in its existing order. For A, B and C
// with B selected the result is 1, 0, 2. An empty term matches every row.
std::vector<std::size_t> NotificationGeofencesPresenter::shownRows(const std::vector<NotificationGeofenceRow>& rows,
                                                                   const std::string& foldedTerm)
{
    std::vector<std::size_t> checked;
    std::vector<std::size_t> rest;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!foldedTerm.empty() && rows[i].foldedName.find(foldedTerm) == std::string::npos)
            continue;
        (rows[i].isSelected ? checked : rest).push_back(i);
    }
    checked.insert(checked.end(), rest.begin(), rest.end());
    return checked;
}

void NotificationGeofencesPresenter::show(bool scrollToTop)
{
    shown_ = shownRows(rows_, foldedTerm_);
    if (auto view = view_.lock())
        view->showRows(shown_, scrollToTop);
}

void NotificationGeofencesPresenter::didSelectSegment(int segment)
{
    inGeofence_ = segment == 0;
}

void NotificationGeofencesPresenter::searchTextDidChange(const std::string& text)
{
    foldedTerm_ = NameSearchTerm::folded(text);
    show(true);
}

// The row is an index into rows_, not a place in the shown order. The list isn't shown again here,
// so a toggled row keeps its place until the next search.
void NotificationGeofencesPresenter::didToggle(std::size_t row, bool isSelected)
{
    if (row >= rows_.size())
        return;
    rows_[row].isSelected = isSelected;
    // Without a transfer model there is nothing to create, so the save button stays hidden as
    // viewDidLoad left it.
    if (!transferModel_)
        return;
    const bool any = std::any_of(rows_.begin(), rows_.end(), [](const auto& each) { return each.isSelected; });
    if (auto view = view_.lock())
        view->setSaveButtonHidden(!any);
}

// Joins the selected rows' keys, then the unlisted ones, with commas. Rows hidden by the search
// still count, because rows_ is read rather than shown_. Nothing chosen gives an empty text.
std::string NotificationGeofencesPresenter::chosenKeys() const
{
    std::string keys;
    auto add = [&](const std::string& key) { keys += (keys.empty() ? "" : ",") + key; };
    for (const auto& row : rows_)
        if (row.isSelected)
            add(row.key);
    for (const auto& key : unlistedKeys_)
        add(key);
    return keys;
}

void NotificationGeofencesPresenter::didTapBack()
{
    if (settings_ && loaded_ && settingsChanged_) {
        // Starting from a copy keeps the other members of the rule's settings; only the two
        // written below are replaced.
        Json changed = settings_->is_object() ? *settings_ : Json::object();
        changed["geozone_ids"] = chosenKeys();
        changed["type"] = inGeofence_ ? "0" : "1";
        settingsChanged_(changed);
    }
    router_->close();
}

void NotificationGeofencesPresenter::didTapSave()
{
    auto view = view_.lock();
    if (!transferModel_ || !view || creating_)
        return;
    const auto& texts = *dependencies_.texts;
    std::weak_ptr<NotificationGeofencesPresenter> weak = weak_from_this();
    view->showNamePrompt(texts.text("NOTIFICATION_INPUT_NAME"), texts.text("NOTIFICATION_CREATE"), texts.text("CANCEL"),
                         [weak](std::optional<std::string> name) {
                             if (auto self = weak.lock(); self && name)
                                 self->create(*name);
                         });
}

// The interactor, owner and account resource are not required by the dependency check, so they are
// tested here; if one is missing or yields nothing, the call ends without a request.
void NotificationGeofencesPresenter::create(const std::string& name)
{
    if (isBlank(name) || !transferModel_ || !dependencies_.interactor || !dependencies_.owner ||
        !dependencies_.accountResource)
        return;
    const auto owner = dependencies_.owner();
    const auto account = dependencies_.accountResource();
    if (!owner || !account)
        return;
    // The model must be filled before send is built, because the lambda's capture calls
    // notificationParams on it at that moment. Inside gives type 0 with "OR", outside type 1 with
    // "AND".
    transferModel_->name = name;
    transferModel_->controlTypeSettings = {
        {"geozone_ids", chosenKeys()}, {"type", inGeofence_ ? 0 : 1}, {"lo", inGeofence_ ? "OR" : "AND"}};
    auto send = [weak = weak_from_this(), resource = *account,
                 params = transferModel_->notificationParams(*owner, *dependencies_.texts),
                 kind = std::string(rawValue(transferModel_->controlType))](bool registerEvents) {
        // creating_ is tested again here because the answer to the question can come well after
        // didTapSave made its own test.
        auto self = weak.lock();
        if (!self || self->creating_)
            return;
        // One create at a time: the loading view covers the step until the server answers.
        self->creating_ = true;
        if (auto view = self->view_.lock())
            view->showLoading();
        self->dependencies_.interactor->createNotification(resource, params, {{"notification_type", kind}},
                                                           registerEvents);
    };
    auto view = view_.lock();
    // When registration isn't offered, or there is no view to ask in, the request goes out at once
    // with event registration off.
    if (!view || !dependencies_.offersEventRegistration || !dependencies_.offersEventRegistration()) {
        send(false);
        return;
    }
    const auto& texts = *dependencies_.texts;
    view->showQuestion(texts.text("ENABLE_REGISTRATION_OF_EVENTS"),
                       texts.text("ENABLE_REGISTRATION_OF_EVENTS_DESCRIPTION"), texts.text("NO"), texts.text("YES"),
                       send);
}

void NotificationGeofencesPresenter::notificationSaved()
{
    creating_ = false;
    if (auto view = view_.lock())
        view->hideLoading();
    router_->closeToNotificationSettings();
}

void NotificationGeofencesPresenter::notificationRequestFailed(const NetworkServiceError& error)
{
    // Clearing the flag lets the user save again; the step stays open with its selection.
    creating_ = false;
    if (auto view = view_.lock()) {
        view->hideLoading();
        view->showError(error.localizedDescription(*dependencies_.texts));
    }
}

} // namespace fleet
