#pragma once

#include "View.hpp"

#include <QImage>

namespace fleet {

// A view showing one image over its layer: centred at its own size, or scaled to fit.
class ImageView final : public View {
    Q_OBJECT
public:
    enum class ContentMode {
        center,
        scaleAspectFit
    };

    explicit ImageView(QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    void setImage(const QImage& image);
    void setContentMode(ContentMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    ContentMode mode_ = ContentMode::scaleAspectFit;
};

} // namespace fleet
