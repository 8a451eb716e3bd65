#pragma once

#include "View.hpp"

#include <QLabel>

namespace fleet {

// A label with inner margins around its text; its size grows by them. It can carry a layer
// look (background, rounded corners) as the count badge and the video badges do.
class PaddingLabel : public QLabel {
    Q_OBJECT
public:
    explicit PaddingLabel(QWidget* parent = nullptr);

    void setInsets(qreal top, qreal left, qreal bottom, qreal right);
    qreal topInset() const { return top_; }
    qreal leftInset() const { return left_; }
    qreal bottomInset() const { return bottom_; }
    qreal rightInset() const { return right_; }

    LayerStyle& layer() { return layer_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
    LayerStyle layer_;
};

} // namespace fleet
