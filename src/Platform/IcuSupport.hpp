#pragma once

#include <string>
#include <string_view>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace fleet {

// The ICU locale of a language code or locale identifier ("ru", "pt-BR", "en_GB"); the
// root locale when the text names none.
icu::Locale icuLocale(std::string_view identifier);

std::string toUtf8(const icu::UnicodeString& text);

} // namespace fleet
