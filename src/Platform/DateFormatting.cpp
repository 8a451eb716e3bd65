/*
 * Writes Unix times as text at GMT+0 and durations as text with unit words, with ICU supplying
 * patterns, symbols and zone data. DateFormatter builds its ICU formatter once and tries to split
 * the pattern into clock pieces; if probe times come out the same both ways, later calls within
 * range bypass ICU, otherwise they go through it. dateString shares gmtFormatter but builds a new
 * formatter on each call. A duration is split into positional parts, whose count picks the units
 * shown. The formatters apply no user offset, so a caller wanting local time adds it beforehand.
 */
#include "DateFormatting.hpp"

#include "Platform/IcuSupport.hpp"
#include "Platform/Localization.hpp"

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/numsys.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace fleet {

namespace {

// Adds the default zone's raw offset and its daylight-saving shift at the current instant, both in
// milliseconds, and returns seconds: 3600000 + 3600000 gives 7200.0. A failed look-up gives 0.0,
// the same value as GMT.
double deviceOffsetFromGmt()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const auto now = static_cast<UDate>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // False says that now is GMT rather than local wall time, so the answer is unambiguous around
    // a daylight-saving change.
    zone->getOffset(now, false, raw, dst, status);
    return U_SUCCESS(status) ? (raw + dst) / 1000.0 : 0.0;
}

// Positional hours, minutes and seconds as a duration formatter writes them: "1:02:05",
// "2:05", or the seconds alone under a minute.
std::vector<std::string> positionalParts(long long total)
{
    const bool negative = total < 0;
    // Negating in unsigned arithmetic gives the right magnitude even for the lowest long long,
    // whose positive counterpart does not fit the signed type.
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(total) : static_cast<unsigned long long>(total);
    const auto twoDigits = [](unsigned long long value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    const std::string sign = negative ? "-" : "";
    // For 3725 this gives 3725 / 3600 = 1 hour, 62 % 60 = 2 minutes and 3725 % 60 = 5 seconds, so
    // the parts are "1", "02", "05". The first part carries the sign and is not padded.
    const unsigned long long hours = magnitude / 3600;
    const unsigned long long minutes = magnitude / 60 % 60;
    const unsigned long long seconds = magnitude % 60;
    if (hours > 0)
        return {sign + std::to_string(hours), twoDigits(minutes), twoDigits(seconds)};
    if (minutes > 0)
        return {sign + std::to_string(minutes), twoDigits(seconds)};
    return {sign + std::to_string(seconds)};
}

std::unique_ptr<icu::SimpleDateFormat> gmtFormatter(std::string_view format, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // The length is passed along because a string_view need not end in a null character.
    const icu::UnicodeString pattern =
        icu::UnicodeString::fromUTF8(icu::StringPiece(format.data(), static_cast<int32_t>(format.size())));
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status))
        return nullptr;
    // The formatter takes ownership of the zone. Left on the default zone, it would shift a second
    // time any time that already has its offset added.
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/GMT"));
    return formatter;
}

} // namespace

double deviceGmtOffset()
{
    return deviceOffsetFromGmt();
}

// ICU writes every time; a clock pattern in a locale with Latin digits is written directly,
// as a day of rows formats hundreds of times, once the direct text matched ICU's on probe times.
struct DateFormatter::State {
    // One piece of a clock pattern: a field letter with its width, or literal text.
    struct Piece {
        char field = 0;
        int width = 0;
        std::string literal;
    };

    // The pieces of a pattern made of hours, minutes, seconds, a day period and punctuation
    // ("HH:mm", "hh:mm a"); nothing when it holds any other letter or quoted text.
    static std::optional<std::vector<Piece>> clockPieces(std::string_view format)
    {
        // "hh:mm a" becomes five pieces: h of width 2, ":", m of width 2, " " and a of width 1.
        std::vector<Piece> pieces;
        for (std::size_t at = 0; at < format.size();) {
            const char c = format[at];
            if (c == 'H' || c == 'h' || c == 'm' || c == 's' || c == 'a') {
                std::size_t end = at;
                while (end < format.size() && format[end] == c)
                    ++end;
                const int width = static_cast<int>(end - at);
                // Longer runs such as "HHH" or "aa" are left to ICU, since clockString pads to two
                // digits at most and knows one form of the day period.
                if (width > (c == 'a' ? 1 : 2))
                    return std::nullopt;
                pieces.push_back({c, width, {}});
                at = end;
            } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'' ||
                       static_cast<unsigned char>(c) >= 0x80) {
                return std::nullopt;
            } else {
                // Neighbouring punctuation joins one literal piece; a new one starts only at the
                // beginning or after a field.
                if (pieces.empty() || pieces.back().field != 0)
                    pieces.push_back({});
                pieces.back().literal += c;
                ++at;
            }
        }
        return pieces;
    }

    // Null when ICU refused the pattern or the locale; the members below then keep their initial
    // values.
    std::unique_ptr<icu::SimpleDateFormat> formatter;
    // clockString dereferences this without a test, so it must hold a value before that call.
    std::optional<std::vector<Piece>> clock;
    std::string am;
    std::string pm;

    std::string icuString(double unixTime) const
    {
        icu::UnicodeString text;
        formatter->format(static_cast<UDate>(unixTime * 1000.0), text);
        return toUtf8(text);
    }

    std::string clockString(double unixTime) const
    {
        // Flooring and then wrapping keeps times before 1970 on the right second: -0.5 floors to
        // -1, the remainder is -1, and adding 86400 gives 86399, which is 23:59:59. The cast needs
        // a finite value within long long's range, which string() checks first.
        const auto secondOfDay = static_cast<long long>(std::floor(unixTime)) % 86400;
        const int second = static_cast<int>(secondOfDay < 0 ? secondOfDay + 86400 : secondOfDay);
        const int hour = second / 3600;
        std::string text;
        text.reserve(8);
        const auto digits = [&text](int value, int width) {
            // Width 1 drops only a zero in the tens place: 7 is "7" at width 1 and "07" at width
            // 2, while 12 is "12" at both.
            if (width == 2 || value >= 10)
                text += static_cast<char>('0' + value / 10);
            text += static_cast<char>('0' + value % 10);
        };
        for (const auto& piece : *clock) {
            switch (piece.field) {
            case 'H':
                digits(hour, piece.width);
                break;
            case 'h':
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                digits(hour % 12 == 0 ? 12 : hour % 12, piece.width);
                break;
            case 'm':
                digits(second / 60 % 60, piece.width);
                break;
            case 's':
                digits(second % 60, piece.width);
                break;
            case 'a':
                text += hour < 12 ? am : pm;
                break;
            default:
                text += piece.literal;
            }
        }
        return text;
    }

    // Decides once, at construction, whether clockString may stand in for ICU. The formatter must
    // already be set, as the symbols and the expected probe texts come from it. Failing a check
    // resets clock, which leaves icuString to serve the later calls.
    void takeClockPath(std::string_view format, const icu::Locale& locale)
    {
        clock = clockPieces(format);
        if (!clock)
            return;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberingSystem> numbers(icu::NumberingSystem::createInstance(locale, status));
        const auto* symbols = formatter->getDateFormatSymbols();
        int32_t count = 0;
        const auto* periods = symbols ? symbols->getAmPmStrings(count) : nullptr;
        // clockString builds its digits from '0', so a locale with another numbering system has to
        // stay with ICU.
        if (U_FAILURE(status) || !numbers || std::string_view(numbers->getName()) != "latn" || !periods || count < 2) {
            clock.reset();
            return;
        }
        am = toUtf8(periods[0]);
        pm = toUtf8(periods[1]);
        // Every digit in each place, both day periods, a time before 1970.
        for (const double probe : {0.0, 3600.0 + 23 * 60 + 45, 12 * 3600.0 + 34 * 60 + 56, 17 * 3600.0 + 8 * 60 + 9,
                                   23 * 3600.0 + 59 * 60 + 59, -86400.0 + 11 * 3600 + 7 * 60 + 21})
            if (clockString(probe) != icuString(probe)) {
                clock.reset();
                return;
            }
    }
};

DateFormatter::DateFormatter(std::string_view format, std::string_view localeIdentifier)
    : state_(std::make_unique<State>())
{
    const auto locale = icuLocale(localeIdentifier);
    state_->formatter = gmtFormatter(format, locale);
    if (state_->formatter)
        state_->takeClockPath(format, locale);
}

DateFormatter::~DateFormatter() = default;

std::string DateFormatter::string(double unixTime) const
{
    if (!state_->formatter)
        return {};
    // The bound keeps the cast in clockString within long long; NaN, infinities and larger values
    // are left to ICU.
    if (state_->clock && std::isfinite(unixTime) && std::abs(unixTime) < 1e15)
        return state_->clockString(unixTime);
    return state_->icuString(unixTime);
}

std::string dateString(double unixTime, std::string_view format, std::string_view localeIdentifier)
{
    // One time is not worth the direct path's probes.
    const auto formatter = gmtFormatter(format, icuLocale(localeIdentifier));
    if (!formatter)
        return {};
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(unixTime * 1000.0), text);
    return toUtf8(text);
}

std::string mediumDatePattern(std::string_view localeIdentifier)
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icuLocale(localeIdentifier)));
    // The cast also gives null when ICU returned no format, so both cases end in the default
    // pattern.
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format.get());
    if (!simple)
        return "d MMM y";
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return pattern.isEmpty() ? std::string("d MMM y") : toUtf8(pattern);
}

std::string hourPattern(std::string_view localeIdentifier)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(localeIdentifier), status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"j"), status);
    return U_FAILURE(status) ? std::string() : toUtf8(pattern);
}

bool isSameDay(double firstUnixTime, double secondUnixTime)
{
    // Floor, unlike truncation, keeps the days on either side of 1970 apart: -1 and 1 give days -1
    // and 0, where truncating would give 0 for both.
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
        // A doubled quote, which stands for a literal one, flips the flag twice and so leaves it
        // as it was.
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
    // The limit lies just under the largest long long (about 9.22e18), so the cast below cannot
    // overflow.
    if (!std::isfinite(seconds) || std::abs(seconds) >= 9.2e18)
        return fallback;
    // Truncation drops the fraction toward zero, so 59.9 stays "59" and does not become a minute.
    std::vector<std::string> parts = positionalParts(static_cast<long long>(std::trunc(seconds)));
    for (auto& part : parts)
        part = stripLeadingZero(part);
    // The count tells the largest unit: 3725 gives three parts and "1h 2min", 125 gives "2" and
    // "05" and so "2min", and 5 gives one part and "5s".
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
    // A lone "0" is kept, so that a zero duration still has a number before its unit word.
    if (text.size() >= 2 && text.front() == '0')
        text.remove_prefix(1);
    return std::string(text);
}

} // namespace fleet
