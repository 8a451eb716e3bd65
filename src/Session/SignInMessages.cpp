#include "SignInMessages.hpp"

#include "IdnUrl.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"

namespace fleet {

std::string displayedServer(std::string_view address)
{
    std::string shown = idnDecodedUrl(address);
    if (shown.empty())
        shown = std::string(address);
    if (const auto scheme = shown.find("://"); scheme != std::string::npos)
        shown.erase(0, scheme + 3);
    if (const auto path = shown.find_first_of("/?#"); path != std::string::npos)
        shown.erase(path);
    return shown;
}

std::string certificateReason(std::optional<CertificateProblem> problem, const Localization& texts)
{
    switch (problem.value_or(CertificateProblem::invalid)) {
    case CertificateProblem::untrusted:
        return texts.text("CERTIFICATE_UNTRUSTED");
    case CertificateProblem::outOfDate:
        return texts.text("CERTIFICATE_OUT_OF_DATE");
    case CertificateProblem::otherHost:
        return texts.text("CERTIFICATE_OTHER_HOST");
    case CertificateProblem::revoked:
        return texts.text("CERTIFICATE_REVOKED");
    case CertificateProblem::weak:
        return texts.text("CERTIFICATE_WEAK");
    case CertificateProblem::invalid:
        break;
    }
    return texts.text("CERTIFICATE_INVALID");
}

std::string signInFailureText(const SignInFailure& failure, std::string_view server, const Localization& texts)
{
    const std::string name(server);
    switch (failure.kind) {
    case SignInFailureKind::unknownHost:
        return withText(texts.text("SIGN_IN_NO_SUCH_SERVER"), name);
    case SignInFailureKind::unreachable:
        return withText(texts.text("SIGN_IN_SERVER_UNREACHABLE"), name);
    case SignInFailureKind::connectionLost:
        return withText(texts.text("SIGN_IN_CONNECTION_LOST"), name);
    case SignInFailureKind::timedOut:
        return withText(texts.text("SIGN_IN_SERVER_SLOW"), name);
    case SignInFailureKind::offline:
        return texts.text("SIGN_IN_OFFLINE");
    case SignInFailureKind::certificate:
        return withText(withText(texts.text("SIGN_IN_CERTIFICATE_REFUSED"), name),
                        certificateReason(failure.certificate, texts));
    case SignInFailureKind::serverError:
        return withText(texts.text("SIGN_IN_SERVER_ERROR"), name);
    case SignInFailureKind::notAnAddress:
        return withText(texts.text("SIGN_IN_NOT_AN_ADDRESS"), name);
    case SignInFailureKind::other:
        break;
    }
    return withText(texts.text("SIGN_IN_PAGE_FAILED"), name);
}

std::optional<SignInFailure> signInFailure(const NetworkRequestError& error)
{
    if (error.kind != NetworkRequestError::Kind::networkProblem)
        return std::nullopt;
    if (error.status >= 400)
        return SignInFailure{SignInFailureKind::serverError};
    if (!error.clientError)
        return std::nullopt;
    switch (*error.clientError) {
    case HttpErrorKind::cannotConnect:
        return SignInFailure{SignInFailureKind::unreachable};
    case HttpErrorKind::connectionLost:
        return SignInFailure{SignInFailureKind::connectionLost};
    case HttpErrorKind::timedOut:
        return SignInFailure{SignInFailureKind::timedOut};
    case HttpErrorKind::tls:
        return SignInFailure{SignInFailureKind::certificate, error.certificate};
    case HttpErrorKind::invalidRequest:
        return SignInFailure{SignInFailureKind::notAnAddress};
    case HttpErrorKind::tooLarge:
    case HttpErrorKind::redirectRefused:
    case HttpErrorKind::cancelled:
    case HttpErrorKind::other:
        break;
    }
    return SignInFailure{SignInFailureKind::other};
}

} // namespace fleet
