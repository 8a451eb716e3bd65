/*
 * Records a token in one process-wide set and runs the block only when the insertion succeeds; the
 * token goes in first, so a block that throws is not retried.
 */
#include "RunOnce.hpp"

#include <mutex>
#include <set>

namespace fleet {

namespace {

std::recursive_mutex registerMutex;
std::set<std::string, std::less<>> ranTokens;

} // namespace

void runOnce(const std::string& token, const std::function<void()>& block)
{
    std::lock_guard lock(registerMutex);
    if (!ranTokens.insert(token).second)
        return;
    block();
}

void runOnce(const std::function<void()>& block, std::source_location site)
{
    runOnce(std::string(site.file_name()) + ":" + site.function_name() + ":" + std::to_string(site.line()), block);
}

} // namespace fleet
