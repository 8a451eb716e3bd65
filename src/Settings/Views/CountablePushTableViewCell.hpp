#pragma once

#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/TableViewCell.hpp"

#include "Settings/SettingsViewModel.hpp"

#include <QLabel>
#include <QPointer>

#include <optional>

namespace fleet {

// A settings row that opens another screen and shows a count in a pill of the theme colour
// before its arrow; with no count the pill is hidden and shows nothing.
class CountablePushTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "CountablePushTableViewCell";
    static constexpr int counterSide = 24;

    struct Appearance {
        std::optional<QColor> counterViewBackgroundColor; // the theme's base colour when unset
    };

    explicit CountablePushTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                        QWidget* parent = nullptr);

    const Appearance appearance;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> rightDetailLabel;
    QPointer<View> counterView;
    QPointer<ImageView> arrowRightImageView;

    void configure(const SettingsViewModel& model);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
