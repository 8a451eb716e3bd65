#pragma once

#include "Commons/Views/ConfigurableCell.hpp"
#include "Commons/Views/TableViewCell.hpp"

#include "Geofences/GeofenceEditorModule.hpp"

#include <QAbstractButton>

#include <functional>
#include <vector>

namespace fleet {

class Localization;

// The colour row: the palette's circles side by side, the chosen one ringed in white, shadowed
// and drawn 1.2 times larger. A click on another circle, or Left and Right then Space or Enter
// with the focus in the row, chooses it and hands its colour to `colorPicked`; the chosen circle
// again hands nothing. A colour that is not in the palette (a stored one) rings no circle.
class ColorsTableViewCell final : public TableViewCell, public ConfigurableCell<ColorsViewModel> {
    Q_OBJECT
public:
    static constexpr const char* identifier = "ColorsTableViewCell";
    static constexpr double circleRadius = 17.75;

    explicit ColorsTableViewCell(const Localization& texts,
                                 const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                 QWidget* parent = nullptr);

    std::function<void(std::uint32_t)> colorPicked;

    void configure(const ColorsViewModel& model) override;
    void prepareForReuse() override;
    const ColorsViewModel& viewModel() const { return model_; }
    const std::vector<QAbstractButton*>& circles() const { return circles_; }
    // The circle drawn as chosen; none when the colour is not one of them.
    int selectedIndex() const { return selected_; }
    void pick(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCircles();

    const Localization& texts_;
    ColorsViewModel model_;
    std::vector<QAbstractButton*> circles_;
    int selected_ = -1;
};

} // namespace fleet
