/*
 * Looks up response headers without regard to case and turns error kinds into fixed names.
 */
#include "Platform/HttpClient.hpp"

#include <algorithm>
#include <cctype>

namespace fleet {

std::optional<std::string> HttpResponse::header(std::string_view name) const
{
    auto same = [name](const std::string& candidate) {
        // The sizes must match first, because std::equal reads as many characters from name as
        // candidate has.
        return candidate.size() == name.size() &&
               std::equal(candidate.begin(), candidate.end(), name.begin(), [](char a, char b) {
                   // std::tolower is undefined for negative values other than EOF, hence the
                   // casts.
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    // When a header is repeated, the first one in the list is returned.
    for (const auto& [key, value] : headers)
        if (same(key))
            return value;
    return std::nullopt;
}

const char* httpErrorKindName(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::invalidRequest:
        return "invalidRequest";
    case HttpErrorKind::cannotConnect:
        return "cannotConnect";
    case HttpErrorKind::connectionLost:
        return "connectionLost";
    case HttpErrorKind::timedOut:
        return "timedOut";
    case HttpErrorKind::tooLarge:
        return "tooLarge";
    case HttpErrorKind::tls:
        return "tls";
    case HttpErrorKind::redirectRefused:
        return "redirectRefused";
    case HttpErrorKind::cancelled:
        return "cancelled";
    case HttpErrorKind::other:
        return "other";
    }
    // Reached only when kind holds a value outside the enumerators.
    return "other";
}

} // namespace fleet
