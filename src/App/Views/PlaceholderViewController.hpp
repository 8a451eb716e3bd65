#pragma once

#include "Commons/Views/ViewController.hpp"

#include <QImage>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QWidget;

namespace fleet {

class Localization;

// A screen that is not built yet: its title, a line saying so and, where the shell has
// them, a few actions as buttons (each reachable with Tab and pressed with Return or Space).
class PlaceholderViewController final : public ViewController {
public:
    struct Action {
        QString title;
        std::function<void()> run;
    };

    PlaceholderViewController(const Localization& texts, QString title, QString message, QImage icon = {},
                              std::vector<Action> actions = {});

    const QString& title() const { return title_; }
    // Shows a line of state under the message (the sign-in's progress or its failure).
    void setStatus(const QString& status);
    const QString& status() const { return status_; }
    void setActionsEnabled(bool enabled);
    // Runs each time the screen appears (its tab is chosen).
    std::function<void()> onAppear;

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;

private:
    QString title_;
    QString message_;
    QImage icon_;
    std::vector<Action> actions_;
    QString status_;
    QLabel* statusLabel_ = nullptr;
    std::vector<QWidget*> buttons_;
    const Localization& texts_;
};

} // namespace fleet
