#pragma once

#include "View.hpp"

#include <QAbstractButton>
#include <QMargins>

#include <optional>

namespace fleet {

// A button of the phone's system type: its title in a colour and a font, dimmed while held
// and grey while disabled, around its content insets, over an optional layer look (the
// bordered buttons of banners). Long titles are shortened by the elide mode. Until a title
// colour is set it is the theme's base colour.
class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TextButton(QWidget* parent = nullptr);

    QColor titleColor() const;
    // No colour goes back to the theme's.
    void setTitleColor(std::optional<QColor> color);
    void setContentInsets(const QMargins& insets);
    void setElideMode(Qt::TextElideMode mode);
    LayerStyle& layer() { return layer_; }
    // The title as drawn at the current width.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> titleColor_;
    QMargins insets_;
    Qt::TextElideMode elideMode_ = Qt::ElideNone;
    LayerStyle layer_;
};

} // namespace fleet
