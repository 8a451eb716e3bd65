#include "LocalVersion.hpp"

#include "Platform/DateFormatting.hpp"

#include <charconv>
#include <vector>

namespace fleet {

namespace {

std::vector<std::string_view> pieces(std::string_view text, char separator)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find(separator, start);
        const auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty())
            result.push_back(piece);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return result;
}

// A decimal integer with an optional sign and nothing else.
std::optional<long long> decimal(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text == "-")
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int> digits(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return static_cast<int>(*decimal(text));
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long daysFromCivil(long long year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

std::optional<double> firstOfMonth(std::optional<int> versionNumber, std::optional<int> month, int monthsAfter)
{
    if (!versionNumber || !month)
        return std::nullopt;
    // A month past 12 carries into the following years.
    long long year = 2000 + *versionNumber + 3;
    long long monthIndex = *month + monthsAfter - 1;
    year += monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12;
    monthIndex = ((monthIndex % 12) + 12) % 12;
    return static_cast<double>(daysFromCivil(year, static_cast<unsigned>(monthIndex + 1), 1)) * 86400.0;
}

enum class NoticeLanguage {
    russian,
    spanish,
    english
};

NoticeLanguage noticeLanguage(std::string_view deviceLanguage)
{
    const auto prefix = deviceLanguage.substr(0, 2);
    if (prefix == "ru")
        return NoticeLanguage::russian;
    if (prefix == "es")
        return NoticeLanguage::spanish;
    return NoticeLanguage::english;
}

} // namespace

std::optional<LocalVersion> LocalVersion::fromWsdkVersion(std::string_view wsdkVersion)
{
    const auto parts = pieces(wsdkVersion, '.');
    if (parts.empty())
        return std::nullopt;
    const auto number = decimal(parts.back());
    if (!number || *number < 0)
        return std::nullopt;
    const long long n = *number;
    if (n <= 25)
        return local1504(false);
    if (n <= 87)
        return local1604(false);
    if (n <= 129)
        return local("local_1704", false);
    if (n <= 196)
        return local("local_1804", false);
    if (n <= 238)
        return local("local_1904", false);
    if (n <= 387)
        return std::nullopt;
    return local("local_2204", false);
}

std::string LocalVersion::description() const
{
    if (!reported)
        return {};
    switch (kind) {
    case Kind::local1504:
        return "1504";
    case Kind::local1604:
        return "1604";
    case Kind::local: {
        const auto parts = pieces(name, '_');
        return parts.empty() ? std::string() : std::string(parts.back());
    }
    }
    return {};
}

namespace {
std::optional<std::string_view> versionPiece(const std::string& name)
{
    const auto parts = pieces(name, '_');
    if (parts.empty())
        return std::nullopt;
    if (parts.size() < 2)
        return std::string_view();
    return parts[1];
}
} // namespace

std::optional<int> LocalVersion::versionNumber() const
{
    if (kind != Kind::local)
        return 16;
    const auto piece = versionPiece(name);
    if (!piece)
        return std::nullopt;
    return digits(piece->substr(0, 2));
}

std::optional<int> LocalVersion::versionMonth() const
{
    if (kind != Kind::local)
        return 8;
    const auto piece = versionPiece(name);
    if (!piece)
        return std::nullopt;
    return digits(piece->size() <= 2 ? *piece : piece->substr(piece->size() - 2));
}

std::optional<double> LocalVersion::alertDate() const
{
    return firstOfMonth(versionNumber(), versionMonth(), 1);
}

std::optional<double> LocalVersion::blockDate() const
{
    return firstOfMonth(versionNumber(), versionMonth(), 7);
}

std::optional<std::string> LocalVersion::unsupportedSoonText(std::string_view deviceLanguage,
                                                             std::string_view appLanguage) const
{
    const auto date = blockDate();
    if (!date)
        return std::nullopt;
    const std::string dateText = dateString(*date, "MMMM d, yyyy", appLanguage.empty() ? "en" : appLanguage);
    switch (noticeLanguage(deviceLanguage)) {
    case NoticeLanguage::russian:
        return "Приложение перестанет поддерживать вашу версию системы мониторинга "
               "с " +
               dateText;
    case NoticeLanguage::spanish:
        return "La aplicación deja de soportar su versión del sistema de rastreo "
               "satelital a partir del " +
               dateText + ".";
    case NoticeLanguage::english:
        break;
    }
    return "The app will stop supporting your version of the monitoring system "
           "on " +
           dateText;
}

std::string LocalVersion::unsupportedText(std::string_view deviceLanguage)
{
    switch (noticeLanguage(deviceLanguage)) {
    case NoticeLanguage::russian:
        return "Приложение не поддерживает вашу версию системы мониторинга.";
    case NoticeLanguage::spanish:
        return "La aplicación no soporta su versión del sistema de rastreo "
               "satelital.";
    case NoticeLanguage::english:
        break;
    }
    return "Your version of the monitoring system is not supported by the "
           "application.";
}

} // namespace fleet
