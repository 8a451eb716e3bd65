/*
 * Loads the string tables once, in the constructor, and then answers lookups from memory. English
 * is read first because it serves both as the fallback for single keys and as the whole table when
 * the asked language has no usable file. text compares the two tables' answers to decide which one
 * to show.
 */
#include "Localization.hpp"

#include "Base/Json.hpp"
#include "Platform/ConfigManager.hpp"

#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

// Codes name files, so only letters, digits, "-" and "_" may pass into a path.
bool isLanguageCode(const std::string& code)
{
    // An empty code would name the file ".json". "pt-BR" passes; "../x" fails at its first dot.
    if (code.empty() || code.size() > 16)
        return false;
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}

// Keeps two cases apart: nothing when the file cannot be opened, which lets the caller choose
// another language, and an empty table when the content is damaged. Entries that are not texts are
// left out and the rest is kept.
std::optional<std::map<std::string, std::string, std::less<>>> readTable(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    // The false turns exceptions off; a syntax error then shows as a discarded value.
    const Json table = Json::parse(bytes, nullptr, false);
    std::map<std::string, std::string, std::less<>> texts;
    if (table.is_discarded() || !table.is_object()) {
        spdlog::error("The string table {} is not a JSON object", file.string());
        return texts;
    }
    for (const auto& [key, value] : table.items()) {
        if (value.is_string())
            texts.emplace(key, value.get<std::string>());
        else
            spdlog::error("The string table {} holds a value that is not a text under \"{}\"", file.string(), key);
    }
    return texts;
}

} // namespace

Localization::Localization(const std::filesystem::path& stringsFolder, const std::string& languageCode)
{
    if (auto english = readTable(stringsFolder / "en.json"))
        english_ = std::move(*english);
    else
        spdlog::error("The English string table is missing from {}", stringsFolder.string());
    std::optional<Table> language;
    if (isLanguageCode(languageCode) && languageCode != "en")
        language = readTable(stringsFolder / (languageCode + ".json"));
    if (language) {
        // A damaged file also gets here, with an empty table: the asked code stays and each text
        // comes from English.
        languageCode_ = languageCode;
        language_ = std::move(*language);
    } else {
        languageCode_ = "en";
        language_ = english_;
    }
}

std::filesystem::path Localization::defaultStringsFolder()
{
    return ConfigManager::resourceFolder() / "Config" / "Strings";
}

std::string Localization::text(std::string_view key) const
{
    auto find = [key](const Table& table) -> std::optional<std::string> {
        if (auto it = table.find(key); it != table.end())
            return it->second;
        return std::nullopt;
    };
    const std::string keyText(key);
    // A missing entry becomes the key itself, so the test below sees a missing text and one equal
    // to its key as the same thing.
    const std::string value = find(language_).value_or(keyText);
    const std::string english = find(english_).value_or(keyText);
    // With key "stop", no text in the language and "Stop" in English, value is "stop" and differs
    // from english, so "Stop" is returned. If English lacks the key too, both equal "stop" and the
    // key is returned here, without the log line. An empty text never passes.
    if (!value.empty() && (value != keyText || value == english))
        return value;
    spdlog::debug("Phrase is not localized \"{}\"", keyText);
    return english.empty() ? keyText : english;
}

} // namespace fleet
