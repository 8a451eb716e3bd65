#include "Features.hpp"

namespace fleet {

bool Features::isEnabled(FeatureServiceRepresentation feature) const
{
    for (const FeatureService& service : services)
        if (service.feature == feature)
            return service.isEnabled;
    return false;
}

} // namespace fleet
