/*
 * Turns a unit into the titled sections of rows that the information tab shows, and holds the
 * small parsers that serve the same screen. buildSections collects rows from the unit's own lists
 * and from the row builders above it, wraps each list in a section, and drops the empty sections
 * at the end. A missing optional therefore simply leads to no rows and no section. Nothing is
 * stored between calls: what survives a rebuild lives in the section objects that the caller hands
 * back as the previous list.
 */
#include "Units/UnitInfoDetails/UnitInfoSections.hpp"

#include "Models/ProfileFields.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"
#include "Storage/StoredNameOrder.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace fleet::unitInfo {
namespace {

constexpr double kilometresPerMile = 1.609344;
constexpr double feetPerMetre = 3.281;
// 7 * 24 * 3600, so the times compared with it count seconds.
constexpr double week = 604800;

// No units at all count as metric, so a context without a user shows kilometres.
bool isMetric(std::optional<MeasureUnitsType> units)
{
    return !units || units == MeasureUnitsType::si || units == MeasureUnitsType::siGal;
}

// An empty optional equals neither value, so without a user the labels stay metric, in line with
// isMetric.
bool isImperialUser(std::optional<MeasureUnitsType> units)
{
    return units == MeasureUnitsType::us || units == MeasureUnitsType::ip;
}

// A counter as a whole number; none when it is not finite or does not fit 64 bits.
std::optional<std::int64_t> wholeNumber(double value)
{
    // NaN has to be caught here, because both comparisons of the range check below are false for
    // it.
    if (!std::isfinite(value))
        return std::nullopt;
    // Cuts toward zero: 12.9 gives 12 and -12.9 gives -12.
    const double truncated = std::trunc(value);
    // The limit lies just inside the 64-bit range (about 9.22e18). Casting a double outside that
    // range is undefined behaviour.
    if (truncated < -9.2e18 || truncated > 9.2e18)
        return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

// The id is 0 for each row made here, so it cannot tell rows apart.
UnitInfoCellModel row(std::string name, std::string value, UnitInfoCellModelType type = UnitInfoCellModelType::unknown)
{
    return {0, std::move(name), std::move(value), type};
}

// Returns the "items" array, or null when it is absent or holds anything but objects. An empty
// array is returned as such, so a caller that wants the first element must test for it. The
// pointer refers into the argument and is valid only as long as that is.
const Json* firstItems(const Json& object)
{
    if (!object.is_object() || object.empty())
        return nullptr;
    auto it = object.find("items");
    if (it == object.end() || !it->is_array())
        return nullptr;
    for (const Json& element : *it)
        if (!element.is_object())
            return nullptr;
    return &*it;
}

} // namespace

void sortRowsByName(std::vector<UnitInfoCellModel>& rows)
{
    // Names are folded once per row instead of at each comparison. The keys stay in the original
    // order, which is why indexes are sorted and not the rows themselves.
    std::vector<FoldedName> keys;
    keys.reserve(rows.size());
    for (const auto& r : rows)
        keys.push_back(foldName(r.name));
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return compareFoldedNames(keys[a], keys[b]) < 0; });
    std::vector<UnitInfoCellModel> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once in the order, so no row is moved from twice.
    for (std::size_t index : order)
        sorted.push_back(std::move(rows[index]));
    rows = std::move(sorted);
}

std::vector<UnitInfoCellModel> counterRows(const Unit& unit, const UnitInfoContext& context, const Localization& texts)
{
    std::vector<UnitInfoCellModel> rows;
    if (!unit.counter)
        return rows;
    const Counter& counter = *unit.counter;
    if (counter.distance) {
        double distance = *counter.distance;
        const bool userMetric = isMetric(context.userMeasureUnits);
        const bool unitMetric =
            unit.measureUnits == MeasureUnitsType::si || unit.measureUnits == MeasureUnitsType::siGal;
        // The counter is read in the unit's own system, kilometres for si and siGal and miles
        // otherwise, and converted only when the user's system differs.
        if (userMetric && !unitMetric)
            distance *= kilometresPerMile;
        else if (!userMetric && unitMetric)
            distance /= kilometresPerMile;
        // Cut to a whole number only after the conversion: 100 miles for a metric user become
        // 160.9344 and show as 160. A value that wholeNumber refuses gives no row.
        if (auto whole = wholeNumber(distance))
            rows.push_back(row(texts.text("MILEAGE_COUNTER"),
                               localizedString(*whole, texts.languageCode()) + " " +
                                   texts.text(isImperialUser(context.userMeasureUnits) ? "MP" : "km")));
    }
    if (counter.engineHours)
        if (auto whole = wholeNumber(*counter.engineHours))
            rows.push_back(row(texts.text("ENGINE_HOURS_COUNTER"),
                               localizedString(*whole, texts.languageCode()) + " " + texts.text("hours")));
    if (counter.gprsTrafficKBs)
        if (auto whole = wholeNumber(*counter.gprsTrafficKBs))
            rows.push_back(
                row(texts.text("GPRS_TRAFFIC_COUNTER"), localizedString(*whole, texts.languageCode()) + " KB"));
    return rows;
}

std::vector<UnitInfoCellModel> hardwareRows(const std::optional<std::string>& hwName, const Unit& unit,
                                            const Localization& texts)
{
    std::vector<UnitInfoCellModel> rows;
    // Added even without a hardware name, so the hardware section is never empty once access is
    // granted.
    rows.push_back(row(texts.text("DEVICE_TYPE"), hwName ? *hwName : texts.text("UNKNOWN")));
    // Both numbers get the same title, so a unit with two phones shows two such rows, the first
    // phone first.
    for (const auto* phone : {&unit.phone, &unit.phone2})
        if (*phone && !(*phone)->empty())
            rows.push_back(row(texts.text("PHONE_NUMBER"), **phone, UnitInfoCellModelType::phoneNumber));
    if (unit.uid && !unit.uid->empty())
        rows.push_back(row(texts.text("UNIQUE_ID"), *unit.uid));
    return rows;
}

std::vector<UnitInfoCellModel> messageParamRows(const Unit& unit, const UnitInfoContext& context)
{
    std::vector<UnitInfoCellModel> rows;
    if (!unit.messageParams)
        return rows;
    const auto& all = *unit.messageParams;
    std::vector<const MessageParam*> recent;
    // A parameter without a time counts as recent, and one exactly a week old is still kept. The
    // pointers refer into the unit's list, which must not change while they are used.
    for (const MessageParam& param : all)
        if (!param.time || *param.time >= context.serverTime - week)
            recent.push_back(&param);
    const MessageParam* in = nullptr;
    for (const MessageParam* param : recent)
        if (param->name == "in") {
            in = param;
            break;
        }
    const MessageParam* out = nullptr;
    for (const MessageParam& param : all)
        if (param.name == "out") {
            out = &param;
            break;
        }
    // One value is enough for the combined row, and the absent one reads as 0: "5" with no output
    // value gives "5/0".
    if (in && out && (in->value || out->value))
        rows.push_back(row("I/O", in->value.value_or("0") + "/" + out->value.value_or("0")));
    // The two combined names never get rows of their own, even when no I/O row was made.
    // Parameters without a value are left out.
    for (const MessageParam* param : recent)
        if (param->name != "in" && param->name != "out" && param->value)
            rows.push_back(row(param->name, *param->value));
    sortRowsByName(rows);
    return rows;
}

std::vector<UnitInfoCellModel> generalRows(const Unit& unit, const UnitInfoContext& context, const Localization& texts)
{
    // Without a position both figures are 0 and the rows still appear, so the general section is
    // never dropped as empty.
    const std::int64_t satellites = unit.position ? unit.position->satellitesCount : 0;
    double altitude = unit.position ? unit.position->altitude : 0;
    const bool feet = isImperialUser(context.userMeasureUnits);
    if (feet)
        altitude *= feetPerMetre;
    // Tested after the conversion, so a product that overflows to infinity is caught too.
    if (!std::isfinite(altitude))
        altitude = 0;
    char number[64];
    // Two decimals before localizing: 100 metres for an imperial user become 328.1 and are written
    // as "328.10".
    std::snprintf(number, sizeof number, "%.2f", altitude);
    return {row(texts.text("SATELITES"), localizedString(satellites, texts.languageCode())),
            row(texts.text("ALTITUDE"),
                localizedNumber(number, texts.languageCode()) + " " + texts.text(feet ? "FT" : "M"))};
}

UnitInfoSections buildSections(const Unit& unit, const std::optional<std::string>& hwName,
                               const std::optional<SensorTexts>& sensors, const UnitInfoContext& context,
                               const UnitInfoSections& previous, const Localization& texts)
{
    // Finds the section by title key in the previous list and refills that same object, so
    // isExpanded carries over and other holders of the pointer see the new rows. Type and key are
    // set only on creation, so the key must be unique within the list.
    auto section = [&previous, &texts](const char* key, UnitInfoSectionCellType type,
                                       std::vector<UnitInfoCellModel> rows) {
        std::shared_ptr<UnitInfoSectionCellModel> model;
        for (const auto& old : previous)
            if (old->titleKey == key) {
                model = old;
                break;
            }
        if (!model) {
            model = std::make_shared<UnitInfoSectionCellModel>();
            model->titleKey = key;
            model->type = type;
        }
        // Set at every build, so a reused section follows a change of language. The empty key
        // marks the general section, which has no title to look up.
        model->name = *key ? texts.text(key) : std::string();
        model->unitModels = std::move(rows);
        return model;
    };

    std::vector<UnitInfoCellModel> custom;
    for (const auto* list : {&unit.fields, &unit.adminFields})
        if (*list)
            for (const CustomField& field : **list)
                custom.push_back(row(field.name, field.value));
    // The sort is stable, so where names are equal a row from fields stays ahead of one from
    // adminFields.
    sortRowsByName(custom);

    std::vector<UnitInfoCellModel> sensorRows;
    if (sensors)
        for (const auto& [name, value] : *sensors)
            sensorRows.push_back(row(name, value));

    // These rows keep the order that orderedProfileFields gives and are not sorted by their
    // localized titles.
    std::vector<UnitInfoCellModel> profile;
    if (unit.profileFields)
        for (const CustomField& field : orderedProfileFields(*unit.profileFields))
            profile.push_back(row(profileFieldTitle(field.name, texts), field.value));

    std::vector<UnitInfoCellModel> drivers;
    if (unit.drivers)
        for (const Driver& driver : *unit.drivers)
            drivers.push_back(row(driver.name, driver.phone, UnitInfoCellModelType::phoneNumber));

    std::vector<UnitInfoCellModel> trailers;
    if (unit.trailers)
        for (const Trailer& trailer : *unit.trailers)
            trailers.push_back(row(trailer.name, ""));

    UnitInfoSections sections = {
        section("CUSTOM_FIELDS", UnitInfoSectionCellType::unknown, std::move(custom)),
        section("SENSORS", UnitInfoSectionCellType::unknown, std::move(sensorRows)),
        section("PROFILE", UnitInfoSectionCellType::unknown, std::move(profile)),
        section("COUNTERS", UnitInfoSectionCellType::unknown, counterRows(unit, context, texts)),
        section("DRIVERS", UnitInfoSectionCellType::drivers, std::move(drivers)),
        section("TRAILERS", UnitInfoSectionCellType::unknown, std::move(trailers)),
        section("", UnitInfoSectionCellType::unknown, generalRows(unit, context, texts)),
    };
    // Index 3 lies between PROFILE and COUNTERS, which holds because the three sections before it
    // are still present even when empty.
    if (unit.uacl & unitInfoHardwareAccess)
        sections.insert(sections.begin() + 3,
                        section("HW", UnitInfoSectionCellType::hardware, hardwareRows(hwName, unit, texts)));
    if (context.isMessagesServiceEnabled)
        sections.insert(sections.begin() + 5,
                        section("MESSAGE_PARAMS", UnitInfoSectionCellType::msgParams, messageParamRows(unit, context)));
    // Must follow the inserts, whose positions count empty sections. A section dropped here is
    // missing from the result, so if that result is passed as the next previous list, the section
    // comes back as a new, closed one.
    std::erase_if(sections, [](const auto& s) { return s->unitModels.empty(); });
    return sections;
}

void applyVehicleClassName(Unit& unit, const std::vector<VehicleType>& types)
{
    if (!unit.profileFields || unit.profileFields->empty())
        return;
    for (CustomField& field : unit.profileFields.edit())
        if (field.name == "vehicle_class") {
            // A value that the types do not name stays as it is. A found name overwrites the
            // value, so a second call would look up the name and no longer the original value.
            if (auto name = VehicleType::vehicleName(field.value, types))
                field.value = *name;
            return;
        }
}

Result<std::vector<VehicleType>, NetworkServiceError> parseTypeLibraryReply(const NetworkResult& result)
{
    using Failure = Result<std::vector<VehicleType>, NetworkServiceError>;
    if (result.errorIf())
        return Failure::failure(NetworkServiceError::transportFailure(*result.errorIf()));
    const auto invalid = Failure::failure(NetworkServiceError::errorInResponse(TolvarJsonError::invalidResult));
    const Json* level = &result.value();
    // Each pass steps from an object to the first element of its items, and three passes reach the
    // object whose own items are the types. An empty list is refused here because there is no
    // first element to step into.
    for (int depth = 0; depth < 3; ++depth) {
        const Json* items = firstItems(*level);
        if (!items || items->empty())
            return invalid;
        level = &items->front();
    }
    const Json* types = firstItems(*level);
    if (!types)
        return invalid;
    std::vector<VehicleType> list;
    // An object that fromJson cannot read is skipped, while an element that is not an object has
    // already failed the whole reply in firstItems.
    for (const Json& element : *types)
        if (auto type = VehicleType::fromJson(element))
            list.push_back(std::move(*type));
    return Failure::success(std::move(list));
}

std::string dialablePhoneNumber(const std::string& text)
{
    std::string number;
    bool hasDigit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            number.push_back(c);
            hasDigit = true;
        } else if (c == '*' || c == '#') {
            // A plus counts only while nothing has been kept, so "(+1) 23+4#" gives "+1234#" and
            // "*+1" gives "*1".
            number.push_back(c);
        } else if (c == '+' && number.empty()) {
            number.push_back(c);
        }
    }
    return hasDigit ? number : std::string();
}

std::string telephoneLink(const std::string& text)
{
    const std::string number = dialablePhoneNumber(text);
    if (number.empty())
        return {};
    std::string link = "tel:";
    // A bare "#" would begin the fragment of a URI and cut the number short, so "*21#" becomes
    // "tel:%2A21%23".
    for (char c : number) {
        if (c == '#')
            link += "%23";
        else if (c == '*')
            link += "%2A";
        else
            link.push_back(c);
    }
    return link;
}

} // namespace fleet::unitInfo
