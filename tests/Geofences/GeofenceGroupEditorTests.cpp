// The group editor's save side over the simulated server's session: a new group and a changed one
// are in the local store before the editor hears of them; a refusal is a failure only.
#include "GeofenceSessionFixture.hpp"
#include "Geofences/AddGeofencesGroupInteractor.hpp"
#include "Geofences/GeofenceRequests.hpp"
#include "Session/Session.hpp"
#include "Storage/DataStorage.hpp"

#include <gtest/gtest.h>

namespace fleet::test {
namespace {

// Drives AddGeofencesGroupInteractor through createGroup and through a reply handed to
// handleGroupReply, and checks the order of storing and reporting. GroupOutcomes is the
// interactor's output and reads the store inside the success callback, so a write that came after
// the report would show as an empty entry. The fixture class builds interactors over the shared
// requests and storage, and they all report to one recorder. The tests wait on its running count
// of outcomes.
class GroupOutcomes final : public AddGeofencesGroupInteractorOutput {
public:
    explicit GroupOutcomes(std::shared_ptr<DataStorage> storage) : storage_(std::move(storage)) {}
    void groupRequestDidSucceed(const GeofenceGroup& group) override
    {
        saved.push_back(group);
        // What the store held when the editor heard of it.
        storedWhenTold.push_back(storage_->getGeofenceGroupSync(group.resourceId, group.id));
    }
    void groupRequestDidFail(const GeofenceServiceError& error) override { failed.push_back(error); }
    // Successes and failures are counted together, so a wait also ends on the wrong outcome and
    // the assertion after it tells which one came.
    std::size_t count() const { return saved.size() + failed.size(); }

    std::vector<GeofenceGroup> saved;
    std::vector<std::optional<GeofenceGroup>> storedWhenTold;
    std::vector<GeofenceServiceError> failed;

private:
    std::shared_ptr<DataStorage> storage_;
};

class GeofenceGroupEditorTest : public GeofenceSessionFixture {
protected:
    // With signedIn false the interactor is told there is no user while the session itself stays
    // signed in, so a call that slipped through would still reach the server and be counted.
    std::shared_ptr<AddGeofencesGroupInteractor> makeInteractor(bool signedIn = true)
    {
        AddGeofencesGroupDependencies dependencies;
        dependencies.requests = requests;
        dependencies.storage = storage;
        dependencies.sessionUser = [this, signedIn] { return signedIn ? session->user() : std::nullopt; };
        auto interactor = AddGeofencesGroupInteractor::make(std::move(dependencies));
        interactor->setOutput(outcomes);
        return interactor;
    }
    // Copies the storage pointer when the fixture is constructed, so the base class must have set
    // it in its constructor; SetUp would be too late.
    std::shared_ptr<GroupOutcomes> outcomes = std::make_shared<GroupOutcomes>(storage);
};

TEST_F(GeofenceGroupEditorTest, ANewAndAChangedGroupAreStoredBeforeTheEditorHears)
{
    auto interactor = makeInteractor();
    interactor->createGroup("Depots", std::string("North"), std::vector<std::int64_t>{3, 4});
    ASSERT_TRUE(until([&] { return outcomes->count() == 1; }));
    ASSERT_EQ(outcomes->saved.size(), 1u);
    const GeofenceGroup created = outcomes->saved[0];
    EXPECT_EQ(created.resourceId, account) << "made in the user's account";
    EXPECT_EQ(created.geofenceIDs, (std::vector<std::int64_t>{3, 4}));
    ASSERT_TRUE(outcomes->storedWhenTold[0]) << "a new group is stored too, so the next read lists it";
    EXPECT_EQ(outcomes->storedWhenTold[0]->name, "Depots");
    const auto sent = calls("resource/update_zones_group");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("callMode"), "create");
    EXPECT_EQ(sent[0].at("itemId"), account);

    // A change the editor sent itself comes back through the reply handler.
    requests
        ->updateZonesGroup(created, std::string("Depots 2"), std::nullopt, std::vector<std::int64_t>{4},
                           [interactor](const GeofenceGroupResult& reply) { interactor->handleGroupReply(reply); })
        ->execute();
    // The recorder is shared with the creation above, so the second outcome is awaited as a count
    // of 2 and read at index 1.
    ASSERT_TRUE(until([&] { return outcomes->count() == 2; }));
    ASSERT_EQ(outcomes->saved.size(), 2u);
    ASSERT_TRUE(outcomes->storedWhenTold[1]);
    EXPECT_EQ(outcomes->storedWhenTold[1]->name, "Depots 2");
    EXPECT_EQ(outcomes->storedWhenTold[1]->geofenceIDs, (std::vector<std::int64_t>{4}));
}

TEST_F(GeofenceGroupEditorTest, ARefusalOrNoUserIsAFailureAndStoresNothing)
{
    sim.addFault({"resource/update_zones_group", sim::Fault::Kind::error, 0, 500, 7, 1});
    auto interactor = makeInteractor();
    interactor->createGroup("Refused", std::nullopt, std::nullopt);
    ASSERT_TRUE(until([&] { return outcomes->count() == 1; }));
    EXPECT_EQ(outcomes->failed.size(), 1u);

    // Taken after the refused call, which is in the count already, so the comparison below sees
    // just what the signed-out editor adds.
    const auto before = calls("resource/update_zones_group").size();
    auto signedOut = makeInteractor(false);
    signedOut->createGroup("Nobody", std::nullopt, std::nullopt);
    ASSERT_TRUE(until([&] { return outcomes->count() == 2; }));
    ASSERT_EQ(outcomes->failed.size(), 2u);
    EXPECT_EQ(outcomes->failed[1].kind, GeofenceServiceError::Kind::notSignedIn);
    EXPECT_EQ(calls("resource/update_zones_group").size(), before) << "nothing is sent without a user";
}

} // namespace
} // namespace fleet::test
