#pragma once

namespace fleet {

// One map provider, set up again for the services of the account that signed
// in. Each hops to the main queue itself when it touches views.
class MapProviderSetUp {
public:
    virtual ~MapProviderSetUp() = default;
    virtual void setUp() = 0;
};

} // namespace fleet
