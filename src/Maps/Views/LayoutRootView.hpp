#pragma once

#include <QResizeEvent>
#include <QWidget>

#include <functional>

namespace fleet {

// A screen's root view that lays its parts out again whenever its size changes.
class LayoutRootView final : public QWidget {
public:
    explicit LayoutRootView(std::function<void()> layOut) : layOut_(std::move(layOut)) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (layOut_)
            layOut_();
    }

private:
    std::function<void()> layOut_;
};

} // namespace fleet
