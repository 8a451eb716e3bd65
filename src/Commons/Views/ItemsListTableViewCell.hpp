#pragma once

#include "ConfigurableCell.hpp"
#include "ImageView.hpp"
#include "TableViewCell.hpp"

#include "Commons/ItemsListViewModel.hpp"

#include <QLabel>
#include <QPointer>

namespace fleet {

class Localization;

// The items chosen for something: the title over the items' names joined by commas (or
// "not selected"), their number and a direction arrow on the right.
class ItemsListTableViewCell final : public TableViewCell, public ConfigurableCell<ItemsListViewModel> {
    Q_OBJECT
public:
    static constexpr const char* identifier = "ItemsListTableViewCell";

    explicit ItemsListTableViewCell(const Localization& texts,
                                    const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                    QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> subtitleLabel;
    QPointer<QLabel> countLabel;
    QPointer<ImageView> directionArrowImageView;

    void configure(const ItemsListViewModel& model) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    const Localization& texts_;
};

} // namespace fleet
