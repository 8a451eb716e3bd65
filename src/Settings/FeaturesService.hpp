#pragma once

#include "Models/Features.hpp"

#include <mutex>
#include <optional>

namespace fleet {

// The holder of the signed-in account's features; none until they were read. The app builds
// one and hands it to the services that read or set them.
class FeaturesService {
public:
    std::optional<Features> features() const;
    void setFeatures(std::optional<Features> features);

    // False while there are no features.
    bool isEnabled(FeatureServiceRepresentation feature) const;

private:
    mutable std::mutex mutex_;
    std::optional<Features> features_;
};

} // namespace fleet
