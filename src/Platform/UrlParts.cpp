/*
 * Reads URLs with libcurl's own parser and builds resource addresses on top of it.
 * serverResourceUrl parses both the configured server and the joined address, and compares their
 * hosts before it adds the session id to the query.
 */
#include "UrlParts.hpp"

#include "Base/PercentEncoding.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

#include <curl/curl.h>

namespace fleet {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which)
{
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK)
        return std::nullopt;
    // libcurl allocates the text, so it is copied and then released with curl_free.
    std::string value(text);
    curl_free(text);
    return value;
}

std::string lowered(std::string text)
{
    // Taking unsigned char matters: tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

std::optional<UrlParts> UrlParts::parse(const std::string& url)
{
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    // The flag also admits schemes that libcurl cannot transfer, so a successful parse does not
    // mean the URL can be fetched.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    UrlParts parts;
    parts.scheme = lowered(part(handle.get(), CURLUPART_SCHEME).value_or(""));
    parts.host = lowered(part(handle.get(), CURLUPART_HOST).value_or(""));
    parts.path = part(handle.get(), CURLUPART_PATH).value_or("");
    return parts;
}

std::optional<std::string> serverResourceUrl(const std::string& server, std::string_view path,
                                             const std::vector<std::pair<std::string, std::string>>& query,
                                             const std::optional<std::string>& sessionId)
{
    std::string address = server + std::string(path);
    std::string items;
    for (const auto& [name, value] : query)
        items += (items.empty() ? "" : "&") + percentEncoded(name) + "=" + percentEncoded(value);
    const auto configured = UrlParts::parse(server);
    const auto final = UrlParts::parse(address);
    if (!configured || !final)
        return std::nullopt;
    // Without a leading slash the path could continue the host name, and a leading "//" is the
    // form that introduces a host.
    const bool onePathSlash = path.size() >= 1 && path[0] == '/' && (path.size() < 2 || path[1] != '/');
    // The empty-host check is needed because two URLs without a host would otherwise compare
    // equal.
    if (sessionId && onePathSlash && !configured->host.empty() && final->host == configured->host)
        items += (items.empty() ? "" : "&") + std::string("sid=") + percentEncoded(*sessionId);
    // The path may bring its own query, in which case the items continue it with "&".
    if (!items.empty())
        address += (address.find('?') == std::string::npos ? "?" : "&") + items;
    return address;
}

} // namespace fleet
