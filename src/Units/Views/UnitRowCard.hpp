#pragma once

#include "Models/Unit.hpp"

#include <QWidget>

#include <functional>
#include <memory>

namespace fleet {

class Localization;

// The unit card a unit row embeds, made once per row widget and kept while the widget is
// reused for other rows. The unit card screen's small card fills this interface; until then
// the rows show `PlaceholderUnitCard`.
class UnitRowCard {
public:
    virtual ~UnitRowCard() = default;
    // The card's widget, a child of the row; the row sizes it to its content.
    virtual QWidget* widget() = 0;
    // At every bind: the row's unit, which after a reuse is another unit. The card redraws
    // what differs from what it shows, and nothing of the previous unit may stay (its icon
    // goes back to the placeholder until the new unit's icon arrives).
    virtual void update(const Unit& unit) = 0;
    // The server time moved on: ages and durations are drawn again.
    virtual void serverTimeDidChange() {}
    // What the card says, read out as the row's name; empty: the unit's name alone.
    virtual QString spokenSummary() const { return {}; }
};

// Makes the card of one row widget.
using UnitRowCardFactory = std::function<std::unique_ptr<UnitRowCard>(QWidget* parent)>;

// A plain card: the unit's icon, its name and one line of its last state.
class PlaceholderUnitCard final : public QWidget, public UnitRowCard {
    Q_OBJECT
public:
    // `texts` outlives the card.
    explicit PlaceholderUnitCard(const Localization& texts, QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void update(const Unit& unit) override;

    const Unit& unit() const { return unit_; }
    // The text of the state line, as drawn.
    QString stateText() const { return stateText_; }
    // How many times the card had to redraw: a bind with the same unit draws nothing.
    int redrawCount() const { return redraws_; }
    bool showsPlaceholderIcon() const { return icon_.isNull(); }

    static UnitRowCardFactory factory(const Localization& texts);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Localization& texts_;
    Unit unit_{0};
    bool hasUnit_ = false;
    QString stateText_;
    QImage icon_;
    int redraws_ = 0;
};

} // namespace fleet
