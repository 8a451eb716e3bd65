#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fleet {

class UserDefaults;

// The one report file the app keeps: a PDF in its own reports folder, whose path the app
// state holds under "ReportsInteractor.lastFileURL". A new report replaces the one before.
// Used on one queue at a time (the main queue).
class ReportFileStore {
public:
    static constexpr const char* lastFileKey = "ReportsInteractor.lastFileURL";

    ReportFileStore(std::filesystem::path directory, UserDefaults& defaults);

    const std::filesystem::path& directory() const { return directory_; }
    // The stored path, when it names a file inside the folder; a path from elsewhere (a
    // damaged or edited state) is never taken for the app's own.
    std::optional<std::filesystem::path> lastFile() const;

    // Writes the body to "<name>.pdf" in the folder (the name cleaned again): first to a
    // temporary file, then renamed over the target, and only then stored as the last file
    // and the previous file removed. None when the write fails; the previous report then
    // stays as it was.
    std::optional<std::filesystem::path> save(std::string_view baseName, std::string_view body);

    // The target of a base name, always a direct child of the folder.
    std::filesystem::path pathFor(std::string_view baseName) const;

private:
    bool isInside(const std::filesystem::path& path) const;

    std::filesystem::path directory_;
    UserDefaults& defaults_;
};

} // namespace fleet
