#pragma once

#include "Base/Json.hpp"
#include "Base/Result.hpp"
#include "Models/VideoSettings.hpp"
#include "Network/NetworkRequest.hpp"
#include "Network/NetworkServiceError.hpp"

#include <optional>
#include <string>
#include <vector>

namespace fleet {

class Localization;
struct Unit;

// The reply of "unit/get_video_settings": the list under the reply object's first member.
// Entries read strictly (integral "channel", unsigned "flags", text "name"); when one does
// not, every entry is read leniently (settingsEntry) and an empty result is the failure
// `responseConvertingFailed`. A transport failure comes as it is; a reply that is not an object
// is `unexpectedNetworkResponse`; no member, or a first member that is not a list of objects
// (a server error among them), is `noDataInResponse`. An empty list is an empty success.
Result<std::vector<VideoSettings::Settings>, NetworkServiceError> readVideoSettingsReply(const NetworkResult& result);

// The reply of "unit/update_video_settings": none when it went through; a transport failure,
// or the server's "error" in the reply, is the failure.
std::optional<NetworkServiceError> readVideoSettingsUpdateReply(const NetworkResult& result);

// One entry read leniently: "channel" when integral (else -1), "flags" when a non-negative
// integer (else 0), "name" when text (else empty).
VideoSettings::Settings settingsEntry(const Json& object);

// "CAMERA", a space and the channel number.
std::string defaultCameraName(std::int64_t channel, const Localization& texts);

// Settings whose channel numbers are not known, numbered by their place (1 to 16; later
// places dropped): flags 2 when the entry had any flag, plus 1 when the unit's channel mask
// has the place's bit; an entry left with no flag and no name is dropped, an unnamed one gets
// the default name.
std::vector<VideoSettings::Settings> renumberedSettings(const std::vector<VideoSettings::Settings>& settings,
                                                        const Unit& unit, const Localization& texts);

} // namespace fleet
