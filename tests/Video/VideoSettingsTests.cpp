/*
 * Checks how a unit's camera settings are read from server replies and then given channel numbers.
 * The reader turns a reply into entries, with channel -1 where the reply names none, and the
 * renumbering takes such entries together with the mask held in the unit's custom properties.
 * Replies are built in memory, so no server is involved.
 */
#include "Models/Unit.hpp"
#include "Platform/Localization.hpp"
#include "Video/VideoSettingsReplies.hpp"

#include <gtest/gtest.h>

namespace fleet {
namespace {

using Entry = VideoSettings::Settings;
using Kind = NetworkServiceError::Kind;

// An "error" body counts as a success at this level, since the transport worked. Finding the error
// is left to the readers.
NetworkResult reply(const char* text)
{
    return NetworkResult::success(Json::parse(text));
}
NetworkResult transportFailure()
{
    return NetworkResult::failure(NetworkRequestError::transportFailure(HttpErrorKind::timedOut, "timed out"));
}

// The strings are loaded once, at first use. English is fixed because the expected names, such as
// "Camera 2", are.
const Localization& texts()
{
    static const Localization english(Localization::defaultStringsFolder(), "en");
    return english;
}

TEST(VideoSettingsReply, ReadsStrictlyThenLenientlyAndNamesWhatIsMissing)
{
    struct Case {
        const char* reply;
        std::vector<Entry> entries;
    };
    // An entry is channel, flags and name. Flags that are missing or negative are read as 0, and
    // an empty list is a valid answer.
    const Case read[] = {
        {R"({"settings":[{"channel":1,"flags":3,"name":"Front"}]})", {{1, 3, "Front"}}},
        // Without channels the entries come leniently, numbered later by their places.
        {R"({"settings":[{"flags":1,"name":"A"},{"name":"B"}]})", {{-1, 1, "A"}, {-1, 0, "B"}}},
        {R"({"settings":[{"channel":2,"flags":-1,"name":"C"}]})", {{2, 0, "C"}}},
        {R"({"settings":[]})", {}},
    };
    for (const auto& c : read) {
        SCOPED_TRACE(c.reply);
        const auto settings = readVideoSettingsReply(reply(c.reply));
        ASSERT_TRUE(settings.isSuccess());
        EXPECT_EQ(settings.value(), c.entries);
    }

    struct Failure {
        NetworkResult result;
        Kind kind;
    };
    // A missing list is a failure, unlike an empty one. An "error" object is reported here as
    // missing data, not as errorInResponse.
    const Failure failures[] = {
        {reply(R"([{"channel":1,"flags":1,"name":"A"}])"), Kind::unexpectedNetworkResponse},
        {reply(R"({"error":4})"), Kind::noDataInResponse},
        {reply(R"({})"), Kind::noDataInResponse},
        {reply(R"({"settings":[1,2]})"), Kind::noDataInResponse},
        {transportFailure(), Kind::networkError},
    };
    for (const auto& f : failures) {
        const auto settings = readVideoSettingsReply(f.result);
        ASSERT_FALSE(settings.isSuccess());
        EXPECT_EQ(settings.error().kind, f.kind);
    }
}

TEST(VideoSettingsReply, AnUpdateTheServerRefusedIsAFailure)
{
    // The result is an optional error, so an empty one means the update was accepted.
    EXPECT_FALSE(readVideoSettingsUpdateReply(reply(R"({})")));
    EXPECT_FALSE(readVideoSettingsUpdateReply(reply(R"([])")));
    const auto refused = readVideoSettingsUpdateReply(reply(R"({"error":7})"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, Kind::errorInResponse);
    EXPECT_EQ(refused->underlying, ReplyError(TolvarJsonError::accessDenied));
    EXPECT_EQ(readVideoSettingsUpdateReply(transportFailure())->kind, Kind::networkError);
}

TEST(VideoSettingsRenumbering, PlacesBecomeChannelsAndTheMaskEnablesThem)
{
    const auto unitWithMask = [](std::string mask) {
        Unit unit(7);
        unit.customProps = std::vector<CustomProp>{{"video_channel_mask", std::move(mask)}};
        return unit;
    };
    struct Case {
        std::string mask;
        std::vector<Entry> settings;
        std::vector<Entry> renumbered;
    };
    // Bit n - 1 of the mask enables place n: "5" is binary 101 and enables places 1 and 3. The
    // resulting flags hold 1 for an enabled place and 2 for an entry that came with a flag, so
    // flag 1 under mask "1" gives 3, and flag 8 under "0" gives 2. Text that is no number enables
    // nothing.
    const Case cases[] = {
        {"1", {{-1, 1, "A"}, {-1, 0, "B"}}, {{1, 3, "A"}, {2, 0, "B"}}},
        // An entry with no flag and no name is left out unless the mask enables its place.
        {"0", {{-1, 0, ""}, {-1, 8, ""}}, {{2, 2, "Camera 2"}}},
        {"5", {{-1, 0, ""}, {-1, 0, ""}, {-1, 0, ""}}, {{1, 1, "Camera 1"}, {3, 1, "Camera 3"}}},
        {"not a number", {{-1, 0, "X"}}, {{1, 0, "X"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(renumberedSettings(c.settings, unitWithMask(c.mask), texts()), c.renumbered);
    }

    // The entries have a flag and a name, so none is left out as blank: the cut to 16 comes from
    // the limit on channels.
    std::vector<Entry> twenty(20, Entry{-1, 1, "N"});
    const auto kept = renumberedSettings(twenty, unitWithMask("0"), texts());
    ASSERT_EQ(kept.size(), 16u);
    EXPECT_EQ(kept.back().channel, 16);

    // The user's override comes before the unit's own mask.
    Unit overridden = unitWithMask("1");
    // The override is added after the unit's mask, so its name and not its position decides. Mask
    // "1" would have kept place 1, while "2" keeps place 2.
    overridden.customProps.edit().push_back({"video_channel_mask_user_override", "2"});
    EXPECT_EQ(renumberedSettings({{-1, 0, ""}, {-1, 0, ""}}, overridden, texts()),
              (std::vector<Entry>{{2, 1, "Camera 2"}}));
}

} // namespace
} // namespace fleet
