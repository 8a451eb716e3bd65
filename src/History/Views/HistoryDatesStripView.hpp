#pragma once

#include "History/UnitInfoHistoryDatesDisplayManager.hpp"

#include <QListView>
#include <QWidget>

#include <functional>

namespace fleet {

class DatesStripModel;

// The row of day chips above the history list, 59 points high. The wheel and the Left and
// Right keys move along the chips; a click, Return or Space picks the chip.
class UnitInfoHistoryDatesScrollView final : public QWidget, public DatesStripView {
    Q_OBJECT
public:
    explicit UnitInfoHistoryDatesScrollView(QWidget* parent = nullptr);
    ~UnitInfoHistoryDatesScrollView() override;

    static constexpr int height = 59;

    // The strip's logic; set once, before it shows.
    void setManager(UnitInfoHistoryDatesDisplayManager* manager);
    QListView* collectionView() const { return collectionView_; }

    void reloadData() override;
    void scrollToCentre(DateIndexPath indexPath, bool animated) override;

    // The flat row of a chip and back (the sections one after another).
    int row(DateIndexPath indexPath) const;
    DateIndexPath indexPath(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pick(int row);
    QListView* collectionView_;
    DatesStripModel* model_;
    UnitInfoHistoryDatesDisplayManager* manager_ = nullptr;
};

} // namespace fleet
