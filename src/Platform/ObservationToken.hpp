#pragma once
// The token moved to the base layer; this header keeps older includes working.
#include "Base/ObservationToken.hpp"
