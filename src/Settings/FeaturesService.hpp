#pragma once

#include "Models/Features.hpp"

#include <mutex>
#include <optional>

namespace fleet {

// The shared holder of the signed-in account's features; none until they were read.
class FeaturesService {
public:
    static FeaturesService& shared();

    std::optional<Features> features() const;
    void setFeatures(std::optional<Features> features);

    // False while there are no features.
    bool isEnabled(FeatureServiceRepresentation feature) const;

private:
    mutable std::mutex mutex_;
    std::optional<Features> features_;
};

} // namespace fleet
