#pragma once

#include "View.hpp"

#include "Commons/ResultViewState.hpp"
#include "Network/DisplayConnectionManager.hpp"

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

// The "no connection" banner the reachability service drives: a ResultView (info) 44 points
// high that slides down from above the window's top over 0.5 s (easing out) and back up over
// 0.5 s (easing in) before it is removed. It lies above every screen of the window. Main
// queue only.
class ConnectionBanner final : public ConnectionBannerView {
public:
    static constexpr int slideDurationMs = 500;

    explicit ConnectionBanner(QWidget* window);
    ~ConnectionBanner() override;

    void showBanner(const std::string& text) override;
    void hideBanner() override;
    bool isShown() const { return !resultMessageView_.isNull(); }
    ResultView* resultMessageView() const { return resultMessageView_; }

private:
    QPointer<QWidget> window_;
    QPointer<ResultView> resultMessageView_;
    // The window's top safe-area inset: none on a desktop.
    qreal yOffset_ = 0;
};

} // namespace fleet
