#pragma once

#include "Help/HelpPrompts.hpp"

#include <functional>
#include <memory>

namespace fleet {

class Localization;
class ViewController;

// The prompts as the kit's alerts: modal dialogs over the window at a desktop's width, shown
// from the screen on top (the last one presented over the navigation's top screen). Escape
// chooses the prompt's cancel choice (its "ask me later"); without one the alert stays.
class HelpPromptDialogs final : public HelpPromptView {
public:
    explicit HelpPromptDialogs(std::function<std::shared_ptr<ViewController>()> topScreen)
        : topScreen_(std::move(topScreen))
    {
    }

    void showAlert(const std::string& title, const std::optional<std::string>& message,
                   std::vector<HelpPromptChoice> choices) override;
    void showTextInput(const std::string& title, const std::string& submitTitle, const std::string& cancelTitle,
                       std::function<void(const std::string&)> submit) override;

private:
    std::shared_ptr<ViewController> presenter() const;
    std::function<std::shared_ptr<ViewController>()> topScreen_;
};

} // namespace fleet
