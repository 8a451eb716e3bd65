/*
 * Composes the addresses the settings open: the user guide in a language it has, and a feedback
 * mail as a "mailto:" address.
 */
#include "SettingsRoutes.hpp"

#include "Base/PercentEncoding.hpp"

#include <algorithm>
#include <cctype>

namespace fleet {

std::string userGuideLanguage(const std::vector<std::string>& preferredLanguages)
{
    if (preferredLanguages.empty())
        return "en";
    // "ES-mx" gives "es"; "de-DE" or a code shorter than two letters ends as "en".
    std::string code = preferredLanguages.front().substr(0, 2);
    // The `unsigned char` matters: `std::tolower` is undefined for negative values other than
    // `EOF`.
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return code == "es" || code == "ru" ? code : "en";
}

std::string userGuideAddress(const std::string& helpBase, const std::vector<std::string>& preferredLanguages)
{
    return helpBase + userGuideLanguage(preferredLanguages) + "/user-guide/introduction";
}

FeedbackMail feedbackMail(const std::string& recipient, const std::string& displayName, const std::string& system,
                          const std::string& appVersion, const std::string& userName)
{
    FeedbackMail mail;
    mail.recipient = recipient;
    mail.subject = displayName + " Linux";
    mail.body = "\n\n\n---------------\nLinux version - " + system + "\napp version - " + appVersion +
                "\nuser name - " + userName + "\n---------------";
    return mail;
}

std::string mailtoAddress(const FeedbackMail& mail)
{
    // The parts are encoded before they are joined, since an `&` in the app's or the user's name
    // would otherwise start a new field.
    return "mailto:" + percentEncoded(mail.recipient, "@.-_~") + "?subject=" + percentEncoded(mail.subject, "-._~") +
           "&body=" + percentEncoded(mail.body, "-._~");
}

} // namespace fleet
