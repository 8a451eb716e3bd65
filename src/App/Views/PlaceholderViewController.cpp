/*
 * Lays out a header without a back button over a centred column of icon, title, message, status
 * line and action buttons. The constructor just stores its values; viewDidLoad turns them into
 * widgets and fills statusLabel_ and buttons_, which the setters then work on. The status text is
 * also kept in status_, so it can be set before the widgets exist, while enabling or disabling
 * reaches just the buttons built by then.
 */
#include "PlaceholderViewController.hpp"

#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace fleet {

PlaceholderViewController::PlaceholderViewController(const Localization& texts, QString title, QString message,
                                                     QImage icon, std::vector<Action> actions)
    : title_(std::move(title)), message_(std::move(message)), icon_(std::move(icon)), actions_(std::move(actions)),
      texts_(texts)
{
}

void PlaceholderViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAccessibleName(title_);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new HeaderView(texts_, root);
    header->titleLabel->setText(title_);
    header->backButton->hide();
    layout->addWidget(header);

    auto* body = new QWidget(root);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    // This stretch of 1 and the closing one of 2 share the spare height, so the content sits above
    // the middle: of 300 spare pixels about 100 go above it and 200 below.
    column->addStretch(1);
    if (!icon_.isNull()) {
        auto* icon = new QLabel(body);
        icon->setPixmap(QPixmap::fromImage(icon_));
        icon->setAlignment(Qt::AlignCenter);
        icon->setAccessibleName(title_);
        column->addWidget(icon);
    }
    auto* title = makeLabel(systemFont(22, QFont::DemiBold), namedQColor("dark_gray_5"), body);
    title->setText(title_);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto* message = makeLabel(systemFont(15), namedQColor("dark_gray_2"), body);
    message->setText(message_);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setAccessibleName(message_);
    column->addWidget(message);
    statusLabel_ = makeLabel(systemFont(14), namedQColor("dark_gray_2"), body);
    statusLabel_->setAlignment(Qt::AlignCenter);
    statusLabel_->setWordWrap(true);
    // Picks up a status set before the view was loaded; an empty one hides the label, so it takes
    // no room in the column.
    statusLabel_->setText(status_);
    statusLabel_->setVisible(!status_.isEmpty());
    statusLabel_->setAccessibleName(QStringLiteral("Status"));
    column->addWidget(statusLabel_);
    for (const auto& action : actions_) {
        auto* button = new CustomButton(body);
        button->setText(action.title);
        button->setAccessibleName(action.title);
        button->setMinimumHeight(44);
        button->setMaximumWidth(360);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(true);
        // The kit's main button takes its fill from its state: enabled, it is drawn on the theme.
        button->setEnabled(true);
        // The lambda holds its own copy of the function, and an action without one makes a button
        // that does nothing when pressed.
        QObject::connect(button, &QPushButton::clicked, button, [run = action.run] {
            if (run)
                run();
        });
        column->addWidget(button, 0, Qt::AlignHCenter);
        buttons_.push_back(button);
    }
    column->addStretch(2);
    layout->addWidget(body, 1);
    // Focus given to the screen as a whole lands on the first button.
    if (!buttons_.empty())
        root->setFocusProxy(buttons_.front());
}

void PlaceholderViewController::viewDidAppear()
{
    if (onAppear)
        onAppear();
}

void PlaceholderViewController::setStatus(const QString& status)
{
    status_ = status;
    // Null until viewDidLoad has run; the text then waits in status_.
    if (statusLabel_) {
        statusLabel_->setText(status);
        statusLabel_->setVisible(!status.isEmpty());
    }
}

void PlaceholderViewController::setActionsEnabled(bool enabled)
{
    for (auto* button : buttons_)
        button->setEnabled(enabled);
}

} // namespace fleet
