#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace fleet {

class Localization;

class ActivityIndicatorView;

// The content of the pull-to-refresh control and of the load-more footer of a list: a spinner
// with a message beside it, centred. Idle after creation (isAnimatingFinal true).
class RefreshControlView final : public QWidget {
    Q_OBJECT
public:
    explicit RefreshControlView(const Localization& texts, QWidget* parent = nullptr);

    QWidget* const contentView;
    ActivityIndicatorView* const activityIndicatorView;
    QLabel* const messageLabel;
    bool isAnimatingFinal() const { return animatingFinal_; }

    void startAnimating();
    void stopAnimating();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool animatingFinal_ = true;
};

} // namespace fleet
