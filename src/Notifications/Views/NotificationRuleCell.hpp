#pragma once

#include "Commons/Views/CustomSwitch.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/TableViewCell.hpp"

#include <QLabel>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

namespace fleet {

class Localization;

// One notification rule: its name, the line of its parameters, a pencil when the app can edit
// it and the switch that turns it on or off. The cell only shows what it is given; a flip of
// the switch by the user is told through `enableDidChange`, a state given by configure() never.
class NotificationRuleCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "NotificationTableViewCell";
    static constexpr int rowHeight = 52;

    NotificationRuleCell(const Localization& texts, const QString& reuseIdentifier = QString::fromLatin1(identifier),
                         QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> detailLabel;
    QPointer<ImageView> editIconImageView;
    QPointer<CustomSwitch> enableSwitch;

    std::function<void(NotificationRuleCell&, bool isOn)> enableDidChange;

    void configure(const std::string& title, const std::optional<std::string>& detail, bool isOn, bool isEditable,
                   bool isSwitchVisible);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
