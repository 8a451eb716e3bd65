#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace fleet {

class CustomButton;
class Localization;

// Over a picture that does not play: "VIDEO_NOT_PLAYED" and a "TRY_AGAIN" button on a dark
// veil covering the parent. Hidden until `showFailure`; the button (a click, or Space and
// Return once it has the focus) hides it and runs `tryAgain`. Main queue only.
class VideoFailureView final : public QWidget {
public:
    VideoFailureView(const Localization& texts, QWidget* parent);

    std::function<void()> tryAgain;

    void showFailure();
    bool isShown() const { return !isHidden(); }

    QPointer<QLabel> messageLabel;
    QPointer<CustomButton> tryAgainButton;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
