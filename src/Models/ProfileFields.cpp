/*
 * Gives a unit's profile fields their titles and display order, both from one table. The order of
 * its rows is the order of the result, so moving a row changes what orderedProfileFields returns.
 * Keys are matched exactly, including case.
 */
#include "ProfileFields.hpp"

#include "Platform/Localization.hpp"

#include <algorithm>
#include <array>

namespace fleet {

namespace {

// The title and unit are Localization keys rather than finished texts; an empty unitKey means the
// title gets no unit.
struct ProfileField {
    std::string_view key;
    std::string_view titleKey;
    std::string_view unitKey;
};

constexpr std::array<ProfileField, 21> profileFields{{
    {"vin", "VIN", ""},
    {"vehicle_class", "VEHICLE_TYPE", ""},
    {"registration_plate", "REGISTRATION_PLATE", ""},
    {"brand", "BRAND", ""},
    {"model", "MODEL", ""},
    {"year", "YEAR", ""},
    {"color", "COLOR", ""},
    {"vehicle_type", "COMMENT", ""},
    {"comment", "COMMENT", ""},
    {"engine_model", "ENGINE_MODEL", ""},
    {"engine_power", "ENGINE_POWER", "kw"},
    {"engine_displacement", "ENGINE_DISPLACEMENT", "ccm"},
    {"primary_fuel_type", "PRIMARY_FUEL_TYPE", ""},
    {"cargo_type", "CARGO_TYPE", ""},
    {"carrying_capacity", "CARRYING_CAPACITY", "t"},
    {"width", "WIDTH", "mm"},
    {"height", "HEIGHT", "mm"},
    {"depth", "DEPTH", "mm"},
    {"effective_capacity", "EFFECTIVE_CAPACITY", ""},
    {"gross_vehicle_weight", "GROSS_VEHICLE_WEIGHT", "t"},
    {"axles", "AXLES", ""},
}};

} // namespace

std::string profileFieldTitle(std::string_view key, const Localization& texts)
{
    for (const ProfileField& field : profileFields) {
        if (field.key != key)
            continue;
        // For "engine_power" this joins the texts of "ENGINE_POWER" and "kw" with ", " between
        // them; "brand" gets its title alone.
        std::string title = texts.text(field.titleKey);
        if (!field.unitKey.empty())
            title += ", " + texts.text(field.unitKey);
        return title;
    }
    return std::string(key);
}

std::vector<CustomField> orderedProfileFields(const std::vector<CustomField>& fields)
{
    std::vector<CustomField> ordered;
    // Walking the table instead of the input sets the order: fields "year", "brand" come out as
    // "brand", "year".
    for (const ProfileField& field : profileFields) {
        auto first =
            std::find_if(fields.begin(), fields.end(), [&](const CustomField& f) { return f.name == field.key; });
        if (first != fields.end())
            ordered.push_back(*first);
    }
    return ordered;
}

} // namespace fleet
