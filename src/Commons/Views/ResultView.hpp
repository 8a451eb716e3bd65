#pragma once

#include "View.hpp"

#include "Commons/ResultViewState.hpp"

#include <QLabel>
#include <QPointer>

#include <optional>

namespace fleet {

QColor backgroundColor(ResultViewState state);

// A full-width strip in the colour of its state with white text (13 pt medium, as many lines
// as it needs) 12 points from its top and bottom and 16 from its sides. Its width is the
// screen's width when made; its height is fixed when given, else that of its text plus the
// margins. Whoever adds it places it.
class ResultView final : public View {
    Q_OBJECT
public:
    ResultView(const QString& message, ResultViewState state, std::optional<qreal> height = std::nullopt,
               qreal additionalTopInset = 0, QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    const qreal additionalTopInset;
    const std::optional<qreal> fixedHeight;
    ResultViewState state() const { return state_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLabel();
    ResultViewState state_;
};

} // namespace fleet
