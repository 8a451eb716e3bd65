/*
 * Derives the app's folders from environment variables through a lookup function, so one set of
 * rules serves the process environment and any other source. Working out the paths leaves the disk
 * alone; create() makes the folders.
 */
#include "AppPaths.hpp"

#include <cstdlib>

namespace fleet {

namespace fs = std::filesystem;

AppPaths AppPaths::fromEnvironment(const std::string& name, const Environment& environment)
{
    const auto home = environment("HOME").value_or("/tmp");
    // An unset, empty or relative variable gives the fallback under home: with HOME=/home/a and no
    // XDG_CACHE_HOME, the base is /home/a/.cache.
    auto base = [&](const char* variable, const char* fallback) {
        if (auto value = environment(variable); value && !value->empty() && fs::path(*value).is_absolute())
            return fs::path(*value);
        return fs::path(home) / fallback;
    };
    AppPaths paths;
    paths.config = base("XDG_CONFIG_HOME", ".config") / name;
    paths.data = base("XDG_DATA_HOME", ".local/share") / name;
    paths.documents = paths.data / "Documents";
    paths.cache = base("XDG_CACHE_HOME", ".cache") / name;
    paths.state = base("XDG_STATE_HOME", ".local/state") / name;
    return paths;
}

AppPaths AppPaths::fromProcessEnvironment(const std::string& name)
{
    return fromEnvironment(name, [](const std::string& variable) -> std::optional<std::string> {
        if (const char* value = std::getenv(variable.c_str()))
            return std::string(value);
        return std::nullopt;
    });
}

void AppPaths::create() const
{
    // A folder that already exists also has its mode replaced, and the first failure ends the
    // loop.
    for (const auto& folder : {config, data, documents, cache, state}) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    }
}

} // namespace fleet
