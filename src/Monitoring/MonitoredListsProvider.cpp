#include "MonitoredListsProvider.hpp"

namespace fleet {

std::map<std::int64_t, std::vector<std::int64_t>> monitoredGroupIdsFromUser(const std::optional<User>& user)
{
    return user ? user->monitoredGroupIds() : std::map<std::int64_t, std::vector<std::int64_t>>{};
}

} // namespace fleet
