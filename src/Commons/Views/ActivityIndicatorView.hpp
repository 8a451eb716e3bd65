#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace fleet {

class Localization;

// The system's spinner: spokes fading round a centre, one step every 1/12 s. The large style
// is 37 points across, the medium 20. Hidden while stopped.
class ActivityIndicatorView final : public QWidget {
    Q_OBJECT
public:
    enum class Style {
        medium,
        large
    };

    explicit ActivityIndicatorView(const Localization& texts, Style style = Style::medium, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
    QColor color_ = Qt::gray;
    QTimer* timer_;
    int step_ = 0;
};

} // namespace fleet
