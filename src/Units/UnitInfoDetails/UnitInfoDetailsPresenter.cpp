/*
 * Turns one unit's stored and server data into the rows of a table, and turns clicks on those rows
 * into calls, copies and links. The interactor runs a chain: data flags, stored unit, vehicle
 * types, unit details, then observation of the store. Its results reach the presenter through a
 * weak output, and the presenter rebuilds the sections and hands them to the view. Each step of
 * the chain goes back to the main queue and compares its generation number with the current one
 * before it changes state. The free functions above both classes map table rows to items and find
 * live links in a value.
 */
#include "Units/UnitInfoDetails/UnitInfoDetailsPresenter.hpp"

#include "Monitoring/MonitoringRequests.hpp"
#include "Monitoring/UnitInfoService.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/ItemEventsManagementSpec.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Localization.hpp"
#include "Storage/DataStorage.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace fleet {

// ---- the table's rows --------------------------------------------------------------------

namespace unitInfoTable {

// With sections of 3, 2 and 4 items, the first open and the second closed, the counts are 4, 1 and
// 4. A lone section is also the last one, so it gets no header.
int rowCount(const UnitInfoSections& sections, int section)
{
    if (section < 0 || section >= static_cast<int>(sections.size()))
        return 0;
    // Sections are held through pointers and read without a null check, so each entry must point
    // to a model.
    const auto& model = *sections[static_cast<std::size_t>(section)];
    const int items = static_cast<int>(model.unitModels.size());
    // Decided before `isExpanded` is read: a closed flag on the last section hides nothing.
    if (section == static_cast<int>(sections.size()) - 1)
        return items;
    return model.isExpanded ? items + 1 : 1;
}

bool isHeader(const UnitInfoSections& sections, int section, int row)
{
    // The cast to int comes before the subtraction: for an empty list the bound is -1 and no row
    // matches, where an unsigned size would wrap to a huge number.
    return section >= 0 && section < static_cast<int>(sections.size()) - 1 && row == 0;
}

// The result points into `sections`, so it is good only until the sections are rebuilt or cleared;
// callers use it at once and do not keep it.
const UnitInfoCellModel* item(const UnitInfoSections& sections, int section, int row)
{
    // The row count also hides the items of a closed section: its count is 1, so row 1 gives null
    // although the item exists.
    if (section < 0 || section >= static_cast<int>(sections.size()) || row < 0 || row >= rowCount(sections, section))
        return nullptr;
    const auto& model = *sections[static_cast<std::size_t>(section)];
    const bool last = section == static_cast<int>(sections.size()) - 1;
    // Under a header, row 3 shows item 2; row 0 is the header itself and becomes -1, which the
    // next check turns into null.
    const int index = last ? row : row - 1;
    if (index < 0 || index >= static_cast<int>(model.unitModels.size()))
        return nullptr;
    return &model.unitModels[static_cast<std::size_t>(index)];
}

} // namespace unitInfoTable

namespace {

// A fixed set rather than std::isspace: the answer does not depend on the locale, and bytes of a
// multi-byte UTF-8 character never match.
bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Non-ASCII bytes do not end an address, so a path with accented letters stays in one piece.
bool endsAddress(char c)
{
    return isAsciiSpace(c) || c == '<' || c == '>' || c == '"';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of "http://" or "https://" (any letter case) at the start of `rest`; 0 for none.
std::size_t schemeLength(std::string_view rest)
{
    // std::tolower is undefined for negative values other than EOF, and bytes of UTF-8 text can be
    // negative as plain char; hence the cast.
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    static constexpr std::string_view http = "http";
    // The size is tested first because std::equal reads four characters of `rest` without knowing
    // where it ends.
    if (rest.size() < http.size() ||
        !std::equal(http.begin(), http.end(), rest.begin(), [&](char a, char b) { return a == lower(b); }))
        return 0;
    std::size_t at = http.size();
    if (at < rest.size() && lower(rest[at]) == 's')
        ++at;
    return rest.substr(at).starts_with("://") ? at + 3 : 0;
}

// The end of an international number starting at `at` ("+" and a digit, then at least five
// digits or single blanks, dots, dashes or brackets each followed by a digit or "("); `at`
// itself when there is none.
std::size_t numberEnd(std::string_view text, std::size_t at)
{
    if (at + 1 >= text.size() || text[at] != '+' || !isDigit(text[at + 1]))
        return at;
    // The plus and the first digit are already taken and are not counted in `parts`. "+12345" has
    // 4 parts and is refused, "+123456" has 5 and passes; separators count as parts too.
    std::size_t end = at + 2;
    int parts = 0;
    while (end < text.size()) {
        const char c = text[end];
        const bool separator = c == ' ' || c == '.' || c == '-' || c == '(' || c == ')';
        // A separator is taken only when a digit or "(" follows, so in "+1 234 567." the final dot
        // stays outside the number. Two blanks in a row end it as well.
        if (!isDigit(c) && !(separator && end + 1 < text.size() && (isDigit(text[end + 1]) || text[end + 1] == '(')))
            break;
        ++end;
        ++parts;
    }
    // Returning `at` is the sign for "no number" that the caller tests with `end == at`.
    return parts >= 5 ? end : at;
}

} // namespace

// Web addresses with an explicit http or https scheme (any other scheme stays plain text), and
// international numbers. One pass over the text, never recursing per character: a message may
// hold megabytes.
std::vector<ValueLink> detectValueLinks(const std::string& value)
{
    // A view makes each substr in the pass free of copying; on the string itself, every "h" would
    // copy the rest of the text.
    const std::string_view text(value);
    std::vector<ValueLink> links;
    // Positions count UTF-16 code units, as the view's text does: a continuation byte adds
    // none, a four-byte character two. Counted up to `counted` as the pass moves on.
    std::size_t counted = 0;
    int units = 0;
    auto unitsAt = [&](std::size_t at) {
        for (; counted < at; ++counted) {
            const auto c = static_cast<unsigned char>(text[counted]);
            // A four-byte character adds 2 for its lead byte and 0 for the three that follow,
            // matching its surrogate pair in UTF-16.
            units += (c & 0xC0) == 0x80 ? 0 : c >= 0xF0 ? 2 : 1;
        }
        return units;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        std::size_t end = at;
        std::string url;
        std::size_t shownEnd = at;
        if (c == 'h' || c == 'H') {
            const std::size_t scheme = schemeLength(text.substr(at));
            if (scheme > 0 && at + scheme < text.size() && !endsAddress(text[at + scheme])) {
                end = at + scheme;
                while (end < text.size() && !endsAddress(text[end]))
                    ++end;
                shownEnd = end;
                // Closing punctuation belongs to the sentence, not to the address.
                while (shownEnd > at && std::string_view(".,;:!?)").find(text[shownEnd - 1]) != std::string_view::npos)
                    --shownEnd;
                url.assign(text.substr(at, shownEnd - at));
                // The scheme in lower case, as the presenter compares it.
                for (std::size_t i = 0; i < url.size() && url[i] != ':'; ++i)
                    url[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
            }
        } else if (c == '+') {
            end = numberEnd(text, at);
            shownEnd = end;
            if (end > at)
                url = unitInfo::telephoneLink(std::string(text.substr(at, end - at)));
        }
        // Nothing matched here, so the pass moves on by one byte. A match has `end` beyond `at`,
        // so the loop advances either way.
        if (end == at) {
            ++at;
            continue;
        }
        // An empty link from telephoneLink leaves the number as plain text, yet the pass still
        // skips over it.
        if (!url.empty()) {
            // The start is taken before the end because `unitsAt` cannot go back.
            const int start = unitsAt(at);
            links.push_back({start, unitsAt(shownEnd) - start, std::move(url)});
        }
        at = end;
    }
    return links;
}

// ---- interactor --------------------------------------------------------------------------

UnitInfoDetailsInteractor::UnitInfoDetailsInteractor(Unit unit, UnitInfoDetailsDependencies dependencies,
                                                     const Localization& texts)
    : unit_(std::move(unit)), dependencies_(std::move(dependencies)), texts_(texts)
{
    // Made once and kept when the tab moves to another unit. Without a factory it stays null, and
    // loadUnitInfo answers with what is already held.
    if (dependencies_.makeUnitInfoService)
        unitInfoService_ = dependencies_.makeUnitInfoService();
}

// Asked anew for each build, so a changed user setting or the current server time shows at the
// next rebuild. Absent callbacks give no measure units, time 0 and messages off.
UnitInfoContext UnitInfoDetailsInteractor::context() const
{
    UnitInfoContext context;
    if (dependencies_.currentUser)
        if (auto user = dependencies_.currentUser())
            context.userMeasureUnits = user->measureUnits;
    context.serverTime = dependencies_.serverTime ? dependencies_.serverTime() : 0;
    context.isMessagesServiceEnabled =
        dependencies_.isMessagesServiceEnabled && dependencies_.isMessagesServiceEnabled();
    return context;
}

// The queued step holds the interactor weakly, so closing the tab drops it; during the step `self`
// keeps the object alive. Without a main queue the step is discarded, not run in place. It relies
// on weak_from_this, so it cannot work from the constructor.
void UnitInfoDetailsInteractor::hop(std::function<void(UnitInfoDetailsInteractor&)> step)
{
    if (!dependencies_.mainQueue)
        return;
    dependencies_.mainQueue->async([weak = weak_from_this(), step = std::move(step)] {
        if (auto self = weak.lock())
            step(*self);
    });
}

// The completion is not moved to the main queue here: without an action factory it runs at once in
// the caller, otherwise from the request's callback. Callers that touch state must hop themselves.
void UnitInfoDetailsInteractor::sendFlags(std::int64_t unitId, int mode, std::uint64_t flags,
                                          std::function<void(bool ok)> completion)
{
    if (!dependencies_.actions) {
        if (completion)
            completion(false);
        return;
    }
    ItemEventsManagementSpec spec{UpdateDataFlagsRequestInfo::id(unitId), static_cast<UpdateDataFlagsRequestMode>(mode),
                                  flags, std::nullopt};
    updateDataFlags(
        *dependencies_.actions, dependencies_.storage, spec,
        [completion = std::move(completion)](std::optional<std::vector<std::int64_t>> ids) {
            // Success means a list of ids came back at all; an empty list still counts as success.
            if (completion)
                completion(ids.has_value());
        },
        "UnitInfoDetailsInteractor")
        ->execute();
}

void UnitInfoDetailsInteractor::subscribeToUnitData()
{
    // A new number makes all earlier loads stale, even for the same unit. If unit A loads under 3
    // and the tab moves to B under 4, A's late reply still carries 3 and is dropped.
    const std::uint64_t generation = ++generation_;
    const std::int64_t unitId = unit_.id;
    sendFlags(unitId, static_cast<int>(UpdateDataFlagsRequestMode::add), detailFlags,
              [weak = weak_from_this(), generation](bool ok) {
                  auto self = weak.lock();
                  if (!self)
                      return;
                  if (!ok) {
                      // A refused subscription ends the chain: no details are loaded and no
                      // observation starts until the next subscription.
                      self->hop([generation](UnitInfoDetailsInteractor& me) {
                          if (!me.isCurrent(generation))
                              return;
                          if (auto output = me.output.lock())
                              output->didFailToLoad(me.texts_.text("UNIT_INFO_LOAD_FAILED"));
                      });
                      return;
                  }
                  // The reply's items are stored: the unit is read back from the store.
                  auto read = [self, generation](std::optional<Unit> stored) {
                      self->hop([generation, stored = std::move(stored)](UnitInfoDetailsInteractor& me) {
                          if (!me.isCurrent(generation))
                              return;
                          // When the store has no such unit, the one already held is kept and the
                          // load goes on with it.
                          if (stored && stored->id == me.unit_.id)
                              me.unit_ = *stored;
                          me.loadTypeLibrary(generation);
                      });
                  };
                  // Without a store the same callback runs with no unit, so the chain continues
                  // along one path in both cases.
                  if (self->dependencies_.storage)
                      self->dependencies_.storage->getUnit(self->unit_.id, read);
                  else
                      read(std::nullopt);
              });
}

void UnitInfoDetailsInteractor::loadTypeLibrary(std::uint64_t generation)
{
    // The vehicle types do not depend on the unit, so one good reply serves later units too. After
    // a failed reply the cache stays empty and the next subscription asks again.
    if (vehicleTypes_ || !dependencies_.actions) {
        if (vehicleTypes_)
            unitInfo::applyVehicleClassName(unit_, *vehicleTypes_);
        loadUnitInfo(generation);
        return;
    }
    dependencies_.actions
        ->makeAction("file/type_library", Json::object(),
                     [weak = weak_from_this(), generation](const NetworkResult& result) {
                         // Parsing happens in the reply's callback, before the hop, so the main
                         // queue only receives the finished list.
                         auto parsed = unitInfo::parseTypeLibraryReply(result);
                         auto self = weak.lock();
                         if (!self)
                             return;
                         std::optional<std::vector<VehicleType>> types;
                         if (parsed.isSuccess())
                             types = std::move(parsed.value());
                         self->hop([generation, types = std::move(types)](UnitInfoDetailsInteractor& me) {
                             if (!me.isCurrent(generation))
                                 return;
                             if (types) {
                                 me.vehicleTypes_ = types;
                                 unitInfo::applyVehicleClassName(me.unit_, *types);
                             }
                             // A failed library only leaves the vehicle class as the server sent it.
                             me.loadUnitInfo(generation);
                         });
                     })
        ->execute();
}

void UnitInfoDetailsInteractor::loadUnitInfo(std::uint64_t generation)
{
    // Both the service and the path without one end in this callback, so the checks, the output
    // and the start of the observation exist once.
    auto finish = [weak = weak_from_this(), generation](Unit unit, std::optional<std::string> hwName,
                                                        std::optional<SensorTexts> sensors) {
        auto self = weak.lock();
        if (!self)
            return;
        self->hop([generation, unit = std::move(unit), hwName = std::move(hwName),
                   sensors = std::move(sensors)](UnitInfoDetailsInteractor& me) mutable {
            if (!me.isCurrent(generation) || unit.id != me.unit_.id)
                return;
            // The incoming unit replaces the held one whole, so the class name has to be put on it
            // again before the move.
            if (me.vehicleTypes_)
                unitInfo::applyVehicleClassName(unit, *me.vehicleTypes_);
            // All three members are set before the output is told, because it receives references
            // to them.
            me.unit_ = std::move(unit);
            me.hwName_ = std::move(hwName);
            me.sensorsInfo_ = std::move(sensors);
            if (auto output = me.output.lock())
                output->didLoadInfo(me.unit_, me.hwName_, me.sensorsInfo_);
            // Observation starts last, after the first complete set of details has been handed
            // over.
            me.observeUnit(generation);
        });
    };
    // The held values still go through the hop, so the output is not called from inside this
    // method.
    if (!unitInfoService_) {
        finish(unit_, hwName_, sensorsInfo_);
        return;
    }
    const auto units = context().userMeasureUnits.value_or(MeasureUnitsType::si);
    unitInfoService_->loadUnitInfo(unit_, hwName_, sensorsInfo_, static_cast<int>(units), std::move(finish));
}

void UnitInfoDetailsInteractor::observeUnit(std::uint64_t generation)
{
    if (!dependencies_.storage)
        return;
    auto weak = weak_from_this();
    dependencies_.storage->observeUnitObject(
        unit_.id, {},
        [weak, generation](const ItemChange<Unit>& change) {
            auto self = weak.lock();
            if (!self)
                return;
            if (change.kind != ItemChange<Unit>::Kind::change || !change.value) {
                // The observation is given up after an error or a deletion, and the output is not
                // told: the table keeps its last sections. Other kinds, and a change without a
                // value, are ignored.
                if (change.kind == ItemChange<Unit>::Kind::error || change.kind == ItemChange<Unit>::Kind::deleted)
                    self->hop([generation](UnitInfoDetailsInteractor& me) {
                        if (me.isCurrent(generation))
                            me.token_.reset();
                    });
                return;
            }
            // The unit is copied into the step because the step may run after this callback has
            // returned, when `change` may be gone.
            self->hop([generation, unit = *change.value](UnitInfoDetailsInteractor& me) mutable {
                if (!me.isCurrent(generation) || unit.id != me.unit_.id)
                    return;
                if (me.vehicleTypes_)
                    unitInfo::applyVehicleClassName(unit, *me.vehicleTypes_);
                me.unit_ = std::move(unit);
                // A stored change brings only the unit; the device type's name and the sensor
                // texts are those of the last load.
                if (auto output = me.output.lock())
                    output->didLoadInfo(me.unit_, me.hwName_, me.sensorsInfo_);
            });
        },
        [weak, generation](DataStorageUpdateToken token) {
            auto self = weak.lock();
            if (!self)
                return;
            // std::function needs a callable that can be copied, so the token travels in a shared
            // pointer and is moved out once. If the generation is stale, the token is destroyed
            // with the step instead of being kept.
            auto shared = std::make_shared<DataStorageUpdateToken>(std::move(token));
            self->hop([generation, shared](UnitInfoDetailsInteractor& me) {
                if (me.isCurrent(generation))
                    me.token_ = std::move(*shared);
            });
        });
}

// Sends the flags without waiting for an answer. The generation and the observation token stay as
// they are.
void UnitInfoDetailsInteractor::unsubscribeFromUnitData()
{
    sendFlags(unit_.id, static_cast<int>(UpdateDataFlagsRequestMode::redefine), monitoringFlags, {});
}

void UnitInfoDetailsInteractor::update(const Unit& unit)
{
    // Must come before `unit_` is replaced, or the flags of the new unit would be reset and the
    // old one would stay on the extended set.
    sendFlags(unit_.id, static_cast<int>(UpdateDataFlagsRequestMode::redefine), monitoringFlags, {});
    token_.reset();
    hwName_.reset();
    sensorsInfo_.reset();
    unit_ = unit;
    // Comes last because it reads the id from `unit_` and raises the generation that cuts off the
    // old unit's replies.
    subscribeToUnitData();
}

// ---- presenter ---------------------------------------------------------------------------

UnitInfoDetailsPresenter::UnitInfoDetailsPresenter(std::shared_ptr<UnitInfoDetailsInteractor> interactor,
                                                   const Localization& texts)
    : interactor_(std::move(interactor)), texts_(texts)
{
}

// The presenter owns the interactor, which points back weakly, so there is no ownership cycle.
// View and banner host are weak too: the caller must keep the returned presenter alive. Nothing is
// loaded until viewDidLoad.
std::shared_ptr<UnitInfoDetailsPresenter> makeUnitInfoDetailsModule(std::weak_ptr<UnitInfoDetailsViewInput> view,
                                                                    Unit unit,
                                                                    std::weak_ptr<UnitInfoBannerHost> container,
                                                                    UnitInfoDetailsDependencies dependencies,
                                                                    const Localization& texts)
{
    auto interactor = std::make_shared<UnitInfoDetailsInteractor>(std::move(unit), std::move(dependencies), texts);
    auto presenter = std::make_shared<UnitInfoDetailsPresenter>(interactor, texts);
    presenter->view = std::move(view);
    presenter->container = std::move(container);
    interactor->output = presenter;
    return presenter;
}

void UnitInfoDetailsPresenter::viewDidLoad()
{
    if (auto view = this->view.lock()) {
        view->setupInitialState();
        showWhileLoading(*view);
    }
    // Set even when the view is gone, and before the request, so a viewWillAppear that follows
    // does not subscribe twice.
    isSubscribed_ = true;
    interactor_->subscribeToUnitData();
}

void UnitInfoDetailsPresenter::showWhileLoading(UnitInfoDetailsViewInput& view)
{
    // The details' load passes through the server and the store, which a large fleet's poll
    // writes can keep busy for many seconds: what the card already holds does not wait.
    const Unit& unit = interactor_->unit();
    // An empty name is taken as the sign that the unit came without its data.
    if (!unit.name.empty()) {
        // std::exchange reads and clears the flag in one go, so hideLoading is called only after a
        // matching showLoading.
        if (std::exchange(isLoadingShown_, false))
            view.hideLoading();
        // The device type's name and sensor texts are not passed yet; didLoadInfo rebuilds the
        // sections with them.
        models_ = unitInfo::buildSections(unit, std::nullopt, std::nullopt, interactor_->context(), models_, texts_);
        view.update(models_);
        return;
    }
    if (!std::exchange(isLoadingShown_, true))
        view.showLoading();
}

void UnitInfoDetailsPresenter::viewWillAppear()
{
    if (isSubscribed_)
        return;
    // Leaving returned the unit to the monitoring flags; showing the tab again asks for the
    // details again, or the sections would stop following the unit's sensors and fields.
    isSubscribed_ = true;
    interactor_->subscribeToUnitData();
}

void UnitInfoDetailsPresenter::viewDidDisappear()
{
    // A second disappearance in a row sends nothing.
    if (!isSubscribed_)
        return;
    isSubscribed_ = false;
    interactor_->unsubscribeFromUnitData();
}

void UnitInfoDetailsPresenter::update(const Unit& unit)
{
    // The same unit is ignored even if its fields differ; changes to it arrive through the
    // observation of the store.
    if (unit.id == interactor_->unit().id)
        return;
    // The interactor holds the new unit before anything of it is shown.
    isSubscribed_ = true;
    interactor_->update(unit);
    if (auto view = this->view.lock()) {
        // Nothing of the previous unit stays on screen while the new one loads.
        models_.clear();
        // Emptying the models also drops their open flags, so the new unit's sections are not
        // built from the old unit's state.
        view->update(models_);
        showWhileLoading(*view);
    }
}

void UnitInfoDetailsPresenter::didLoadInfo(const Unit& unit, const std::optional<std::string>& hwName,
                                           const std::optional<SensorTexts>& sensors)
{
    // Rebuilt even without a view, so `models()` stays current. The previous models go in as an
    // argument and are replaced only after the new ones are built.
    models_ = unitInfo::buildSections(unit, hwName, sensors, interactor_->context(), models_, texts_);
    if (auto view = this->view.lock()) {
        if (std::exchange(isLoadingShown_, false))
            view->hideLoading();
        view->update(models_);
    }
}

// The models are left alone, so sections already on screen stay readable under the error.
void UnitInfoDetailsPresenter::didFailToLoad(const std::string& reason)
{
    if (auto view = this->view.lock()) {
        if (std::exchange(isLoadingShown_, false))
            view->hideLoading();
        view->showError(reason);
    }
}

void UnitInfoDetailsPresenter::didSelectRow(int section, int row)
{
    if (unitInfoTable::isHeader(models_, section, row)) {
        auto& model = *models_[static_cast<std::size_t>(section)];
        // Flipped in the model itself, which the next buildSections receives, so a section the
        // user opened survives a rebuild.
        model.isExpanded = !model.isExpanded;
        // Logged on opening only; closing a section sends no event.
        if (model.isExpanded && interactor_->dependencies().logEvent)
            interactor_->dependencies().logEvent("path_unit_check_info");
        if (auto view = this->view.lock())
            view->update(models_);
        return;
    }
    const UnitInfoCellModel* item = unitInfoTable::item(models_, section, row);
    if (!item || item->type != UnitInfoCellModelType::phoneNumber)
        return;
    // The index needs no check here: a non-null item proves the section exists.
    const auto type = models_[static_cast<std::size_t>(section)]->type;
    if (type != UnitInfoSectionCellType::drivers && type != UnitInfoSectionCellType::hardware)
        return;
    if (unitInfo::dialablePhoneNumber(item->value).empty())
        return; // an empty driver phone has nothing to call
    if (auto view = this->view.lock())
        view->showPhoneActions(item->name, item->value);
}

// A header row has no item, so pressing it long copies nothing.
void UnitInfoDetailsPresenter::didLongPressRow(int section, int row)
{
    if (const UnitInfoCellModel* item = unitInfoTable::item(models_, section, row))
        copy(item->value);
}

// Without a view nothing is copied and no banner appears; without a banner host the copy still
// happens, silently.
void UnitInfoDetailsPresenter::copy(const std::string& value)
{
    auto view = this->view.lock();
    if (!view)
        return;
    view->copyToClipboard(value);
    if (auto container = this->container.lock())
        container->showResultBanner(texts_.text("VALUE_COPIED_TO_CLIPBOARD"), true);
}

void UnitInfoDetailsPresenter::call(const std::string& phone)
{
    // A text that yields no telephone link ends here, so the desktop is not asked to open an empty
    // one.
    const std::string link = unitInfo::telephoneLink(phone);
    if (link.empty())
        return;
    if (auto view = this->view.lock())
        view->openLink(link);
}

void UnitInfoDetailsPresenter::copyNumber(const std::string& phone)
{
    // Copies the dialable form of the number, whereas a long press on the row copies the value as
    // it is shown.
    copy(unitInfo::dialablePhoneNumber(phone));
}

void UnitInfoDetailsPresenter::didActivateLink(const std::string& url)
{
    // Only what detectValueLinks accepts is live: web addresses open, numbers show the sheet.
    if (url.rfind("tel:", 0) == 0) {
        // Skips the four characters of "tel:", so "tel:+123456" shows "+123456" in the sheet and
        // nothing is dialled yet.
        if (auto view = this->view.lock())
            view->showPhoneActions(texts_.text("PHONE_NUMBER"), url.substr(4));
        return;
    }
    // The comparison is case-sensitive and relies on detectValueLinks having lowered the scheme. A
    // link with any other scheme is dropped without a message.
    if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0)
        if (auto view = this->view.lock())
            view->openLink(url);
}

} // namespace fleet
