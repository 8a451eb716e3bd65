#include "DeeplinkHandler.hpp"

#include "Base/PercentEncoding.hpp"
#include "Platform/ConfigManager.hpp"
#include "Session/Session.hpp"

#include <algorithm>
#include <cctype>

namespace fleet {

DeeplinkHandler::DeeplinkHandler(std::vector<std::string> appSchemes, const Session& session,
                                 const ConfigProvider& config, DeeplinkHandlerOutput& output)
    : appSchemes_(std::move(appSchemes)), session_(session), config_(config), output_(output)
{
    for (auto& scheme : appSchemes_)
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

std::optional<std::string> DeeplinkHandler::scheme(std::string_view url)
{
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return std::nullopt;
    std::string result;
    for (char c : url.substr(0, colon)) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
        result += static_cast<char>(std::tolower(u));
    }
    return result;
}

std::optional<std::string> DeeplinkHandler::authHash(std::string_view url)
{
    const auto question = url.find('?');
    if (question == std::string_view::npos)
        return std::nullopt;
    auto query = url.substr(question + 1);
    query = query.substr(0, query.find('#'));
    for (;;) {
        const auto amp = query.find('&');
        const auto item = query.substr(0, amp);
        const auto equals = item.find('=');
        if (percentDecoded(item.substr(0, equals)) == "authHash") {
            if (equals == std::string_view::npos)
                return std::nullopt;
            return percentDecoded(item.substr(equals + 1));
        }
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

bool DeeplinkHandler::handle(const std::string& url)
{
    const auto linkScheme = scheme(url);
    if (!linkScheme || std::find(appSchemes_.begin(), appSchemes_.end(), *linkScheme) == appSchemes_.end())
        return false;
    auto hash = authHash(url);
    if (!hash || hash->empty())
        return false;
    const auto user = session_.user();
    if (!user) {
        output_.loginWithAuthHash(*hash);
        return true;
    }
    output_.confirmSessionReplacement(user->name, config_.sdkUrl(), [output = &output_, hash = *hash](bool confirmed) {
        if (confirmed)
            output->loginWithAuthHash(hash);
    });
    return true;
}

} // namespace fleet
