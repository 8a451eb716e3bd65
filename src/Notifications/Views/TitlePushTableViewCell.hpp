#pragma once

#include "Commons/Views/ConfigurableCell.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/TableViewCell.hpp"

#include "Notifications/CreateNotificationViewModel.hpp"

#include <QLabel>
#include <QPointer>

namespace fleet {

// A title with a direction arrow; a disabled row lies under a "light_gray_1" cover and shows
// no highlight when tapped.
class TitlePushTableViewCell final : public TableViewCell, public ConfigurableCell<CreateNotificationViewModel> {
    Q_OBJECT
public:
    static constexpr const char* identifier = "TitlePushTableViewCell";

    explicit TitlePushTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                    QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<ImageView> directionArrowImageView;
    QPointer<View> blankView;

    void configure(const CreateNotificationViewModel& model) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
