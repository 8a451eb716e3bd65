/*
 * Gives each ringtone its title and sound file, using the enum's numeric value as the index into
 * one table of file names.
 */
#include "Ringtone.hpp"

#include "Platform/Localization.hpp"

#include <array>

namespace fleet {

namespace {

constexpr std::array<std::string_view, 12> fileNames{
    "",
    "arpeggio.mp3",
    "chime.mp3",
    "echoed-ding.mp3",
    "fire.mp3",
    "gesture.mp3",
    "gets-in-the-way.mp3",
    "graceful.mp3",
    "hey-pay-some-attention.mp3",
    "just-like-that.mp3",
    "solemn.mp3",
    "wet.mp3",
};
// This checks the count, not the order: rows must still follow the enum's cases.
static_assert(fileNames.size() == caseCount<Ringtone>(), "one file name per sound");

} // namespace

std::string ringtoneTitle(Ringtone ringtone, const Localization& texts)
{
    if (ringtone == Ringtone::notChosen)
        return texts.text("notification_no_sound");
    return std::string(rawValue(ringtone));
}

std::string_view ringtoneFileName(Ringtone ringtone)
{
    // The value must be a declared case, because it indexes the table directly.
    return fileNames[static_cast<std::size_t>(ringtone)];
}

std::optional<Ringtone> ringtoneFromFileName(std::string_view fileName)
{
    for (std::size_t i = 0; i < fileNames.size(); ++i)
        if (fileNames[i] == fileName)
            return static_cast<Ringtone>(i);
    return std::nullopt;
}

} // namespace fleet
