#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace fleet {

// The string tables: one file per language, Config/Strings/<code>.json, each a flat JSON
// object of key and text. English is required. The composition root builds one for the app
// language at start-up and hands it, as `const Localization&`, to whatever returns text;
// a test builds its own for the language it checks. Immutable, so safe from any thread.
class Localization {
public:
    // Reads the tables of `languageCode` and of English from `stringsFolder`; a language
    // without a file falls back to English. A damaged file counts as an empty table.
    Localization(const std::filesystem::path& stringsFolder, const std::string& languageCode);

    // The user-defaults key of the app language, "en" when absent.
    static constexpr const char* languageKey = "current_app_language";

    static std::filesystem::path defaultStringsFolder();

    // The text of a key in this language; the English text when this language has none, and
    // the key itself when English has none either.
    std::string text(std::string_view key) const;
    // The code of the language the texts are in ("en" when the asked one had no table), for
    // the dates and numbers shown beside them.
    const std::string& languageCode() const { return languageCode_; }

private:
    using Table = std::map<std::string, std::string, std::less<>>;

    std::string languageCode_;
    Table language_;
    Table english_;
};

} // namespace fleet
