#include "Video/CameraSettingsEdits.hpp"

#include "Platform/Localization.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

const Localization& cameraEditTexts()
{
    static const Localization english(Localization::defaultStringsFolder(), "en");
    return english;
}

using Entries = std::vector<VideoSettings::Settings>;

TEST(CameraSettingsEdits, OnlyRealEditsChangeTheListAndEveryOtherEntryIsCarriedThrough)
{
    // Channel 2 is disabled, 20 lies outside the sixteen: both are kept as stored.
    const VideoSettings stored{{{1, 1, "Front"}, {2, 2, "Off"}, {3, 3, "Rear"}, {20, 1, "Far"}}};
    auto cameras = camerasOf(stored);
    ASSERT_EQ(cameras.size(), 3U);
    EXPECT_EQ(editedCameraSettings(stored, cameras), stored.settings);

    cameras[0].isAutoSave = true;    // channel 1 saves now
    cameras[1].editingName = "Back"; // typed, not confirmed: written all the same
    cameras[2].editingName = "Elsewhere";
    EXPECT_EQ(editedCameraSettings(stored, cameras),
              (Entries{{1, 3, "Front"}, {2, 2, "Off"}, {3, 3, "Back"}, {20, 1, "Far"}}));

    // An emptied name keeps the confirmed one; a camera the settings no longer enable is
    // left out rather than written as a blank entry.
    cameras = camerasOf(stored);
    cameras[0].editingName.clear();
    cameras.push_back({5, "Gone", false, "Gone"});
    EXPECT_EQ(editedCameraSettings(stored, cameras), stored.settings);
}

TEST(CameraSettingsEdits, TheChannelMaskIsDecimalWithChannelOneLowest)
{
    struct Case {
        std::vector<int> on;
        const char* mask;
    };
    for (const Case& c : {Case{{1, 3}, "5"}, Case{{}, "0"}, Case{{16}, "32768"},
                          Case{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "65535"}}) {
        std::vector<bool> switched(16, false);
        for (int channel : c.on)
            switched[static_cast<std::size_t>(channel - 1)] = true;
        EXPECT_EQ(videoChannelMask(switched), c.mask);
    }
}

TEST(CameraSettingsEdits, ASelectionKeepsNamesAndAutoSavingAndDisablesWhatIsSwitchedOff)
{
    const VideoSettings stored{{{3, 3, "Rear"}, {1, 1, "Front"}, {4, 2, "Spare"}}};
    std::vector<bool> on(16, false);
    on[0] = true;
    on[2] = true;
    // The same cameras in another stored order: no change.
    EXPECT_FALSE(selectionChanged(stored, on));
    on[2] = false;
    on[3] = true;
    on[6] = true;
    EXPECT_TRUE(selectionChanged(stored, on));
    EXPECT_EQ(selectedCameraSettings(stored, on, cameraEditTexts()),
              (Entries{{1, 1, "Front"}, {3, 2, "Rear"}, {4, 3, "Spare"}, {7, 1, "Camera 7"}}));
    EXPECT_EQ(selectedCameraSettings(stored, std::vector<bool>(16, false), cameraEditTexts()),
              (Entries{{1, 0, "Front"}, {3, 2, "Rear"}, {4, 2, "Spare"}}));
}

} // namespace
} // namespace fleet
