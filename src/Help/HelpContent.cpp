/*
 * Picks and reads help files by language and builds mailto addresses. readLocalized composes the
 * file names and leaves the reading to the virtual read, so the folder and in-memory sources share
 * the same fallback to English.
 */
#include "HelpContent.hpp"

#include "Base/PercentEncoding.hpp"
#include "Platform/ConfigManager.hpp"

#include <fstream>
#include <sstream>

namespace fleet {

std::string deviceLanguageCode(const std::vector<std::string>& preferredLanguages)
{
    if (preferredLanguages.empty())
        return "en";
    return preferredLanguages.front().substr(0, 2);
}

std::optional<std::string> HelpResources::readLocalized(const std::string& prefix,
                                                        const std::string& languageCode) const
{
    // A name that read refuses counts as a missing file: "faq_" with "de" tries faq_de.json, then
    // faq_en.json.
    if (auto file = read(prefix + languageCode + ".json"))
        return file;
    return read(prefix + "en.json");
}

FolderHelpResources::FolderHelpResources(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::optional<std::string> FolderHelpResources::read(const std::string& name) const
{
    // Only a plain file name of this folder: a language code never reaches elsewhere.
    if (name.empty() || name.find('/') != std::string::npos || name.front() == '.')
        return std::nullopt;
    std::ifstream in(folder_ / name, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file sets the fail state on bytes, not on in, so it gives an empty string and not
    // none.
    if (in.bad())
        return std::nullopt;
    return bytes.str();
}

std::filesystem::path FolderHelpResources::bundledFolder()
{
    return ConfigManager::resourceFolder() / "Config" / "Help";
}

std::optional<std::string> MemoryHelpResources::read(const std::string& name) const
{
    auto found = files_.find(name);
    if (found == files_.end())
        return std::nullopt;
    return found->second;
}

std::string mailtoUrl(const std::string& recipient, const std::optional<std::string>& subject,
                      const std::optional<std::string>& body)
{
    // "@" stays readable in the address; everything that could end a field is encoded.
    std::string url = "mailto:" + percentEncoded(recipient, "@.-_~+");
    // The first field written takes '?' and a later one '&', so a body without a subject still
    // starts with '?'. Subject "Hi" and body "A&B" give "?subject=Hi&body=A%26B".
    char separator = '?';
    for (const auto& [name, value] : {std::pair{"subject", subject}, std::pair{"body", body}}) {
        if (!value)
            continue;
        url += separator;
        url += name;
        url += '=';
        url += percentEncoded(*value, "-._~");
        separator = '&';
    }
    return url;
}

} // namespace fleet
