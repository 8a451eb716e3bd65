#pragma once
// Result moved to the base layer; this header keeps older includes working.
#include "Base/Result.hpp"
