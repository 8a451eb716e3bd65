#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// The device language as the help screens read it: the first two characters of the first of
// the device's preferred languages ("pt-BR" gives "pt"), as they are; "en" when the list is
// empty.
std::string deviceLanguageCode(const std::vector<std::string>& preferredLanguages);

// The help files the app ships ("faq_en.json", "whatIsNew_ru.json"), read whole by name.
// Reads on the caller's thread; the files are small.
class HelpResources {
public:
    virtual ~HelpResources() = default;
    // The file's bytes; none when the app has no such file or it cannot be read.
    virtual std::optional<std::string> read(const std::string& name) const = 0;

    // The file of the language ("faq_" + code + ".json"), else the English one; none when
    // neither is there.
    std::optional<std::string> readLocalized(const std::string& prefix, const std::string& languageCode) const;
};

// The files of one folder of the app's resources.
class FolderHelpResources final : public HelpResources {
public:
    explicit FolderHelpResources(std::filesystem::path folder);
    std::optional<std::string> read(const std::string& name) const override;

    // Where the build keeps them: Config/Help in the app's resource folder.
    static std::filesystem::path bundledFolder();

private:
    std::filesystem::path folder_;
};

// Files kept in memory, for a test or a build that embeds them.
class MemoryHelpResources final : public HelpResources {
public:
    explicit MemoryHelpResources(std::map<std::string, std::string> files) : files_(std::move(files)) {}
    std::optional<std::string> read(const std::string& name) const override;

private:
    std::map<std::string, std::string> files_;
};

// A "mailto:" address for the desktop's mail program: the recipient, then the subject and
// the body when they are given, each percent-encoded as a whole (a "&", "=" or line break in
// them stays part of them).
std::string mailtoUrl(const std::string& recipient, const std::optional<std::string>& subject = std::nullopt,
                      const std::optional<std::string>& body = std::nullopt);

} // namespace fleet
