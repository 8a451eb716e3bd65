#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace fleet {

// The text of a localisation key in the app language; the English text when that language
// has none, and the key itself when English has none either. Safe from any thread.
std::string localized(std::string_view key);

// The string tables: one file per language, Config/Strings/<code>.json, each a flat JSON
// object of key and text. English is required.
class Localization {
public:
    // Reads the tables of `languageCode` and of English from `stringsFolder`; a language
    // without a file falls back to English. A damaged file counts as an empty table.
    Localization(const std::filesystem::path& stringsFolder, const std::string& languageCode);

    // The user-defaults key of the app language, "en" when absent.
    static constexpr const char* languageKey = "current_app_language";

    // Installs the tables that `localized` reads for the rest of the process. Start-up
    // installs them once, with the language read from the user defaults, before the first
    // lookup; when nothing was installed, the first lookup installs the English tables of
    // the app's resources.
    static void install(std::shared_ptr<const Localization> localization);
    // Installs the app's tables in the app language of the standard user defaults; start-up
    // calls it once, after the user defaults are installed.
    static void installForAppLanguage();
    static std::shared_ptr<const Localization> shared();
    static std::filesystem::path defaultStringsFolder();

    std::string text(std::string_view key) const;
    const std::string& languageCode() const { return languageCode_; }

private:
    using Table = std::map<std::string, std::string, std::less<>>;

    std::string languageCode_;
    Table language_;
    Table english_;
};

} // namespace fleet
