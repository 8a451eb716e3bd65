#pragma once

#include "Base/RawValue.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace fleet {

class Localization;

// The notification sound.
enum class Ringtone {
    notChosen,
    arpeggio,
    chime,
    echoedDing,
    fire,
    gesture,
    getsInTheWay,
    graceful,
    heyPaySomeAttention,
    justLikeThat,
    solemn,
    wet,
};

template <>
struct RawValues<Ringtone> {
    static constexpr std::array<std::string_view, 12> names{
        "Not chosen",      "Arpeggio", "Chime",
        "Echoed ding",     "Fire",     "Gesture",
        "Gets in the way", "Graceful", "Hey pay some attention",
        "Just like that",  "Solemn",   "Wet",
    };
};

// What the settings show for the sound: its raw value, and a localised text for none.
std::string ringtoneTitle(Ringtone ringtone, const Localization& texts);
// The name of the sound's file among the app's sounds; empty for `notChosen`.
std::string_view ringtoneFileName(Ringtone ringtone);
// The sound whose file name is exactly the text; the empty text gives `notChosen`.
std::optional<Ringtone> ringtoneFromFileName(std::string_view fileName);

} // namespace fleet
