#pragma once

#include <functional>
#include <optional>
#include <string>

namespace fleet {

class ViewController;

// The rule screens' name prompt over `owner`: its confirm button is enabled only while the text
// holds more than spaces and tabs. `completion` gets the confirmed text, or nothing on cancel.
void presentNotificationNamePrompt(ViewController& owner, const std::string& title, const std::string& text,
                                   const std::string& confirmTitle, const std::string& cancelTitle,
                                   std::function<void(std::optional<std::string>)> completion);

// A modal question with two answers over `owner`, `yesTitle` the preferred one (Return);
// `completion` gets true for it.
void presentNotificationQuestion(ViewController& owner, const std::string& title, const std::string& message,
                                 const std::string& noTitle, const std::string& yesTitle,
                                 std::function<void(bool)> completion);

} // namespace fleet
