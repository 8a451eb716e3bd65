#pragma once

#include <QWidget>

class QToolButton;

namespace fleet {

class IconFontProvider;

// A small window over a video: the map its owner gives it, filling it at any size, and a
// 30-point close button 6 points from the top and trailing edges. A click on the button (or
// Escape while the window has focus) only tells the owner, which decides what to do.
class FloatingMapView : public QWidget {
    Q_OBJECT
public:
    FloatingMapView(QWidget* mapView, const IconFontProvider& icons, QWidget* parent = nullptr);

    QWidget* mapView() const { return mapView_; }
    QToolButton* closeButton() const { return closeButton_; }

signals:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layOut();

    QWidget* mapView_;
    QToolButton* closeButton_;
};

} // namespace fleet
