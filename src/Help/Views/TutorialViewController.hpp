#pragma once

#include "Commons/Views/ViewController.hpp"
#include "Help/Tutorial.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

#include <array>
#include <memory>

namespace fleet {

class Localization;

// The two-page tutorial: each page a picture over the whole screen with one bordered button
// in the lower trailing corner, "NEXT" on the first and "START_USING" on the second. The
// arrow keys and PageUp/PageDown turn the pages; Escape closes it without finishing.
class TutorialViewController final : public ViewController {
public:
    TutorialViewController(const Localization& texts, std::string imageLanguage,
                           std::shared_ptr<TutorialPresenter> output)
        : texts_(texts), imageLanguage_(std::move(imageLanguage)), output_(std::move(output))
    {
    }

    int currentPage() const { return page_; }
    // Shows the page when there is one.
    void showPage(int page);
    std::array<QPointer<QAbstractButton>, TutorialPresenter::pageCount> buttons;
    std::array<QPointer<QLabel>, TutorialPresenter::pageCount> pictures;
    // Closes the tutorial without finishing it.
    std::function<void()> onCancel;
    void cancelFromKeyboard() override;

protected:
    void viewDidLoad() override;

private:
    void layout();
    const Localization& texts_;
    std::string imageLanguage_;
    std::shared_ptr<TutorialPresenter> output_;
    int page_ = 0;
};

} // namespace fleet
