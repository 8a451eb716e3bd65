#pragma once

#include "Base/Json.hpp"
#include "Models/Unit.hpp"
#include "Models/Vehicle.hpp"
#include "Network/NetworkRequest.hpp"
#include "Network/NetworkServiceError.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fleet {

class Localization;

enum class UnitInfoSectionCellType {
    drivers,
    hardware,
    msgParams,
    unknown
};
enum class UnitInfoCellModelType {
    phoneNumber,
    unknown
};

// One row of the information tab: a title on the left and a value on the right.
struct UnitInfoCellModel {
    std::int64_t id = 0;
    std::string name;
    std::string value;
    UnitInfoCellModelType type = UnitInfoCellModelType::unknown;
    friend bool operator==(const UnitInfoCellModel&, const UnitInfoCellModel&) = default;
};

// One section. Shared between the presenter and the table, so that a section opened in the
// table stays open when the next snapshot rebuilds the rows.
struct UnitInfoSectionCellModel {
    std::int64_t id = 0;
    std::vector<UnitInfoCellModel> unitModels;
    bool isExpanded = false;
    // The localized title (empty for the general section) and the key it was looked up by.
    std::string name;
    std::string titleKey;
    UnitInfoSectionCellType type = UnitInfoSectionCellType::unknown;
};
using UnitInfoSections = std::vector<std::shared_ptr<UnitInfoSectionCellModel>>;

using SensorTexts = std::vector<std::pair<std::string, std::string>>;

// What the sections are built against besides the unit.
struct UnitInfoContext {
    std::optional<MeasureUnitsType> userMeasureUnits; // none without a signed-in user
    double serverTime = 0;
    bool isMessagesServiceEnabled = false;
};

// The access bit that shows the hardware section.
constexpr std::uint64_t unitInfoHardwareAccess = 0x4000000;

namespace unitInfo {

// The sections of a snapshot in their order (custom fields, sensors, profile, hardware when
// the unit grants it, counters, message parameters when the account has the service,
// drivers, trailers, and the general section last), without the empty ones. A section of
// `previous` with the same title key is reused with its open or closed state. Titles are
// looked up in `texts` at every build; numbers are shown in its language.
UnitInfoSections buildSections(const Unit& unit, const std::optional<std::string>& hwName,
                               const std::optional<SensorTexts>& sensors, const UnitInfoContext& context,
                               const UnitInfoSections& previous, const Localization& texts);

std::vector<UnitInfoCellModel> counterRows(const Unit& unit, const UnitInfoContext& context, const Localization& texts);
std::vector<UnitInfoCellModel> hardwareRows(const std::optional<std::string>& hwName, const Unit& unit,
                                            const Localization& texts);
std::vector<UnitInfoCellModel> messageParamRows(const Unit& unit, const UnitInfoContext& context);
std::vector<UnitInfoCellModel> generalRows(const Unit& unit, const UnitInfoContext& context, const Localization& texts);
// Ascending by title compared in lower case with digit runs as numbers ("Field 2" before
// "Field 10"); equal titles keep their order.
void sortRowsByName(std::vector<UnitInfoCellModel>& rows);

// The first "vehicle_class" profile field's value replaced by its vehicle's name, when the
// types name it.
void applyVehicleClassName(Unit& unit, const std::vector<VehicleType>& types);

// The vehicle types of a "file/type_library" reply: items[0].items[0].items[0].items. An empty
// innermost list is an empty result; any other shape is the server's "Invalid result".
Result<std::vector<VehicleType>, NetworkServiceError> parseTypeLibraryReply(const NetworkResult& result);

// A phone number reduced to what a dialler takes: "+" (first only), digits, "*" and "#".
// Empty when no digit is left.
std::string dialablePhoneNumber(const std::string& text);
// "tel:" and the reduced number; empty when the number has no digit.
std::string telephoneLink(const std::string& text);

} // namespace unitInfo
} // namespace fleet
