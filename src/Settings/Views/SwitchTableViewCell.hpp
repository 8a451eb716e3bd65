#pragma once

#include "Commons/Views/CustomSwitch.hpp"
#include "Commons/Views/TableViewCell.hpp"

#include "Settings/SettingsViewModel.hpp"

#include <QLabel>
#include <QPointer>

#include <memory>
#include <optional>

namespace fleet {

class Localization;

class SwitchTableViewCell;

class SwitchTableViewCellDelegate {
public:
    virtual ~SwitchTableViewCellDelegate() = default;
    // A copy of the cell's row whose currentValue is the new state, "1" or "0".
    virtual void switchCellDidChangeValue(SwitchTableViewCell& cell, const SettingsViewModel& row) = 0;
    // Whether the user's toggle of the row is accepted.
    virtual bool switchCellShouldChangeValue(SwitchTableViewCell& cell, const SettingsViewModel& row) = 0;
};

// A titled switch for a Boolean settings row. It asks its delegate before it accepts a
// toggle; a refused toggle (or one with no delegate) flips the switch back on the next turn
// of the main queue, so the user sees it move and move back. A disabled row lies under a
// cover that takes the clicks.
class SwitchTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "SwitchTableViewCell";

    struct Appearance {
        std::optional<QColor> switchOnTintColorBackgroundColor; // the theme's base colour when unset
    };

    explicit SwitchTableViewCell(const Localization& texts,
                                 const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                 QWidget* parent = nullptr);

    const Appearance appearance;
    std::optional<SettingsViewModel> viewModel;
    // The switch ("switch" is a word of the language).
    QPointer<CustomSwitch> switch_;
    QPointer<QLabel> titleLabel;
    QPointer<View> blankView;
    std::weak_ptr<SwitchTableViewCellDelegate> delegate;

    void configure(const SettingsViewModel& model);
    void switchPressed();
    void applyAppearance();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
