/*
 * Builds the token request for a location link, reads its reply and composes the link.
 * makeLocatorTokenAction joins the first two: it sends the params, has the reply read where it
 * arrives and passes only the outcome to the main queue. The link is a separate, later step, made
 * from a base address and the token of a successful outcome. Nothing is kept between the calls.
 */
#include "Units/ItemActionList/LocatorShare.hpp"

#include "Base/PercentEncoding.hpp"
#include "Network/TolvarJsonError.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/DispatchQueue.hpp"

#include <spdlog/spdlog.h>

namespace fleet {
namespace {

LocatorTokenResult failure(NetworkServiceError error, std::optional<std::int64_t> code = std::nullopt)
{
    return LocatorTokenResult::failure(LocatorTokenError{std::move(error), code});
}

// Only `text` is lowered, so `prefix` has to be given in lower case.
bool startsWithCaseless(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

double locatorDuration(int hour, int minute)
{
    // 1:30 gives (60 + 30) * 60 = 5400 seconds, and 0:00 gives 0, which isShareableDuration
    // refuses.
    return static_cast<double>((hour * 60 + minute) * 60);
}

bool isShareableDuration(double seconds)
{
    return seconds >= 60;
}

Json locatorTokenParams(const std::vector<std::int64_t>& unitIds, double duration)
{
    // "p" is JSON kept as a text, not a nested object.
    return {{"callMode", "create"}, {"app", "locator"}, {"at", 0},
            {"dur", duration},      {"fl", 256},        {"p", R"({"note":"","zones":0,"tracks":0})"},
            {"items", unitIds}};
}

LocatorTokenResult readLocatorTokenReply(const NetworkResult& result)
{
    // The transport failure goes first, since value() is read only when there is no error.
    if (result.errorIf())
        return failure(NetworkServiceError::transportFailure(*result.errorIf()));
    const Json& reply = result.value();
    if (!reply.is_object())
        return failure(NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse));
    if (auto found = reply.find("error"); found != reply.end()) {
        // Only the integer 0 means success; a code in a text is still a failure.
        std::optional<std::int64_t> code;
        if (found->is_number_integer())
            code = found->get<std::int64_t>();
        else if (found->is_string())
            try {
                // stoll stops at the first character that is no digit, so `used` must reach the
                // end of the text: "7" gives code 7, while "7x" gives none. A text with no number
                // or one out of range throws and also leaves the code empty.
                std::size_t used = 0;
                const std::string text = found->get<std::string>();
                const long long value = std::stoll(text, &used);
                if (used == text.size())
                    code = value;
            } catch (const std::exception&) {
            }
        // A 0 written as text is a text, not the success the integer 0 is.
        if (!found->is_number_integer() || code != 0) {
            // A missing code or a textual 0 becomes `unknown`; "error": "0" thus fails with
            // serverCode 0.
            const TolvarJsonError error =
                code && *code != 0 ? tolvarJsonError::fromCode(*code) : TolvarJsonError::unknown;
            // A code the table lacks is only logged here; it still reaches the caller as
            // serverCode.
            if (code && !tolvarJsonError::fromRawValue(*code))
                spdlog::warn("The share token reply has the unknown error code {}", *code);
            return failure(NetworkServiceError::errorInResponse(error), code);
        }
    }
    // Reached with no "error" or with the integer 0. An empty "h" text still counts as a token.
    auto token = reply.find("h");
    if (token == reply.end() || !token->is_string())
        return failure(NetworkServiceError::of(NetworkServiceError::Kind::noDataInResponse));
    return LocatorTokenResult::success(token->get<std::string>());
}

std::shared_ptr<NetworkRequestAction> makeLocatorTokenAction(const ActionFactory& actions,
                                                             std::shared_ptr<DispatchQueue> mainQueue,
                                                             const std::vector<std::int64_t>& unitIds, double duration,
                                                             std::function<void(LocatorTokenResult)> completion)
{
    return actions.makeAction(
        "token/update", locatorTokenParams(unitIds, duration),
        [main = std::move(mainQueue), completion = std::move(completion)](const NetworkResult& result) {
            if (!completion)
                return;
            // The reply is read before the hop, so the queued block owns its outcome and does not
            // hold `result`, a reference that need not outlive this call.
            main->async([completion, outcome = readLocatorTokenReply(result)] { completion(outcome); });
        });
}

std::string locatorLinkBase(const ConfigProvider& config, const std::optional<std::string>& storedBaseUrl)
{
    // Both flags are needed for the stored address; an empty stored text counts as none.
    if (config.isLocal() && config.isShowServerField())
        return storedBaseUrl && !storedBaseUrl->empty() ? *storedBaseUrl : config.sdkUrl();
    return config.loginUrl();
}

std::optional<std::string> locatorLink(std::string_view base, std::string_view token)
{
    if (!startsWithCaseless(base, "https://") && !startsWithCaseless(base, "http://"))
        return std::nullopt;
    return std::string(base) + "/locator/index.html?t=" + percentEncoded(token);
}

} // namespace fleet
