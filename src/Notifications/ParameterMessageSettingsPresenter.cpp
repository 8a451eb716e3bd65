/*
 * Presents the settings step of a notification rule, a speed limit or a range for a message
 * parameter, and works in two modes. With a transfer model it creates a rule: kind and settings
 * live in that shared model, and saving merges the field values into it before `creation_` asks
 * for the name. Without one it edits an existing rule: `controlType_` and `controlTypeSettings_`
 * hold the state, and going back hands the result to the module output. Both modes build their
 * rows in `buildRows` and turn field values into settings through `settingsFor`.
 */
#include "Notifications/ParameterMessageSettingsModule.hpp"

#include "Platform/Localization.hpp"

#include <spdlog/spdlog.h>

#include <charconv>
#include <stdexcept>

namespace fleet {

namespace {

using ControlType = UnitNotification::ControlType;

// "FROM" as "From": the first character upper-cased, the rest lower-cased (ASCII titles).
std::string capitalized(std::string text)
{
    // Bytes from 0x80 up are left alone, so multi-byte UTF-8 characters survive: "ÖL" becomes
    // "Öl". The cast to unsigned char matters because std::toupper and std::tolower are undefined
    // for negative values other than EOF.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80)
            text[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return text;
}

// A setting as a field shows it: a text as it is, a number (as the server and this app write
// speed limits) in decimals; anything else, or nothing, as the empty text.
std::string textAt(const Json& settings, const char* key)
{
    // The key must be known to exist before the lookup below, since the const operator[] does not
    // insert a missing key.
    if (!settings.is_object() || !settings.contains(key))
        return {};
    const Json& value = settings[key];
    if (value.is_string())
        return value.get<std::string>();
    return json::numberText(value).value_or(std::string());
}

bool isSpeedKind(ControlType type)
{
    return type == ControlType::speed || type == ControlType::speeding_gis;
}

// A text that reads as a whole decimal integer.
std::optional<long long> decimalInteger(const std::string& text)
{
    // from_chars stops at the first character that does not fit, so the end pointer is compared
    // too: "12" gives 12, while "12a", " 12" and "+12" give nothing. A number too large for long
    // long is reported as an error and gives nothing either.
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

ParameterMessageSettingsPresenter::ParameterMessageSettingsPresenter(
    ParameterMessageSettingsDependencies dependencies, std::shared_ptr<AddNotificationTransferModel> transferModel,
    std::optional<UnitNotification::ControlType> controlType, std::optional<Json> controlTypeSettings)
    : dependencies_(std::move(dependencies)), transferModel_(std::move(transferModel)), controlType_(controlType),
      controlTypeSettings_(std::move(controlTypeSettings))
{
    // Later methods use the router and the texts without checking them again, so a presenter must
    // not exist without both.
    if (!dependencies_.router || !dependencies_.creation.texts)
        throw std::invalid_argument("ParameterMessageSettingsPresenter needs a router and texts");
    if (transferModel_) {
        // The completion callback holds the router weakly, so the creation does not keep it alive;
        // if the router has gone by then, nothing is closed.
        std::weak_ptr<ParameterMessageSettingsRouterInput> router = dependencies_.router;
        creation_ = std::make_shared<NotificationCreation>(dependencies_.creation, transferModel_, [router] {
            if (const auto shown = router.lock())
                shown->closeToRulesList();
        });
    }
}

void ParameterMessageSettingsPresenter::setView(std::weak_ptr<ParameterMessageSettingsViewInput> view)
{
    // The pointer is copied here first because the call below moves it away.
    view_ = view;
    if (creation_)
        creation_->setView(std::move(view));
}

UnitNotification::ControlType ParameterMessageSettingsPresenter::controlType() const
{
    // In create mode the shared model is the one source of the kind; the presenter's own
    // `controlType_` counts only when there is no model.
    if (transferModel_)
        return transferModel_->controlType;
    return controlType_.value_or(ControlType::unknown);
}

std::optional<std::string> ParameterMessageSettingsPresenter::parameterName() const
{
    // One branch is a stored value and the other a temporary, so the conditional yields a copy,
    // which the const reference keeps alive to the end of the method.
    const Json& settings = transferModel_ ? transferModel_->controlTypeSettings : controlTypeSettings_.value_or(Json());
    if (settings.is_object() && settings.contains("param") && settings["param"].is_string())
        return settings["param"].get<std::string>();
    return std::nullopt;
}

void ParameterMessageSettingsPresenter::viewDidLoad()
{
    if (const auto view = view_.lock())
        view->setupViews();
    // `rows_` belongs to this presenter and stores the callback, so a strong capture would form a
    // cycle. weak_from_this works only once a shared_ptr owns the presenter, which is why this
    // happens here and not in the constructor.
    std::weak_ptr<ParameterMessageSettingsPresenter> weak = weak_from_this();
    rows_->onValidityChange = [weak](bool isValid) {
        if (const auto self = weak.lock())
            self->didChangeValidity(isValid);
    };
    // The rows are built after the callback is in place, so a validity change reported during the
    // build is not missed.
    buildRows();
}

// Rebuilds title and rows from the current kind and settings; it runs on load and again after each
// change of kind. Both speed kinds share the title and the kind row and differ in the limit row
// below it.
void ParameterMessageSettingsPresenter::buildRows()
{
    const auto& texts = *dependencies_.creation.texts;
    const std::string fromTitle = capitalized(texts.text("FROM"));
    const std::string toTitle = capitalized(texts.text("TO"));
    const auto measure = dependencies_.accountMeasure;
    // An account without a known measure gets the KMH unit.
    const std::string unit =
        texts.text(measure && (*measure == MeasureUnitsType::us || *measure == MeasureUnitsType::ip) ? "MPH" : "KMH");
    const std::string fixed = texts.text("NOTIFICATION_SPEED_CONTROL_TYPE_FIXED_PARAM");
    const std::string road = texts.text("NOTIFICATION_SPEED_CONTROL_TYPE_ROAD_PARAM");
    const bool isEdit = transferModel_ == nullptr;
    const auto type = controlType();

    std::vector<NotificationViewModel> models;
    std::string title = parameterName().value_or("");
    if (isSpeedKind(type)) {
        title = texts.text("SPEED");
        SpeedControlTypeViewModel kind;
        kind.defaultValues = std::vector<std::string>{type == ControlType::speed ? fixed : road};
        kind.title = texts.text("NOTIFICATION_SPEED_SETTINGS_CONTROL_TYPE_TITLE");
        // `didChooseKind` relies on this order: index 0 is the fixed limit, the other index the
        // road limit.
        kind.values = {fixed, road};
        // An existing rule without settings has nothing to edit.
        if (!isEdit || controlTypeSettings_) {
            models.emplace_back(std::move(kind));
            const Json settings = controlTypeSettings_.value_or(Json::object());
            if (type == ControlType::speed) {
                SpeedViewModel speed;
                speed.fromTitle = fromTitle;
                speed.toTitle = toTitle;
                speed.measure = unit;
                // Only an existing rule prefills the fields; a new one starts without defaults,
                // also after its kind was switched.
                if (isEdit)
                    speed.defaultValues =
                        std::vector<std::string>{textAt(settings, "min_speed"), textAt(settings, "max_speed")};
                models.emplace_back(std::move(speed));
            } else {
                SpeedGisViewModel tolerance;
                tolerance.fromTitle = texts.text("NOTIFICATION_SPEED_SETTINGS_TYPE_ROAD_TITLE");
                tolerance.measure = unit;
                if (isEdit)
                    tolerance.defaultValues = std::vector<std::string>{textAt(settings, "speeding_tolerance")};
                models.emplace_back(std::move(tolerance));
            }
        }
    } else if (type == ControlType::msg_param) {
        const std::string inside = texts.text("NOTIFICATION_PARAMETER_MESSAGE_INSIDE_RANGE");
        const std::string outside = texts.text("NOTIFICATION_PARAMETER_MESSAGE_OUTSIDE_RANGE");
        const Json settings = controlTypeSettings_.value_or(Json::object());
        ParameterMessageFromToViewModel range;
        range.sectionTitle = texts.text("NOTIFICATION_PARAMETER_MESSAGE_VALUE");
        range.fromTitle = fromTitle;
        range.toTitle = toTitle;
        // The range is prefilled only when both bounds are there as texts; with "lower_bound"
        // alone, neither field gets a default.
        if (settings.contains("lower_bound") && settings["lower_bound"].is_string() &&
            settings.contains("upper_bound") && settings["upper_bound"].is_string())
            range.defaultValues = std::vector<std::string>{settings["lower_bound"].get<std::string>(),
                                                           settings["upper_bound"].get<std::string>()};
        ParameterMessageTriggerViewModel trigger;
        trigger.sectionTitle = texts.text("NOTIFICATION_PARAMETER_MESSAGE_TRIGGER");
        trigger.values = {inside, outside};
        // A "type" of "0" or 0 preselects the inside title and any other whole number, such as
        // "1", the outside one. A missing or non-numeric type preselects nothing.
        if (const auto kind = decimalInteger(textAt(settings, "type")))
            trigger.defaultValues = std::vector<std::string>{*kind == 0 ? inside : outside};
        models.emplace_back(std::move(range));
        models.emplace_back(std::move(trigger));
    } else {
        // Any other kind has no rows here: the list is reloaded empty and the title is the
        // parameter name, if there is one.
        spdlog::debug("NotificationViewModelProtocol not specified for controlType = {}", localizedTitle(type, texts));
    }

    headerTitle_ = title;
    // This copy lets `didSelectRow` tell which model a row index stands for; it must be taken
    // before the models are moved into `rows_`.
    viewModels_ = models;
    rows_->reloadCellControllers(std::move(models));
    if (const auto view = view_.lock()) {
        view->setHeaderTitle(headerTitle_);
        view->showRows(rows_);
    }
}

void ParameterMessageSettingsPresenter::didSelectRow(std::size_t index)
{
    if (index >= viewModels_.size())
        return;
    // Only the row of the speed kind opens a choice; a tap on another row, or with the view gone,
    // does nothing.
    const auto* kind = std::get_if<SpeedControlTypeViewModel>(&viewModels_[index]);
    const auto view = view_.lock();
    if (!kind || !view)
        return;
    std::weak_ptr<ParameterMessageSettingsPresenter> weak = weak_from_this();
    view->showChoice(kind->values, dependencies_.creation.texts->text("CANCEL"),
                     [weak](std::optional<std::size_t> chosen) {
                         // An answer without an index leaves the kind as it is, and one that
                         // arrives after the presenter is gone is dropped.
                         if (const auto self = weak.lock(); self && chosen)
                             self->didChooseKind(*chosen);
                     });
}

void ParameterMessageSettingsPresenter::didChooseKind(std::size_t index)
{
    const auto chosen = index == 0 ? ControlType::speed : ControlType::speeding_gis;
    // Choosing the current kind again returns before the rebuild, so what was typed into the
    // fields stays.
    if (chosen == controlType())
        return;
    // The other kind's limits would stay on the server's rule unseen.
    if (controlTypeSettings_ && controlTypeSettings_->is_object()) {
        // Going from fixed to road with {"min_speed": "10", "max_speed": "90"} drops both keys and
        // leaves the others; erasing an absent key does nothing.
        if (chosen == ControlType::speed) {
            controlTypeSettings_->erase("speeding_tolerance");
        } else {
            controlTypeSettings_->erase("min_speed");
            controlTypeSettings_->erase("max_speed");
        }
    }
    if (transferModel_)
        transferModel_->controlType = chosen;
    controlType_ = chosen;
    // The button is hidden before the rebuild, so a validity change reported while the new rows
    // load can still show it again.
    if (const auto view = view_.lock())
        view->setSaveButtonHidden(true);
    // `buildRows` asks `controlType()`, so the new kind must be stored before this call.
    buildRows();
}

void ParameterMessageSettingsPresenter::didChangeValidity(bool isValid)
{
    // The save button is driven by validity only in create mode; editing hands its values over in
    // `didTapBack`.
    if (!transferModel_)
        return;
    if (const auto view = view_.lock())
        view->setSaveButtonHidden(!isValid);
}

// Maps the rows' generic keys to those of the kind's settings: from 10 and to 90 become min_speed
// and max_speed for a fixed limit, lower_bound and upper_bound for a parameter. The caller merges
// the result, so it holds only the keys this screen edits.
Json ParameterMessageSettingsPresenter::settingsFor(UnitNotification::ControlType type, const Json& values,
                                                    const std::string& insideTitle)
{
    // A missing field becomes a JSON null instead of an undefined const lookup.
    const auto value = [&values](const char* key) { return values.contains(key) ? values[key] : Json(); };
    switch (type) {
    case ControlType::speed:
        return {{"min_speed", value("from")}, {"max_speed", value("to")}};
    case ControlType::speeding_gis:
        if (values.contains("from"))
            return {{"speeding_tolerance", values["from"]}};
        return Json::object();
    case ControlType::msg_param:
        // The trigger row yields its displayed title, so it is compared with the title in the same
        // language: the inside title gives "0", anything else "1".
        return {{"lower_bound", value("from")},
                {"upper_bound", value("to")},
                {"type", textAt(values, "singleValue") == insideTitle ? "0" : "1"}};
    default:
        return Json::object();
    }
}

void ParameterMessageSettingsPresenter::didTapBack()
{
    const auto values = rows_->values();
    bool blank = false;
    // One blank value is enough to drop the whole edit: from "  " with to "90" reports nothing. A
    // value that is neither text nor number counts as blank as well.
    for (const auto& value : values) {
        const std::string text = value.is_string() ? value.get<std::string>() : json::numberText(value).value_or("");
        blank = blank || text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
    }
    // Values the create mode would not take (an empty field, a text that is no number, from
    // above to) are not handed on either: the rule keeps the settings it had.
    if (!blank && rows_->isValid() && controlType_) {
        const auto& texts = *dependencies_.creation.texts;
        auto settings = controlTypeSettings_.value_or(Json::object());
        if (!settings.is_object())
            settings = Json::object();
        const auto converted =
            settingsFor(*controlType_, values, texts.text("NOTIFICATION_PARAMETER_MESSAGE_INSIDE_RANGE"));
        // Merging key by key keeps entries this screen does not show, such as "param".
        for (const auto& [key, value] : converted.items())
            settings[key] = value;
        if (controlTypeSettings_)
            controlTypeSettings_ = settings;
        // The kind is told before the settings, so the receiver already knows which kind the
        // settings belong to.
        if (const auto output = moduleOutput_.lock()) {
            if (isSpeedKind(*controlType_))
                output->didChangeControlType(*controlType_);
            output->didUpdateControlTypeSettings(controlTypeSettings_.value_or(Json::object()));
        }
    }
    // The screen closes whether or not the values were handed on.
    dependencies_.router->close();
}

void ParameterMessageSettingsPresenter::didTapSave()
{
    // A tap while a creation is still running is ignored, so one rule is not created twice.
    if (!transferModel_ || !creation_ || creation_->isCreating() || !rows_->isValid())
        return;
    const auto& texts = *dependencies_.creation.texts;
    // This is a reference into the model that `creation_` shares, so the merge must be finished
    // before the creation starts below.
    auto& settings = transferModel_->controlTypeSettings;
    if (!settings.is_object())
        settings = Json::object();
    const auto converted = settingsFor(transferModel_->controlType, rows_->values(),
                                       texts.text("NOTIFICATION_PARAMETER_MESSAGE_INSIDE_RANGE"));
    for (const auto& [key, value] : converted.items())
        settings[key] = value;
    creation_->askNameAndCreate();
}

} // namespace fleet
