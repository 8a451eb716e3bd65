#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace fleet {

// Plays a short sound file, stopping the one played before.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const std::filesystem::path& file) = 0;
    // Stops the sound playing, if any.
    virtual void stop() {}
};

// Keeps the desktop's screen saver and screen lock away while inhibited.
class ScreenSaverInhibitor {
public:
    virtual ~ScreenSaverInhibitor() = default;
    // False when the desktop offers no way to inhibit it (then nothing changes).
    virtual bool setInhibited(bool inhibited) = 0;
};

// Whether the machine runs on mains power (charging, or full on the charger).
class PowerSource {
public:
    virtual ~PowerSource() = default;
    // None when the desktop does not tell.
    virtual std::optional<bool> isOnMainsPower() const = 0;
    // `onChange` runs on the main queue after each change, until replaced or cleared.
    virtual void observe(std::function<void()> onChange) = 0;
};

} // namespace fleet
