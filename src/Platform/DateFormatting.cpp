#include "DateFormatting.hpp"

#include "Platform/IcuSupport.hpp"
#include "Platform/Localization.hpp"

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace fleet {

namespace {

double deviceOffsetFromGmt()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const auto now = static_cast<UDate>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone->getOffset(now, false, raw, dst, status);
    return U_SUCCESS(status) ? (raw + dst) / 1000.0 : 0.0;
}

// Positional hours, minutes and seconds as a duration formatter writes them: "1:02:05",
// "2:05", or the seconds alone under a minute.
std::vector<std::string> positionalParts(long long total)
{
    const bool negative = total < 0;
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(total)
                                                  : static_cast<unsigned long long>(total);
    const auto twoDigits = [](unsigned long long value) {
        return (value < 10 ? "0" : "") + std::to_string(value);
    };
    const std::string sign = negative ? "-" : "";
    const unsigned long long hours = magnitude / 3600;
    const unsigned long long minutes = magnitude / 60 % 60;
    const unsigned long long seconds = magnitude % 60;
    if (hours > 0)
        return {sign + std::to_string(hours), twoDigits(minutes), twoDigits(seconds)};
    if (minutes > 0)
        return {sign + std::to_string(minutes), twoDigits(seconds)};
    return {sign + std::to_string(seconds)};
}

} // namespace

double deviceGmtOffset()
{
    return deviceOffsetFromGmt();
}

struct DateFormatter::State {
    std::unique_ptr<icu::SimpleDateFormat> formatter;
};

DateFormatter::DateFormatter(std::string_view format, std::string_view localeIdentifier)
    : state_(std::make_unique<State>())
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern =
        icu::UnicodeString::fromUTF8(icu::StringPiece(format.data(), static_cast<int32_t>(format.size())));
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale(localeIdentifier), status);
    if (U_FAILURE(status))
        return;
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/GMT"));
    state_->formatter = std::move(formatter);
}

DateFormatter::~DateFormatter() = default;

std::string DateFormatter::string(double unixTime) const
{
    if (!state_->formatter)
        return {};
    icu::UnicodeString text;
    state_->formatter->format(static_cast<UDate>(unixTime * 1000.0), text);
    return toUtf8(text);
}

std::string dateString(double unixTime, std::string_view format, std::string_view localeIdentifier)
{
    return DateFormatter(format, localeIdentifier).string(unixTime);
}

bool isSameDay(double firstUnixTime, double secondUnixTime)
{
    return std::floor(firstUnixTime / 86400.0) == std::floor(secondUnixTime / 86400.0);
}

bool uses12HourClock()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status))
        return false;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"j"), status);
    if (U_FAILURE(status))
        return false;
    // Letters between single quotes are literal text, not pattern letters.
    bool quoted = false;
    for (int32_t index = 0; index < pattern.length(); ++index) {
        const char16_t c = pattern.charAt(index);
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'a')
            return true;
    }
    return false;
}

std::string durationString(double seconds, const DurationWords& words)
{
    const std::string fallback = "0" + words.seconds;
    if (!std::isfinite(seconds) || std::abs(seconds) >= 9.2e18)
        return fallback;
    std::vector<std::string> parts = positionalParts(static_cast<long long>(std::trunc(seconds)));
    for (auto& part : parts)
        part = stripLeadingZero(part);
    switch (parts.size()) {
    case 3: {
        std::string text;
        if (!parts[0].empty())
            text = parts[0] + words.hours + " ";
        if (!parts[1].empty())
            text += parts[1] + words.minutes;
        return text;
    }
    case 2:
        return parts[0] + words.minutes;
    case 1:
        return parts[0] + words.seconds;
    default:
        return fallback;
    }
}

std::string durationString(double seconds, const Localization& texts)
{
    return durationString(seconds, {texts.text("h"), texts.text("min"), texts.text("s")});
}

std::string stripLeadingZero(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '0')
        text.remove_prefix(1);
    return std::string(text);
}

} // namespace fleet
