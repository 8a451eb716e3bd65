#pragma once

#include <functional>
#include <string>

namespace fleet {

// Runs the block only the first time the token is met in the life of the process. The
// check and the block run under one process-wide recursive lock: a second caller with the
// same token waits for the first block, then does nothing; a block may call runOnce itself.
void runOnce(const std::string& token, const std::function<void()>& block);

// The token is the caller's file, function and line, so each call site runs once. (The
// builtins stand in for std::source_location, which clang's standard library here lacks.)
void runOnce(const std::function<void()>& block, const char* file = __builtin_FILE(),
             const char* function = __builtin_FUNCTION(), int line = __builtin_LINE());

} // namespace fleet
