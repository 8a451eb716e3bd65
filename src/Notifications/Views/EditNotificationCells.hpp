#pragma once

#include "Commons/Views/CustomSwitch.hpp"
#include "Commons/Views/TableViewCell.hpp"

#include <QLabel>
#include <QPointer>

#include <functional>
#include <optional>

namespace fleet {

class Localization;

// A title over a subtitle, with room for a detail at the right: the units and the trigger
// settings of a rule. Configuring clears the detail.
class PushNotificationTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "PushNotificationTableViewCell";

    explicit PushNotificationTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                           QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> subtitleLabel;
    QPointer<QLabel> rightDetailLabel;

    void configure(const QString& title, const std::optional<QString>& subtitle);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// A titled switch of the rule editor. The user's flip is told through `switchDidChange`, a
// state given by configure() never. The row keeps the focus: Space on it flips the switch.
class NotificationSwitchTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "SwitchTableViewCell";

    explicit NotificationSwitchTableViewCell(const Localization& texts,
                                             const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                             QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<CustomSwitch> switch_;
    std::function<void(bool isOn)> switchDidChange;

    void configure(const QString& title, bool isOn);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
