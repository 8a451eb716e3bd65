#pragma once

#include "Base/Json.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fleet {

// The kinds of row of the trigger settings step, and the controller each gets.
enum class NotificationCellType {
    fromTo,      // two numbers: a from/to controller
    checkbox,    // one of a few boxes: a choice controller
    actionSheet, // a choice made in a menu: a choice controller
    from,        // one number: a from/to controller
};
std::string_view rawValue(NotificationCellType type);

// The row models. Each has its cell type, the texts the row starts with and an optional title
// over it.
struct SpeedControlTypeViewModel {
    NotificationCellType cellType = NotificationCellType::actionSheet;
    std::optional<std::vector<std::string>> defaultValues;
    std::optional<std::string> sectionTitle;
    std::string title;
    std::vector<std::string> values; // fixed limits, the road's limit
};
struct SpeedViewModel {
    NotificationCellType cellType = NotificationCellType::fromTo;
    std::optional<std::vector<std::string>> defaultValues;
    std::optional<std::string> sectionTitle;
    std::string fromTitle;
    std::string toTitle;
    std::optional<std::string> fromValue;
    std::optional<std::string> toValue;
    std::string measure;
};
struct SpeedGisViewModel {
    NotificationCellType cellType = NotificationCellType::from;
    std::optional<std::vector<std::string>> defaultValues;
    std::optional<std::string> sectionTitle;
    std::string fromTitle;
    std::optional<std::string> fromValue;
    std::string measure;
};
struct ParameterMessageTriggerViewModel {
    NotificationCellType cellType = NotificationCellType::checkbox;
    std::optional<std::vector<std::string>> defaultValues;
    std::optional<std::string> sectionTitle;
    std::vector<std::string> values; // inside, outside
};
struct ParameterMessageFromToViewModel {
    NotificationCellType cellType = NotificationCellType::fromTo;
    std::optional<std::vector<std::string>> defaultValues;
    std::optional<std::string> sectionTitle;
    std::string fromTitle;
    std::string toTitle;
    std::optional<std::string> fromValue;
    std::optional<std::string> toValue;
};
using NotificationViewModel = std::variant<SpeedControlTypeViewModel, SpeedViewModel, SpeedGisViewModel,
                                           ParameterMessageTriggerViewModel, ParameterMessageFromToViewModel>;

NotificationCellType cellType(const NotificationViewModel& model);
const std::optional<std::vector<std::string>>& defaultValues(const NotificationViewModel& model);

class NotificationTableCellController;

// Told each time a row's value changes, with the row's controller.
class TableCellControllerDelegate {
public:
    virtual ~TableCellControllerDelegate() = default;
    virtual void cellControllerDidChangeValue(NotificationTableCellController& controller) = 0;
};

// What a row of the settings step keeps of the user's input: whether it is acceptable, and
// what it adds to the step's result (texts, or null for a speed bound left out). The screen
// makes the row's cell by the controller's cell type and hands the typed or chosen values in.
// Main queue only.
class NotificationTableCellController {
public:
    explicit NotificationTableCellController(NotificationViewModel item) : item_(std::move(item)) {}
    virtual ~NotificationTableCellController() = default;

    const NotificationViewModel& item() const { return item_; }
    NotificationCellType cellType() const { return fleet::cellType(item_); }
    std::weak_ptr<TableCellControllerDelegate> delegate;

    virtual bool isValid() const = 0;
    virtual Json values() const = 0;
    // A tap on the row.
    virtual void didSelect() {}

protected:
    void changed();

private:
    NotificationViewModel item_;
};

// One or two numbers: the texts of the from and the to fields.
class NotificationFromToTableCellController final : public NotificationTableCellController {
public:
    explicit NotificationFromToTableCellController(NotificationViewModel item);

    const std::vector<std::string>& currentValues() const { return currentValues_; }
    // The cell's two texts, from first, on every keystroke.
    void fromToCellDidChangeValues(std::vector<std::string> texts);

    // The first text is a number (≥ 0 for a tolerance, whose second text plays no part); for
    // two numbers the last is one too: speeds ≥ 0 and from ≤ to, parameter bounds from ≤ to.
    bool isValid() const override;
    // "from" and "to" from the first and the last text, written shortest with a point (a text
    // that is no number gives "0.0"); a blank text adds no key.
    Json values() const override;

private:
    std::vector<std::string> currentValues_;
};

// A choice among texts (the speed kind in a menu, the trigger in boxes): the chosen text.
class NotificationChoiceTableCellController final : public NotificationTableCellController {
public:
    explicit NotificationChoiceTableCellController(NotificationViewModel item);

    const std::string& currentValue() const { return currentValue_; }
    void didChooseValue(std::string value);

    bool isValid() const override { return !currentValue_.empty(); }
    // {"singleValue": the chosen text}, empty when none was chosen.
    Json values() const override { return {{"singleValue", currentValue_}}; }

private:
    std::string currentValue_;
};

// A row's text read as a number: "," is a decimal point, then the whole text in the C locale.
std::optional<double> readRowNumber(std::string text);

std::vector<std::shared_ptr<NotificationTableCellController>>
makeCellControllers(const std::vector<NotificationViewModel>& models);

// The rows of the settings step: their controllers, the merged result and whether every row is
// acceptable, told to `onValidityChange` after each change. Main queue only.
class ParameterMessageSettingsRows final : public TableCellControllerDelegate,
                                           public std::enable_shared_from_this<ParameterMessageSettingsRows> {
public:
    // New controllers for the models; what was typed is gone.
    void reloadCellControllers(std::vector<NotificationViewModel> models);
    const std::vector<std::shared_ptr<NotificationTableCellController>>& cellControllers() const
    {
        return controllers_;
    }
    // Every controller's values in order, a later key replacing an earlier one.
    Json values() const;
    // True when no row is invalid (so with no rows too).
    bool isValid() const;

    std::function<void(bool isValid)> onValidityChange;
    void cellControllerDidChangeValue(NotificationTableCellController&) override;

private:
    std::vector<std::shared_ptr<NotificationTableCellController>> controllers_;
};

} // namespace fleet
