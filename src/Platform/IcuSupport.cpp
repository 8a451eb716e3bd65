/*
 * Bridges ICU and standard strings: locale identifiers go in as either language tags or ICU's own
 * form, and ICU text comes out as UTF-8.
 */
#include "IcuSupport.hpp"

namespace fleet {

icu::Locale icuLocale(std::string_view identifier)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(
        icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())), status);
    // A parse may succeed and still name no language, so that case moves on to the second form
    // too.
    if (U_SUCCESS(status) && !locale.isBogus() && locale.getLanguage()[0] != '\0')
        return locale;
    // Identifiers with underscores are ICU's own form.
    locale = icu::Locale::createCanonical(std::string(identifier).c_str());
    return locale.isBogus() ? icu::Locale::getRoot() : locale;
}

std::string toUtf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace fleet
