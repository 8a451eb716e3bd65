#pragma once

#include "TableViewCell.hpp"

#include <QLabel>
#include <QPointer>

namespace fleet {

// A title on the left and a detail on the right; screens set both texts themselves.
class RightDetailTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "RightDetailTableViewCell";

    explicit RightDetailTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                      QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> detailLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
