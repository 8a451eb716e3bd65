// The geofence services as the app builds them, before their screens: what they change reaches
// the server, the store, the session's user and the map's geofence layer.
#include "AppEndToEndFixture.hpp"

#include "Geofences/AddGeofenceInteractor.hpp"
#include "Geofences/GeofenceVisibility.hpp"
#include "Maps/MapRenderer.hpp"

namespace fleet::test {
namespace {

constexpr std::int64_t account = 1000; // the simulated fleet's account resource

// Records both outcomes of a save, so a test can wait for whichever comes first and then tell them
// apart.
class SavedZones final : public AddGeofenceInteractorOutput {
public:
    void didSave(const Geofence& geofence, const std::optional<GeofenceServiceError>&) override
    {
        // The error passed along is not looked at: a save reported with one still counts as saved.
        saved.push_back(geofence);
    }
    void didFail(const GeofenceServiceError&) override { ++failures; }
    std::vector<Geofence> saved;
    int failures = 0;
};

TEST_F(AppEndToEndTest, AShownGeofenceAndASavedOneReachTheSessionStoreAndLayer)
{
    signIn();
    const auto layers = services->renderer()->rendererCount();
    // The outer optional stays empty until the callback runs; the inner one is empty when it
    // reported no error.
    std::optional<std::optional<GeofenceServiceError>> shown;
    services->geofenceVisibility()->setGeofenceVisible(Geofence("Zone 01", 1, account), true,
                                                       [&](const auto& error) { shown = error; });
    // Checked before the first wait, so the new state must show without waiting for the callback's
    // result.
    EXPECT_TRUE(services->geofenceVisibility()->isGeofenceVisible(Geofence("Zone 01", 1, account)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, 10000));
    EXPECT_FALSE(*shown);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The key joins account and geofence id, so geofence 1 of account 1000 is "1000_1". A
            // missing user or entry only means another poll.
            const auto user = services->session().user();
            const auto entries = user ? user->zoneVisibilityEntries() : std::nullopt;
            return entries && entries->count("1000_1") && entries->at("1000_1") == 3;
        },
        10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return services->renderer()->rendererCount() > layers; }, 10000))
        << "the geofence layer is drawn again for the new list";

    auto output = std::make_shared<SavedZones>();
    auto editor = services->makeAddGeofenceInteractor();
    editor->setOutput(output);
    NewZone zone;
    zone.name = "Loading bay";
    zone.description = "Bay 4";
    zone.color = 0x80F05A57;
    zone.circle = {10.0, 51.0, 250};
    editor->createGeofence(zone, {});
    // A failure ends the wait too, so the size check below reports it at once instead of after ten
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return output->saved.size() + output->failures > 0; }, 10000));
    ASSERT_EQ(output->saved.size(), 1u);
    // The id comes from the saved geofence, since the new zone was given none; the size check
    // above makes index 0 valid.
    const auto stored = services->dataStorage()->getGeofenceSync(account, output->saved[0].id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Loading bay");
}

} // namespace
} // namespace fleet::test
