#pragma once

#include "CheckboxView.hpp"
#include "DefaultCellDelegate.hpp"
#include "TableViewCell.hpp"

#include <QLabel>
#include <QPointer>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// A titled group of 52-point CheckboxView rows from which exactly one value is picked: a tap
// ticks its row, clears the others and sends the row's title to the delegate. Every set-up
// starts with no row ticked.
class CheckboxTableViewCell final : public TableViewCell, public CheckboxViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* identifier = "CheckboxTableViewCell";
    static constexpr int rowHeight = 52;
    static constexpr int titleAreaHeight = 40;

    explicit CheckboxTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                   QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<View> valuesContentView;
    std::optional<std::vector<QPointer<CheckboxView>>> checkboxViews;
    std::weak_ptr<DefaultCellDelegate> delegate;

    // The height of a cell with that many values.
    static int heightForValues(std::size_t count);

    void setup(const std::optional<QString>& title, const std::vector<std::string>& values);
    void checkboxViewDidTap(CheckboxView& view) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<CheckboxTableViewCell> self_;
    View* topLine_;
};

} // namespace fleet
