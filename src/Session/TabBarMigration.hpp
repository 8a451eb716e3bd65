#pragma once

namespace fleet {

// Moves the stored tab order of older builds under the signed-in user's key.
class TabBarMigration {
public:
    virtual ~TabBarMigration() = default;
    virtual void migrate() = 0;
};

} // namespace fleet
