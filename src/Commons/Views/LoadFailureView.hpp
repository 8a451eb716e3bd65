#pragma once

#include "View.hpp"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <functional>

namespace fleet {

class Localization;

// What a screen shows in place of content that could not be loaded: what failed, in as many
// lines as it needs (plain text), and a "TRY_AGAIN" button that runs `onRetry`, on the screens'
// light grey. Made hidden; its owner places it over the content it stands for. Main queue only.
class LoadFailureView final : public View {
    Q_OBJECT
public:
    LoadFailureView(const Localization& texts, std::function<void()> onRetry, QWidget* parent = nullptr);

    QPointer<QLabel> messageLabel;
    QPointer<QPushButton> retryButton;

    // Shows the message over the content, the button taking the keyboard when the screen has it.
    void showFailure(const QString& message);

private:
    std::function<void()> onRetry_;
};

// A LoadFailureView over `parent` whose button asks the screen's presenter (its `output`) to
// try again; the screen owns `parent`, so it is there whenever the button is.
template <class Screen>
LoadFailureView* makeLoadFailureView(Screen& screen, const Localization& texts, QWidget& parent)
{
    return new LoadFailureView(
        texts,
        [&screen] {
            if (screen.output)
                screen.output->didTapRetry();
        },
        &parent);
}

} // namespace fleet
