#pragma once

#include "Commons/Views/View.hpp"

#include <QLabel>
#include <QPointer>

namespace fleet {

class Localization;

class ActivityView;

// What shows while an expired session is signed in again: the white-label logo in the centre
// of the screen, the turning activity view (40 × 40, in the theme colour) 8 points under it,
// over the whole screen.
class SplashView final : public View {
    Q_OBJECT
public:
    explicit SplashView(const Localization& texts, QWidget* parent = nullptr);

    static constexpr int spinnerSize = 40;
    static constexpr int spinnerGap = 8;

    QPointer<QLabel> logoImageView;
    ActivityView* const activityView;

    void startAnimating();
    void stopAnimating();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
