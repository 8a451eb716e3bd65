#pragma once

#include "TableViewCell.hpp"

#include <QLabel>
#include <QPointer>

namespace fleet {

// A title on the left and a detail on the right, which takes the width its text needs up to
// half the row.
class RightDetailTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "RightDetailTableViewCell";

    explicit RightDetailTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                      QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> detailLabel;

    // Sets both texts and gives the detail its width again.
    void configure(const QString& title, const QString& detail);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
