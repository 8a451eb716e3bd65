#include "NetworkRequest.hpp"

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

std::string NetworkRequestProtocol::description() const
{
    return "server - " + server() + ", serverSuffix - " + serverSuffix() + ", svc - " + svc().value_or("");
}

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
