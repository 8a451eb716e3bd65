#pragma once

#include <string>
#include <vector>

namespace fleet {

// The language of the online user guide: the first two letters of the first preferred
// language, lower-cased, when the guide has it ("en", "es", "ru"), else "en".
std::string userGuideLanguage(const std::vector<std::string>& preferredLanguages);
// The guide's address: the help base address (ending with a slash), the language and the page.
std::string userGuideAddress(const std::string& helpBase, const std::vector<std::string>& preferredLanguages);

// The feedback mail: its subject (the app's name and its platform) and its body (blank lines
// to write in, then the system, the app's version and the user).
struct FeedbackMail {
    std::string recipient;
    std::string subject;
    std::string body;
};
FeedbackMail feedbackMail(const std::string& recipient, const std::string& displayName, const std::string& system,
                          const std::string& appVersion, const std::string& userName);
// The mail as a "mailto:" address, its parts percent-encoded.
std::string mailtoAddress(const FeedbackMail& mail);

} // namespace fleet
