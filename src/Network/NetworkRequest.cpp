/*
 * Holds the record of a server call and what is derived from it: method names, error texts, a
 * description without query text, and the test for calls that must not be repeated. The two error
 * texts differ only for networkProblem, where localizedDescription returns the stored text alone
 * and logDescription puts the status or the kind of transport failure before it. sendsAtMostOnce
 * judges by the operation's name alone, through changesServerData.
 */
#include "NetworkRequest.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace fleet {

namespace httpMethod {

const char* rawValue(HttpMethod method)
{
    switch (method) {
    case HttpMethod::get:
        return "GET";
    case HttpMethod::post:
        return "POST";
    case HttpMethod::delete_:
        return "DELETE";
    }
    return "";
}

std::optional<HttpMethod> fromRawValue(std::string_view text)
{
    // Compares with rawValue, so both directions share one spelling; a new method must be added to
    // this list as well as to the switch.
    for (auto method : {HttpMethod::get, HttpMethod::post, HttpMethod::delete_})
        if (text == rawValue(method))
            return method;
    return std::nullopt;
}

} // namespace httpMethod

std::string NetworkRequestError::localizedDescription() const
{
    switch (kind) {
    case Kind::networkProblem:
        return text;
    case Kind::paramsConvertingFailed:
        return "The request parameters could not be converted";
    case Kind::errorCreatingUrlString:
        return "The request address could not be written";
    case Kind::errorCreatingUrl:
        return "The request address is not valid";
    case Kind::errorDecodingJson:
        return "The reply could not be decoded";
    case Kind::notFoundInBatch:
        return "The reply holds no answer for this request";
    }
    return {};
}

std::string NetworkRequestError::logDescription() const
{
    if (kind != Kind::networkProblem)
        return localizedDescription();
    // Has to come before the search by kind: an answered call has no clientError, so a status of
    // 500 would otherwise read as "transport failure".
    if (status >= 400)
        return "HTTP " + std::to_string(status) + " (" + text + ")";
    static constexpr std::pair<HttpErrorKind, const char*> names[] = {
        {HttpErrorKind::invalidRequest, "invalid request"},   {HttpErrorKind::cannotConnect, "connection failed"},
        {HttpErrorKind::connectionLost, "connection lost"},   {HttpErrorKind::timedOut, "timed out"},
        {HttpErrorKind::tooLarge, "reply too large"},         {HttpErrorKind::tls, "TLS refused"},
        {HttpErrorKind::redirectRefused, "redirect refused"}, {HttpErrorKind::cancelled, "cancelled"},
    };
    // Stays as it is when clientError is empty, since an empty optional equals none of the kinds.
    std::string what = "transport failure";
    for (const auto& [errorKind, name] : names)
        if (clientError == errorKind)
            what = name;
    return what + " (" + text + ")";
}

namespace {

// The text up to and with the address's '?': a query can hold what no log may keep (a
// geocoder call's points are the units' positions). `inQuery` carries over from the server to
// its suffix.
std::string withoutQuery(const std::string& text, bool& inQuery)
{
    // The server's part already held the '?', so the whole suffix is query text; an empty one
    // stays empty rather than hinting at hidden text.
    if (inQuery)
        return text.empty() ? text : "…";
    const auto question = text.find('?');
    if (question == std::string::npos)
        return text;
    inQuery = true;
    // The mark appears only when something was cut: "/a?x=1" becomes "/a?…", while "/a?" stays
    // whole.
    return text.substr(0, question + 1) + (question + 1 < text.size() ? "…" : "");
}

} // namespace

std::string NetworkRequestProtocol::description() const
{
    bool inQuery = false;
    // Needs its own statement before the suffix is shortened: it sets inQuery, and the operands of
    // one + chain have no fixed order of evaluation.
    const std::string address = withoutQuery(server(), inQuery);
    return "server - " + address + ", serverSuffix - " + withoutQuery(serverSuffix(), inQuery) + ", svc - " +
           svc().value_or("");
}

bool changesServerData(std::string_view svc)
{
    static constexpr std::string_view writes[] = {"item/update_",  "resource/update_", "unit/update_",
                                                  "user/update_",  "token/update",     "unit/exec_cmd",
                                                  "unit/send_cmd", "file/put",         "file/rm"};
    // Matches by prefix and exact case, so "item/update_" covers every operation that starts with
    // it. An operation that writes under another prefix needs an entry here, or it may be sent
    // twice.
    return std::any_of(std::begin(writes), std::end(writes),
                       [svc](std::string_view prefix) { return svc.starts_with(prefix); });
}

bool NetworkRequestProtocol::sendsAtMostOnce() const
{
    // A call without an operation name counts as one that may go again.
    const auto name = svc();
    return name && changesServerData(*name);
}

// Leaves both reply readers empty; they come through their setters before the record is sent.
NetworkRequest::NetworkRequest(URLRequestType urlRequestType, std::string server, std::string serverSuffix,
                               std::optional<std::string> sid, std::optional<std::string> svc,
                               std::optional<Json> params, double timeoutInterval,
                               NetworkCompletionHandler completionHandler)
    : urlRequestType_(urlRequestType), server_(std::move(server)), serverSuffix_(std::move(serverSuffix)),
      sid_(std::move(sid)), svc_(std::move(svc)), params_(std::move(params)), timeoutInterval_(timeoutInterval),
      completionHandler_(std::move(completionHandler))
{
}

} // namespace fleet
