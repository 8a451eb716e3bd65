#pragma once

#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/TableViewCell.hpp"

#include "Settings/SettingsViewModel.hpp"

#include <QLabel>
#include <QPointer>

namespace fleet {

// A settings row that opens another screen: the title, its current value on the right and
// an arrow. A disabled row shows its title at half opacity.
class PushTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "PushTableViewCell";

    explicit PushTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                               QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> rightDetailLabel;
    QPointer<ImageView> arrowRightImageView;

    void configure(const SettingsViewModel& model);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The arrow of the rows that open another screen: the "arrowRight" glyph in "dark_gray_1"
// at 20 points, in a 30-point square 8 points in from the trailing edge.
ImageView* makeArrowRightImageView(QWidget* parent);
void placeArrowRight(ImageView& arrow, const QSize& row);

} // namespace fleet
