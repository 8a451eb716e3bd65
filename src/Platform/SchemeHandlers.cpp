/*
 * Works out which address schemes have an installed application by reading the desktop's
 * association files. The factories turn environment variables into two folder lists through
 * folderList(). handledSchemes() then has readAssociations() gather desktop file ids per scheme
 * from all those folders, and keeps a scheme once one of its ids exists as a file. Nothing is
 * cached, so each question reads the files again and sees applications installed or removed since.
 */
#include "SchemeHandlers.hpp"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace fleet {

namespace {

constexpr std::string_view schemeHandlerPrefix = "x-scheme-handler/";

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Returns a view into the caller's text, so it is valid only as long as that text. The carriage
// return is dropped for files with CRLF line ends.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The desktop files each scheme names in the given groups of a desktop-entry style file.
void readAssociations(const std::filesystem::path& file, const std::set<std::string_view>& groups,
                      std::map<std::string, std::vector<std::string>>& found)
{
    // A file that is missing or cannot be opened yields no lines and so adds nothing.
    std::ifstream stream(file);
    std::string line;
    bool inGroup = false;
    while (std::getline(stream, line)) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#')
            continue;
        if (text.front() == '[') {
            // "[MIME Cache]" is looked up as "MIME Cache". Any other header, or one without its
            // closing bracket, ends the group, so the keys below it are skipped.
            inGroup = text.back() == ']' && groups.count(text.substr(1, text.size() - 2)) > 0;
            continue;
        }
        const auto equals = text.find('=');
        if (!inGroup || equals == std::string_view::npos)
            continue;
        const std::string key = lower(trimmed(text.substr(0, equals)));
        if (key.rfind(schemeHandlerPrefix, 0) != 0)
            continue;
        std::string_view values = text.substr(equals + 1);
        // Ids add up over all files read. For example, "x-scheme-handler/tel=a.desktop;;b.desktop"
        // appends a.desktop and b.desktop under "tel"; the empty entry between them is skipped.
        auto& ids = found[key.substr(schemeHandlerPrefix.size())];
        while (!values.empty()) {
            const auto end = values.find(';');
            const auto id = trimmed(values.substr(0, end));
            if (!id.empty())
                ids.emplace_back(id);
            // The last value may lack its semicolon: without one the whole rest was taken as the
            // id, and the empty view ends the loop.
            values = end == std::string_view::npos ? std::string_view() : values.substr(end + 1);
        }
    }
}

std::vector<std::filesystem::path> folderList(const AppPaths::Environment& environment, const char* homeVariable,
                                              const std::filesystem::path& homeDefault, const char* listVariable,
                                              const std::string& listDefault)
{
    std::vector<std::filesystem::path> folders;
    const auto home = environment(homeVariable);
    // An unset, empty or relative value falls back to the default; when that is empty too, the
    // list has no home folder.
    if (home && !home->empty() && home->front() == '/')
        folders.emplace_back(*home);
    else if (!homeDefault.empty())
        folders.push_back(homeDefault);
    auto list = environment(listVariable).value_or("");
    // A variable set to nothing counts as unset. A list holding only relative entries does not
    // bring the default back.
    if (list.empty())
        list = listDefault;
    std::stringstream stream(list);
    std::string entry;
    // "/a:b::/c" gives /a and /c.
    while (std::getline(stream, entry, ':'))
        if (!entry.empty() && entry.front() == '/')
            folders.emplace_back(entry);
    return folders;
}

} // namespace

SchemeHandlers::SchemeHandlers(Folders folders) : folders_(std::move(folders)) {}

SchemeHandlers SchemeHandlers::fromEnvironment(const AppPaths::Environment& environment)
{
    const auto home = environment("HOME");
    const std::filesystem::path homeFolder = home && !home->empty() ? std::filesystem::path(*home) : "";
    Folders folders;
    // Without a home the default must stay empty, since "" / ".config" would be a path relative to
    // the working directory.
    folders.config = folderList(environment, "XDG_CONFIG_HOME", homeFolder.empty() ? "" : homeFolder / ".config",
                                "XDG_CONFIG_DIRS", "/etc/xdg");
    folders.data = folderList(environment, "XDG_DATA_HOME", homeFolder.empty() ? "" : homeFolder / ".local/share",
                              "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    return SchemeHandlers(std::move(folders));
}

SchemeHandlers SchemeHandlers::fromProcessEnvironment()
{
    return fromEnvironment([](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        // An unset variable must be told apart here, as a string cannot be made from a null
        // pointer.
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
}

std::set<std::string> SchemeHandlers::handledSchemes() const
{
    std::map<std::string, std::vector<std::string>> named;
    const std::set<std::string_view> associations{"Default Applications", "Added Associations"};
    // Filled completely before any id is checked, because an association in one folder may name a
    // desktop file that lies in another.
    std::vector<std::filesystem::path> applications;
    for (const auto& folder : folders_.config)
        readAssociations(folder / "mimeapps.list", associations, named);
    for (const auto& folder : folders_.data) {
        applications.push_back(folder / "applications");
        readAssociations(applications.back() / "mimeapps.list", associations, named);
        readAssociations(applications.back() / "defaults.list", associations, named);
        readAssociations(applications.back() / "mimeinfo.cache", {"MIME Cache"}, named);
    }
    std::set<std::string> schemes;
    for (const auto& [scheme, ids] : named)
        for (const auto& id : ids) {
            // A desktop file id names no folder; anything else is not one of ours to look for.
            if (id.find('/') != std::string::npos || id == "." || id == "..")
                continue;
            // With an error code the check does not throw: a path that cannot be examined counts
            // as not installed.
            std::error_code ignored;
            bool installed = false;
            for (const auto& folder : applications)
                if (std::filesystem::is_regular_file(folder / id, ignored)) {
                    installed = true;
                    break;
                }
            if (installed) {
                schemes.insert(scheme);
                // One installed application is enough for the scheme.
                break;
            }
        }
    return schemes;
}

bool SchemeHandlers::hasHandler(std::string_view scheme) const
{
    // The gathered schemes are in lower case, so "HTTPS" has to become "https" to be found.
    return handledSchemes().count(lower(scheme)) > 0;
}

} // namespace fleet
