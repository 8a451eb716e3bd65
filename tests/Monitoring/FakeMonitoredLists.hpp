#pragma once

#include "Base/Signal.hpp"
#include "Monitoring/MonitoredListsProvider.hpp"

#include <functional>
#include <set>

namespace fleet::test {

// The monitoring service as far as the live fleet follows it: the monitored ids and their
// announcements, sent by the test.
struct FakeMonitoredLists : MonitoredListsProvider {
    std::set<std::int64_t> units, groups;
    Signal<std::vector<std::int64_t>> unitsList, groupsList;
    Signal<> stop;
    // Runs after the current unit list was read and before it is returned.
    std::function<void()> afterRead;

    std::optional<MonitoringListType> type() const override { return MonitoringListType::units; }
    void setType(MonitoringListType) override {}
    std::optional<User> user() const override { return std::nullopt; }
    std::set<std::int64_t> monitoredUnitIds() const override
    {
        auto read = units;
        if (afterRead)
            afterRead();
        return read;
    }
    std::set<std::int64_t> monitoredGroupIds() const override { return groups; }
    void switchListType(MonitoringListType, std::function<void()> completion) override { completion(); }
    void setMonitoredItems(std::set<std::int64_t>, std::set<std::int64_t>, std::function<void()> completion) override
    {
        completion();
    }
    ObservationToken observeUnitsList(std::function<void(const std::vector<std::int64_t>&)> slot) override
    {
        return unitsList.connect(std::move(slot));
    }
    ObservationToken observeGroupsList(std::function<void(const std::vector<std::int64_t>&)> slot) override
    {
        return groupsList.connect(std::move(slot));
    }
    ObservationToken observeStopMonitoring(std::function<void()> slot) override
    {
        return stop.connect(std::move(slot));
    }
};

} // namespace fleet::test
