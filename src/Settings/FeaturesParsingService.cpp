#include "FeaturesParsingService.hpp"

namespace fleet {

std::optional<Features> FeaturesParsingServiceImpl::parse(const Json& reply)
{
    const Json* features = json::member(reply, "features");
    if (!features || !features->is_object())
        return std::nullopt;
    Features result;
    result.isUnlim = json::read(*features, "unlim", json::boolean).value_or(false);
    if (const Json* services = json::member(*features, "svcs"); services && services->is_object())
        for (const auto& [name, value] : services->items()) {
            const auto feature = fromRawValue<FeatureServiceRepresentation>(name);
            const auto number = json::number(value);
            if (feature && number)
                result.services.push_back({*feature, *number != 0});
        }
    return result;
}

} // namespace fleet
