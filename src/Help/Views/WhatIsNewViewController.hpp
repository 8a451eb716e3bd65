#pragma once

#include "Commons/Views/TextButton.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Help/WhatIsNew.hpp"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include <memory>

namespace fleet {

class Localization;

// What's new in this version, over the whole window: the illustrated header (0.4 of the
// window's height), the title and one paragraph per item with a ring before it, and
// "WHAT_IS_NEW_CONTINUE" with its arrow at the bottom. It stays transparent until the items
// are in and then fades in over 0.3 s. Enter or Escape continues, as the button does.
class WhatIsNewViewController final : public ViewController, public WhatIsNewViewInput {
public:
    explicit WhatIsNewViewController(const Localization& texts) : texts_(texts) {}

    std::shared_ptr<WhatIsNewPresenter> output;

    static constexpr int fadeInMs = 300;
    static constexpr int footerHeight = 48;

    QPointer<QWidget> headerView;
    QPointer<QLabel> titleLabel;
    QPointer<QScrollArea> tableView;
    QPointer<TextButton> continueButton;
    QPointer<QAbstractButton> arrowButton;
    // The message labels, in order.
    std::vector<QPointer<QLabel>> messageLabels;

    void showMessages(const std::vector<std::string>& messages) override;
    void close() override;
    void cancelFromKeyboard() override;
    void viewDidAppear() override;

protected:
    void viewDidLoad() override;

private:
    void layout();
    const Localization& texts_;
    QPointer<QWidget> list_;
    QPointer<QLabel> stars_;
    QPointer<QLabel> mars_;
    QPointer<QLabel> astronaut_;
};

} // namespace fleet
