/*
 * Builds two table rows of the rule editor, one with title, subtitle and detail, one with a
 * switch, and lays out their children by hand on every resize. `configure` fills a row, and the
 * switch row passes only later flips on to its callback.
 */
#include "EditNotificationCells.hpp"

#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QSignalBlocker>

namespace fleet {

PushNotificationTableViewCell::PushNotificationTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    subtitleLabel = makeLabel(systemFont(13), namedQColor("dark_gray_2"), contentView());
    rightDetailLabel = makeLabel(systemFont(15), namedQColor("dark_gray_2"), contentView());
    rightDetailLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void PushNotificationTableViewCell::configure(const QString& title, const std::optional<QString>& subtitle)
{
    titleLabel->setText(title);
    subtitleLabel->setText(subtitle.value_or(QString()));
    rightDetailLabel->clear();
    // Both lines are read out as one name, such as "Title: Subtitle"; without a subtitle the colon
    // is left out.
    setAccessibleName(subtitle && !subtitle->isEmpty() ? title + QStringLiteral(": ") + *subtitle : title);
}

void PushNotificationTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    // Leaves 16 at each side: a row 320 wide gives 288, and one narrower than 32 gives 0 instead
    // of a negative width.
    const int width = std::max(0, this->width() - 32);
    titleLabel->setGeometry(16, 7, width, 20);
    subtitleLabel->setGeometry(16, 28, width, 17);
    rightDetailLabel->setGeometry(16, 0, width, height());
}

NotificationSwitchTableViewCell::NotificationSwitchTableViewCell(const Localization& texts,
                                                                 const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    setSelectionStyle(SelectionStyle::none);
    titleLabel = makeLabel(systemFont(15), namedQColor("dark_gray_5"), contentView());
    switch_ = new CustomSwitch(texts, contentView());
    // The switch takes no focus itself, so keyboard focus stays with the row.
    switch_->setFocusPolicy(Qt::NoFocus);
    QObject::connect(switch_, &QAbstractButton::toggled, this, [this](bool isOn) {
        if (switchDidChange)
            switchDidChange(isOn);
    });
}

void NotificationSwitchTableViewCell::configure(const QString& title, bool isOn)
{
    titleLabel->setText(title);
    {
        // Blocks `toggled` while the state is set, so `switchDidChange` does not take it for a
        // user's flip; the inner scope ends the blocking at once.
        const QSignalBlocker quiet(switch_);
        switch_->setOn(isOn);
    }
    switch_->setAccessibleName(title);
    setAccessibleName(title);
}

void NotificationSwitchTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    const QSize size = switch_->sizeHint();
    const int right = width() - 16;
    switch_->setGeometry(right - size.width(), (height() - size.height()) / 2, size.width(), size.height());
    // In a row 320 wide with a switch of 50, the switch starts at 254 and the title is 230 wide,
    // ending at 246, which leaves a gap of 8.
    titleLabel->setGeometry(16, 0, std::max(0, right - size.width() - 24), height());
}

} // namespace fleet
