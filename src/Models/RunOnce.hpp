#pragma once

#include <functional>
#include <source_location>
#include <string>

namespace fleet {

// Runs the block only the first time the token is met in the life of the process. The
// check and the block run under one process-wide recursive lock: a second caller with the
// same token waits for the first block, then does nothing; a block may call runOnce itself.
void runOnce(const std::string& token, const std::function<void()>& block);

// The token is the caller's file, function and line, so each call site runs once.
void runOnce(const std::function<void()>& block, std::source_location site = std::source_location::current());

} // namespace fleet
