/*
 * Checks the rules that pick video units on hand-built units, with no server or live fleet. The
 * first test covers the early gate: status, rights and the presence of a video command. The second
 * feeds a received or failed settings answer through videoSettingsFor, stores the result on the
 * unit, and then asks isListableVideoUnit for the verdict.
 */
#include "Platform/Localization.hpp"
#include "Video/VideoUnitsSelection.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using Entry = VideoSettings::Settings;

// Fixed to English because the expected default names, such as "Camera 1", are compared as text.
const Localization& englishTexts()
{
    static const Localization english(Localization::defaultStringsFolder(), "en");
    return english;
}

Unit cameraUnit(std::int64_t status, std::uint64_t rights, std::vector<CustomProp> props = {})
{
    Unit unit(7);
    // The second status_flags entry must not win: if its 0 replaced the first value, the rows with
    // status 2 would stop being candidates.
    unit.vpProps = std::vector<VPProp>{{"fuel", 1}, {"status_flags", status}, {"status_flags", 0}};
    unit.uacl = rights;
    unit.customProps = std::move(props);
    return unit;
}

TEST(VideoUnitsSelection, CandidatesNeedAVideoStatusAndEveryRight)
{
    struct Case {
        std::int64_t status;
        std::uint64_t rights;
        bool candidate;
    };
    for (const auto& [status, rights, candidate] :
         std::initializer_list<Case>{{2, videoViewRights, true},
                                     {-1, videoViewRights | 0x80, true},
                                     {0, videoViewRights, false},
                                     {1, ~0ULL, false},
                                     {2, videoViewRights & ~0x800000000ULL, false}, // 0x400000000 without 0x800000000
                                     {2, videoViewRights & ~0x1ULL, false}})
        EXPECT_EQ(isVideoCandidate(cameraUnit(status, rights)), candidate) << status << " " << rights;
    // All rights are granted, so only the missing profile properties can cause the refusal.
    Unit noProfile(8);
    noProfile.uacl = ~0ULL;
    EXPECT_FALSE(isVideoCandidate(noProfile));

    CommandTemplateModel query, video;
    query.typeName = "query_pos";
    video.typeName = "custom_video_stream";
    EXPECT_FALSE(hasVideoCommand({query}));
    EXPECT_TRUE(hasVideoCommand({query, video}));
    video.typeName = "custom_VIDEO_stream";
    EXPECT_FALSE(hasVideoCommand({video}));
}

TEST(VideoUnitsSelection, SettingsComeFromTheServerOrTheMaskAndDecideTheListing)
{
    struct Case {
        std::vector<CustomProp> props;
        // No value means the call failed and the mask fills in; an empty list is an answer without
        // channels, and the unit stays unlisted.
        std::optional<std::vector<Entry>> received;
        std::vector<Entry> settings;
        bool listed;
    };
    // Mask 5 is binary 101, so channels 1 and 3 exist and keep those numbers in their names.
    // Renumbered to 1 and 2, the second is tested against bit 1, which is clear, hence flags 0.
    const Case cases[] = {
        // A failed call: the mask's channels, numbered by place, enabled by the mask's bits.
        {{{"video_channel_mask", "3"}}, std::nullopt, {{1, 1, "Camera 1"}, {2, 1, "Camera 2"}}, true},
        {{{"video_channel_mask", "5"}}, std::nullopt, {{1, 1, "Camera 1"}, {2, 0, "Camera 3"}}, true},
        // Known channels stay as they came.
        {{{"video_channel_mask", "5"}}, std::vector<Entry>{{3, 1, "Back"}}, {{3, 1, "Back"}}, true},
        // The user's override "0" gives way to the unit's own mask.
        {{{"video_channel_mask_user_override", "0"}, {"video_channel_mask", "3"}},
         std::vector<Entry>{{1, 1, "A"}},
         {{1, 1, "A"}},
         true},
        {{{"video_channel_mask", "0"}}, std::vector<Entry>{{1, 1, "A"}}, {{1, 1, "A"}}, false},
        {{}, std::vector<Entry>{{1, 1, "A"}}, {{1, 1, "A"}}, false},
        {{{"video_channel_mask", "1"}}, std::vector<Entry>{{1, 2, "Off"}}, {{1, 2, "Off"}}, false},
        {{{"video_channel_mask", "1"}}, std::vector<Entry>{}, {}, false},
    };
    for (const auto& c : cases) {
        auto unit = cameraUnit(2, videoViewRights, c.props);
        // Must precede the listing check, which receives nothing but the unit.
        unit.videoSettings = videoSettingsFor(unit, c.received, englishTexts());
        EXPECT_EQ(unit.videoSettings->settings, c.settings);
        EXPECT_EQ(isListableVideoUnit(unit), c.listed);
    }
}

} // namespace
} // namespace fleet
