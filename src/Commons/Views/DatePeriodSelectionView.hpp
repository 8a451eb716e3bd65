#pragma once

#include "TableView.hpp"
#include "View.hpp"

#include <QPointer>

#include <memory>
#include <optional>

namespace fleet {

class Localization;

class DatePeriodSelectionViewDelegate {
public:
    virtual ~DatePeriodSelectionViewDelegate() = default;
    // 0 today, 1 yesterday, 2 a week, 3 a month.
    virtual void didSelectPeriod(int index) = 0;
    virtual void didCancelPeriodSelection() = 0;
};

// The list of period presets: today, yesterday, a week and a month in 64-point rows, then
// cancel in the theme colour and a semibold font. It computes no dates: a tap reports the
// preset's index, or the cancel, to the delegate.
class DatePeriodSelectionView final : public View, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;
    static constexpr const char* reuseIdentifier = "DatePeriodSelectionView";

    struct Appearance {
        std::optional<QColor> cancelButtonTitleColor; // the theme's base colour when unset
        QColor textColor;
    };

    explicit DatePeriodSelectionView(const Localization& texts, QWidget* parent = nullptr);

    Appearance appearance;
    QPointer<TableView> tableView;
    std::weak_ptr<DatePeriodSelectionViewDelegate> delegate;

    int numberOfRows(TableView& tableView, int section) override;
    TableViewCell& cellForRow(TableView& tableView, IndexPath indexPath) override;
    void didSelectRow(TableView& tableView, IndexPath indexPath) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The table holds its data source and delegate weakly; this handle lives as long as the
    // view and owns nothing.
    std::shared_ptr<DatePeriodSelectionView> self_;
    const Localization& texts_;
};

} // namespace fleet
