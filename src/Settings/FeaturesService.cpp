#include "FeaturesService.hpp"

namespace fleet {

std::optional<Features> FeaturesService::features() const
{
    std::lock_guard lock(mutex_);
    return features_;
}

void FeaturesService::setFeatures(std::optional<Features> features)
{
    std::lock_guard lock(mutex_);
    features_ = std::move(features);
}

bool FeaturesService::isEnabled(FeatureServiceRepresentation feature) const
{
    std::lock_guard lock(mutex_);
    return features_ && features_->isEnabled(feature);
}

} // namespace fleet
