/*
 * Runs the web sign-in from choosing a server to handing over the token. The interactor turns
 * typed, stored or configured text into a base address, tests it and builds the page request,
 * while the presenter holds the state between view events. Control goes from viewIsReady to
 * loadLoginPage, by way of check and didCheckServer when the server field is on, and then waits
 * for shouldAllowNavigation to meet the redirect. makeLoginRequest has to come first, because it
 * stores the address a redirect is compared with. Redirect and close button share finished_, so
 * the opener hears one outcome.
 */
#include "OAuthModule.hpp"

#include "AppInfo.hpp"
#include "Base/PercentEncoding.hpp"
#include "IdnUrl.hpp"
#include "Network/TolvarJsonError.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/HttpClient.hpp"
#include "Platform/Localization.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <map>

namespace fleet {

namespace {

constexpr std::string_view checkerPage = "checker.html";
constexpr std::string_view loginPage = "login.html";
constexpr std::string_view ownServerMarker = "oauth.html";

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps the length, so a text shorter than the prefix compares unequal instead of
    // throwing.
    return text.substr(0, prefix.size()) == prefix;
}

std::string asciiLower(std::string text)
{
    // Only A to Z change, whatever the locale; the bytes of non-ASCII UTF-8 characters pass
    // through untouched.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

std::size_t characterCount(std::string_view utf8)
{
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes long,
    // counts as one character.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A positive decimal server code; none for an empty, zero or non-numeric value.
std::optional<std::int64_t> serverErrorCode(const std::string& value)
{
    std::int64_t code = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), code);
    // from_chars stops at the first non-digit without an error, so the end pointer has to be
    // compared too: "12a" parses as 12 but is refused here. A number too large for 64 bits sets
    // the error, and "-5" fails the last test.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || code < 1)
        return std::nullopt;
    return code;
}

} // namespace

// Splits an address into comparable parts, or gives none if a part is malformed. Query and
// fragment are left out, so a redirect matches whatever result it carries. Scheme and host are
// lower-cased, while the path keeps its case.
std::optional<RedirectAddress> RedirectAddress::parse(const std::string& url)
{
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return std::nullopt;
    RedirectAddress address;
    address.scheme = asciiLower(url.substr(0, schemeEnd));
    if (address.scheme != "https" && address.scheme != "http")
        return std::nullopt;
    const auto authorityStart = schemeEnd + 3;
    // Without a path, query or fragment the search gives npos, which min turns into the end of the
    // text.
    const auto authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
    const auto authority = url.substr(authorityStart, authorityEnd - authorityStart);
    // A user part ("good.host@evil.host") makes the host something else than it reads.
    if (authority.empty() || authority.find('@') != std::string::npos)
        return std::nullopt;
    std::string host = authority;
    std::optional<int> port;
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // A colon separates a port only after the closing bracket of an IPv6 host: "[::1]" is all
    // host, while "[::1]:8080" gives the host "[::1]" and port 8080.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        const auto portText = authority.substr(colon + 1);
        int value = 0;
        const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() || value <= 0 ||
            value > 65535)
            return std::nullopt;
        port = value;
    }
    // A blank or a control character makes no host name.
    if (host.empty() || std::any_of(host.begin(), host.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; }))
        return std::nullopt;
    address.host = asciiLower(host);
    // The scheme's default port is filled in, so an https address with ":443" equals the same one
    // without it.
    address.port = port.value_or(address.scheme == "https" ? 443 : 80);
    const auto pathEnd = std::min(url.find_first_of("?#", authorityEnd), url.size());
    address.path = url.substr(authorityEnd, pathEnd - authorityEnd);
    // An address that ends after the host compares equal to one that ends in a single slash.
    if (address.path.empty())
        address.path = "/";
    return address;
}

OAuthInteractor::OAuthInteractor(OAuthEnvironment environment, std::optional<std::string> userServer)
    : environment_(std::move(environment)), userServer_(std::move(userServer))
{
}

std::string OAuthInteractor::baseUrl() const
{
    const auto* config = environment_.config;
    if (!config)
        return {};
    std::string address;
    if (config->isLocal() && config->isShowServerField()) {
        // An empty server counts as absent, here and for the stored one, so the next source gets
        // its turn.
        if (userServer_ && !userServer_->empty())
            address = *userServer_;
        else if (const auto stored = environment_.appInfo ? environment_.appInfo->localBaseUrl() : std::nullopt;
                 stored && !stored->empty())
            address = *stored;
        else
            address = config->sdkUrl();
    } else {
        address = config->loginUrl();
    }
    return idnEncodedUrl(address);
}

std::string OAuthInteractor::normalizedServerAddress(const std::string& text)
{
    // The host is made ASCII first, so lower-casing touches only ASCII letters.
    std::string address = asciiLower(idnEncodedUrl(text));
    const bool hasScheme = startsWith(address, "http://") || startsWith(address, "https://");
    if (!hasScheme && startsWith(address, "www."))
        address.erase(0, 4);
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    if (!hasScheme)
        address.insert(0, "https://");
    return address;
}

bool OAuthInteractor::isServerAddress(const std::string& address)
{
    return RedirectAddress::parse(address).has_value();
}

bool OAuthInteractor::isLoopbackHost(const std::string& address)
{
    const auto range = hostRange(address);
    const auto host = asciiLower(address.substr(range.begin, range.end - range.begin));
    // Digits and dots alone, with three dots, are required before the "127." prefix counts; a host
    // name such as "127.a.b.c" is therefore not taken for this machine.
    const bool ipv4 = !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos &&
                      std::count(host.begin(), host.end(), '.') == 3;
    return host == "localhost" || (ipv4 && startsWith(host, "127.")) || host == "[::1]";
}

// Each branch posts the completion to the main queue, even when the result is known at once, so
// the caller handles a single kind of callback.
void OAuthInteractor::checkServer(const std::string& text, std::function<void(ServerCheck)> completion)
{
    ServerCheck check;
    check.address = normalizedServerAddress(text);
    // The queue is copied into the callbacks in place of this, so a download that ends after the
    // interactor is gone still has what it needs.
    auto mainQueue = environment_.mainQueue;
    if (startsWith(check.address, "http://")) {
        // Plain http is never downloaded here; it takes the user's consent unless the server
        // runs on this machine.
        check.insecure = !isLoopbackHost(check.address);
        check.passed = !check.insecure;
        mainQueue->async([completion = std::move(completion), check] { completion(check); });
        return;
    }
    // Without an HTTP client the check ends with passed still false.
    if (!environment_.http) {
        mainQueue->async([completion = std::move(completion), check] { completion(check); });
        return;
    }
    HttpRequest request;
    request.url = check.address;
    request.timeout = std::chrono::seconds(30);
    request.maxResponseBytes = 4 * 1024 * 1024;
    environment_.http->send(std::move(request),
                            [mainQueue, completion = std::move(completion), check](HttpResult result) mutable {
                                // Both conditions are needed: a page from some other server may
                                // well answer 200, but without the marker in its body passed stays
                                // false. The value is read only once the request is known to have
                                // succeeded.
                                check.passed = result.isSuccess() && result.value().status < 400 &&
                                               result.value().body.find(ownServerMarker) != std::string::npos;
                                mainQueue->async([completion = std::move(completion), check] { completion(check); });
                            });
}

std::optional<OAuthPageRequest> OAuthInteractor::makeLoginRequest(const std::string& userName,
                                                                  const std::string& baseUrl)
{
    const std::string base = idnEncodedUrl(baseUrl.empty() ? this->baseUrl() : baseUrl);
    if (environment_.preferredLanguages.empty() || environment_.preferredLanguages.front().empty())
        return std::nullopt;
    // Only the first two characters are sent, so "en-GB" becomes "en".
    const std::string language = environment_.preferredLanguages.front().substr(0, 2);
    const std::string redirect = base + "/" + std::string(checkerPage);
    // Parsing serves twice: it refuses a base address that names no server, and its result is what
    // shouldAllowNavigation later compares with.
    auto expected = RedirectAddress::parse(redirect);
    if (!expected)
        return std::nullopt;

    // Values are encoded one by one because a device name with "&" or "=" in it would otherwise
    // break up the query.
    std::string query = "client_id=" + percentEncoded(environment_.deviceName);
    query += "&access_type=-1";
    query += "&redirect_uri=" + percentEncoded(redirect);
    query += "&activation_time=0";
    query += "&duration=0";
    query += "&flags=3";
    query += "&lang=" + percentEncoded(language);
    // The length is taken in characters, not bytes: a lone "é" is left out although it takes two
    // bytes.
    if (characterCount(userName) >= 2)
        query += "&user=" + percentEncoded(userName);

    // Stored only when a request is certain to be returned, so a failed attempt leaves the
    // redirect of the page already loaded in force.
    expectedRedirect_ = std::move(expected);
    return OAuthPageRequest{base + "/" + std::string(loginPage) + "?" + query};
}

void OAuthInteractor::saveServer(const std::string& address)
{
    // An empty address is ignored, so it cannot overwrite a server remembered earlier.
    if (!environment_.config || !environment_.config->isShowServerField() || !environment_.appInfo || address.empty())
        return;
    environment_.appInfo->setLocalBaseUrl(idnEncodedUrl(address));
}

// The texts are held by reference and must outlive the presenter. Without an account the name
// stays empty, and the page request then carries no user.
OAuthPresenter::OAuthPresenter(std::unique_ptr<OAuthInteractor> interactor, std::shared_ptr<OAuthRouterInput> router,
                               const std::optional<KeychainUser>& user, const Localization& texts)
    : interactor_(std::move(interactor)), router_(std::move(router)), userName_(user ? user->name : std::string()),
      texts_(texts)
{
}

void OAuthPresenter::viewIsReady()
{
    if (auto v = view.lock())
        v->setupInitialState();
    prepareLoginPage();
}

void OAuthPresenter::prepareLoginPage()
{
    // With the server field on, even a remembered address is tested again before its page is
    // loaded; otherwise the page loads without a test.
    const auto* config = interactor_->environment().config;
    if (config && config->isShowServerField())
        check(interactor_->baseUrl());
    else
        loadLoginPage(interactor_->baseUrl());
}

void OAuthPresenter::didEnterServer(const std::string& text)
{
    if (auto v = view.lock()) {
        v->hideSignInError();
        // Input stays blocked during the check, so each way out of it has to unblock the view:
        // check does so for a malformed address, didCheckServer for the rest.
        v->setUserInteractionEnabled(false);
    }
    check(text);
}

void OAuthPresenter::check(const std::string& text)
{
    if (!OAuthInteractor::isServerAddress(OAuthInteractor::normalizedServerAddress(text))) {
        // Nothing to download: the user is told at once what is wrong with the text.
        if (auto v = view.lock()) {
            v->setUserInteractionEnabled(true);
            v->setServerErrorState();
            v->showSignInError(signInFailureText({SignInFailureKind::notAnAddress}, text, texts_), false);
        }
        return;
    }
    // The download may outlast the presenter, so the callback holds it weakly and drops the result
    // if it is gone.
    interactor_->checkServer(text, [weak = weak_from_this()](ServerCheck result) {
        if (auto self = weak.lock())
            self->didCheckServer(result);
    });
}

void OAuthPresenter::didCheckServer(const ServerCheck& check)
{
    auto v = view.lock();
    if (v)
        v->setUserInteractionEnabled(true);
    // Kept for didFinishLoading, which needs to know later whether this address passed.
    lastCheck_ = check;
    if (check.insecure) {
        // The check is parked and nothing is loaded until didAnswerInsecureServer takes it up
        // again.
        awaitingConsent_ = check;
        if (v) {
            v->showServerField(idnDecodedUrl(check.address));
            v->askToAllowInsecureServer(idnDecodedUrl(check.address));
        }
        return;
    }
    if (v)
        v->showServerField(idnDecodedUrl(check.address));
    // The page is loaded even when the check did not pass; a failed check only keeps
    // didFinishLoading from remembering the address.
    loadLoginPage(check.address);
}

void OAuthPresenter::didAnswerInsecureServer(bool allowed)
{
    // Taking the parked check out at once makes a second answer, or one without a question, do
    // nothing.
    auto check = std::exchange(awaitingConsent_, std::nullopt);
    if (!check)
        return;
    if (!allowed) {
        if (auto v = view.lock())
            v->setServerErrorState();
        return;
    }
    check->insecure = false;
    // Consent counts as a pass, so didFinishLoading may remember this address like a tested one.
    check->passed = true;
    lastCheck_ = check;
    loadLoginPage(check->address);
}

void OAuthPresenter::loadLoginPage(const std::string& baseUrl)
{
    auto request = interactor_->makeLoginRequest(userName_, baseUrl);
    if (!request) {
        // Without a preferred language nothing is asked; an address that names no server
        // is said so.
        const std::string base = baseUrl.empty() ? interactor_->baseUrl() : baseUrl;
        if (!OAuthInteractor::isServerAddress(idnEncodedUrl(base)))
            if (auto v = view.lock())
                v->showSignInError(signInFailureText({SignInFailureKind::notAnAddress}, base, texts_), false);
        return;
    }
    // Set only once a request exists, so a refused address leaves the server of the last page in
    // place; the token is handed over with this value.
    loadedBaseUrl_ = idnEncodedUrl(baseUrl.empty() ? interactor_->baseUrl() : baseUrl);
    lastRequest_ = request;
    if (auto v = view.lock())
        v->load(*request);
}

// Lets ordinary pages through and cancels the redirect that carries a result, after reading that
// result from its query. A refused sign-in reloads the page; any other result ends the module.
bool OAuthPresenter::shouldAllowNavigation(const std::string& url)
{
    const auto& expected = interactor_->expectedRedirect();
    const auto target = RedirectAddress::parse(url);
    // Only the very redirect address the page was sent carries the result; any other page,
    // a look-alike "checker.html" elsewhere included, is just a page.
    if (!expected || !target || !(*target == *expected))
        return true;
    const auto queryStart = url.find('?');
    // The redirect address without a query carries no result and loads like any page.
    if (queryStart == std::string::npos)
        return true;
    const auto queryEnd = std::min(url.find('#', queryStart), url.size());
    const std::string query = url.substr(queryStart + 1, queryEnd - queryStart - 1);

    std::map<std::string, std::string> items;
    std::size_t position = 0;
    // Each pass takes one item up to the next "&". For "a=1&b=2", 7 characters long, the position
    // goes 0, 4, 8 and the loop ends.
    while (position <= query.size()) {
        const auto end = std::min(query.find('&', position), query.size());
        const auto item = query.substr(position, end - position);
        // Items without "=" are dropped, and a repeated name keeps its last value.
        if (const auto equals = item.find('='); equals != std::string::npos)
            items[item.substr(0, equals)] = item.substr(equals + 1);
        position = end + 1;
    }

    if (const auto error = items.find("svc_error"); error != items.end()) {
        // An empty, zero or non-numeric code is no refusal: the redirect is then handled as a
        // finished sign-in.
        if (const auto code = serverErrorCode(error->second)) {
            // The server refused the sign-in: say so, until the next try, over the page again.
            spdlog::debug("The sign-in page reported server error {}", *code);
            const auto reason = tolvarJsonError::fromCode(*code);
            auto text = reason == TolvarJsonError::invalidUserNameOrPassword
                            ? texts_.text("SIGN_IN_WRONG_PASSWORD")
                            : tolvarJsonError::localizedDescription(reason, texts_);
            if (text.empty())
                text = texts_.text("ERROR");
            if (auto v = view.lock()) {
                // finished_ stays false on this path, so the user can sign in again on the
                // reloaded page.
                v->showSignInError(text, false);
                if (lastRequest_)
                    v->load(*lastRequest_);
            }
            return false;
        }
    }

    std::optional<std::string> accessToken;
    // The token is passed on as it stands in the query; only the user name is percent-decoded.
    if (const auto token = items.find("access_token"); token != items.end())
        accessToken = token->second;
    std::optional<std::string> userName;
    if (const auto name = items.find("user_name"); name != items.end())
        userName = percentDecoded(name->second);

    if (finished_)
        return false;
    // Set before the output is told, so a close that arrives during that call finds the module
    // finished and reports nothing more.
    finished_ = true;
    const std::string server = loadedBaseUrl_.value_or(interactor_->baseUrl());
    // A redirect without a token still finishes the module, but its server is not remembered.
    if (accessToken && !accessToken->empty())
        interactor_->saveServer(server);
    if (auto output = moduleOutput.lock())
        output->oauthDidFinish(userName, accessToken, server);
    if (router_)
        router_->close();
    return false;
}

void OAuthPresenter::didFinishLoading(const std::string& serverText)
{
    // With an empty server text there is no success mark to show and nothing is remembered.
    if (serverText.empty())
        return;
    if (auto v = view.lock())
        v->setServerSuccessState();
    // Only an address that passed the check is remembered, not whatever the field holds.
    if (lastCheck_ && lastCheck_->passed)
        interactor_->saveServer(lastCheck_->address);
}

void OAuthPresenter::didFailLoading(const OAuthLoadFailure& failure)
{
    auto v = view.lock();
    if (!v)
        return;
    v->setServerErrorState();
    // The view reports a navigation cancelled by shouldAllowNavigation as a failure too. Stopping
    // here keeps the server's refusal on screen instead of replacing it with a load error.
    if (failure.cancelledByDecision)
        return;
    const std::string server = displayedServer(loadedBaseUrl_.value_or(interactor_->baseUrl()));
    v->showSignInError(signInFailureText(failure.failure, server, texts_), true);
}

void OAuthPresenter::didTapRetry()
{
    if (auto v = view.lock()) {
        v->hideSignInError();
        // Repeats the last request unchanged, without a new server check. If none was ever built,
        // the address is worked out from the start.
        if (lastRequest_) {
            v->load(*lastRequest_);
            return;
        }
    }
    prepareLoginPage();
}

void OAuthPresenter::didTapClose()
{
    // After a redirect has finished the module, a late tap is ignored, so the output never gets
    // both oauthDidFinish and oauthDidClose.
    if (finished_)
        return;
    finished_ = true;
    if (auto output = moduleOutput.lock())
        output->oauthDidClose();
    if (router_)
        router_->close();
}

} // namespace fleet
