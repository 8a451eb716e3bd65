#include "Notifications/NotificationCellControllers.hpp"

#include "Base/DecimalText.hpp"

#include <algorithm>

namespace fleet {

std::string_view rawValue(NotificationCellType type)
{
    switch (type) {
    case NotificationCellType::fromTo:
        return "fromTo";
    case NotificationCellType::checkbox:
        return "checkbox";
    case NotificationCellType::actionSheet:
        return "actionSheet";
    case NotificationCellType::from:
        return "from";
    }
    return {};
}

NotificationCellType cellType(const NotificationViewModel& model)
{
    return std::visit([](const auto& row) { return row.cellType; }, model);
}

const std::optional<std::vector<std::string>>& defaultValues(const NotificationViewModel& model)
{
    return std::visit(
        [](const auto& row) -> const std::optional<std::vector<std::string>>& { return row.defaultValues; }, model);
}

void NotificationTableCellController::changed()
{
    if (const auto listener = delegate.lock())
        listener->cellControllerDidChangeValue(*this);
}

std::optional<double> readRowNumber(std::string text)
{
    std::replace(text.begin(), text.end(), ',', '.');
    return readCNumber(text);
}

NotificationFromToTableCellController::NotificationFromToTableCellController(NotificationViewModel item)
    : NotificationTableCellController(std::move(item)),
      currentValues_(fleet::defaultValues(this->item()).value_or(std::vector<std::string>{}))
{
}

void NotificationFromToTableCellController::fromToCellDidChangeValues(std::vector<std::string> texts)
{
    currentValues_ = std::move(texts);
    changed();
}

bool NotificationFromToTableCellController::isValid() const
{
    if (currentValues_.empty())
        return false;
    const auto from = readRowNumber(currentValues_.front());
    if (!from)
        return false;
    if (std::holds_alternative<SpeedGisViewModel>(item()))
        return *from >= 0;
    const auto to = readRowNumber(currentValues_.back());
    if (!to)
        return false;
    if (std::holds_alternative<SpeedViewModel>(item()))
        return *from >= 0 && *to >= 0 && *from <= *to;
    if (std::holds_alternative<ParameterMessageFromToViewModel>(item()))
        return *from <= *to;
    return false;
}

Json NotificationFromToTableCellController::values() const
{
    Json result = Json::object();
    if (currentValues_.empty())
        return result;
    const auto put = [&result](const char* key, std::string text) {
        std::replace(text.begin(), text.end(), ',', '.');
        if (text.empty())
            return;
        result[key] = shortestNumberText(readCNumber(text).value_or(0));
    };
    put("from", currentValues_.front());
    put("to", currentValues_.back());
    return result;
}

NotificationChoiceTableCellController::NotificationChoiceTableCellController(NotificationViewModel item)
    : NotificationTableCellController(std::move(item))
{
    if (const auto& defaults = fleet::defaultValues(this->item()); defaults && !defaults->empty())
        currentValue_ = defaults->front();
}

void NotificationChoiceTableCellController::didChooseValue(std::string value)
{
    currentValue_ = std::move(value);
    changed();
}

std::vector<std::shared_ptr<NotificationTableCellController>>
makeCellControllers(const std::vector<NotificationViewModel>& models)
{
    std::vector<std::shared_ptr<NotificationTableCellController>> controllers;
    controllers.reserve(models.size());
    for (const auto& model : models) {
        switch (cellType(model)) {
        case NotificationCellType::fromTo:
        case NotificationCellType::from:
            controllers.push_back(std::make_shared<NotificationFromToTableCellController>(model));
            break;
        case NotificationCellType::checkbox:
        case NotificationCellType::actionSheet:
            controllers.push_back(std::make_shared<NotificationChoiceTableCellController>(model));
            break;
        }
    }
    return controllers;
}

void ParameterMessageSettingsRows::reloadCellControllers(std::vector<NotificationViewModel> models)
{
    controllers_ = makeCellControllers(models);
    for (const auto& controller : controllers_)
        controller->delegate = weak_from_this();
}

Json ParameterMessageSettingsRows::values() const
{
    Json merged = Json::object();
    for (const auto& controller : controllers_) {
        const auto values = controller->values(); // items() would outlive a temporary
        for (const auto& [key, value] : values.items())
            merged[key] = value;
    }
    return merged;
}

bool ParameterMessageSettingsRows::isValid() const
{
    return std::all_of(controllers_.begin(), controllers_.end(),
                       [](const auto& controller) { return controller->isValid(); });
}

void ParameterMessageSettingsRows::cellControllerDidChangeValue(NotificationTableCellController&)
{
    if (onValidityChange)
        onValidityChange(isValid());
}

} // namespace fleet
