#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fleet {

// The version family of an on-premise server and the dates until which the app
// supports it. `reported` is true when the server named its version itself
// ("local_version"), false when the family was derived from the build number of
// "wsdk_version". Dates are Unix seconds at 00:00 GMT. No state, any thread.
struct LocalVersion {
    enum class Kind {
        local1504,
        local1604,
        local
    };

    Kind kind = Kind::local;
    std::string name; // for `local`, such as "local_1904"
    bool reported = false;

    static LocalVersion local1504(bool reported) { return {Kind::local1504, {}, reported}; }
    static LocalVersion local1604(bool reported) { return {Kind::local1604, {}, reported}; }
    static LocalVersion local(std::string name, bool reported) { return {Kind::local, std::move(name), reported}; }

    // The family of a server's wsdk version text, by the number after its last
    // ".".
    static std::optional<LocalVersion> fromWsdkVersion(std::string_view wsdkVersion);

    // The short version text of the reports: empty for a derived family.
    std::string description() const;
    // The two-digit version (19 for "local_1904") and its month (4).
    std::optional<int> versionNumber() const;
    std::optional<int> versionMonth() const;
    // The first day of month + 1 (alert) and month + 7 (block) of the year
    // 2000 + versionNumber + 3.
    std::optional<double> alertDate() const;
    std::optional<double> blockDate() const;

    // The notices, in Russian, Spanish or English by the first two letters of the
    // device's first preferred language; the warning's date is written in the app
    // language.
    std::optional<std::string> unsupportedSoonText(std::string_view deviceLanguage, std::string_view appLanguage) const;
    static std::string unsupportedText(std::string_view deviceLanguage);

    bool operator==(const LocalVersion&) const = default;
};

} // namespace fleet
