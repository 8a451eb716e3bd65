/*
 * Keeps three service addresses and an on-premise switch behind one mutex, and builds the address
 * a request should use. The addresses start as the built-in ones, `update` replaces those for
 * which a sign-in reply brings an acceptable value, and `url` joins the chosen one with the
 * configured server. `reset` goes back to the starting state. The configuration is passed in by
 * the caller and not kept.
 */
#include "GisUrlHelper.hpp"

#include "Platform/ConfigManager.hpp"
#include "Platform/UrlParts.hpp"

namespace fleet {

namespace {

// Only a web address with a host may replace a built-in one; plain http only when the
// configured server speaks it too, so a sign-in reply cannot move the map traffic off TLS.
bool isAcceptableGisAddress(const std::string& address, const std::string& sdkUrl)
{
    const auto parts = UrlParts::parse(address);
    if (!parts || parts->host.empty())
        return false;
    if (parts->scheme == "https")
        return true;
    if (parts->scheme == "http") {
        const auto server = UrlParts::parse(sdkUrl);
        return server && server->scheme == "http";
    }
    return false;
}

} // namespace

GisUrlHelper::GisUrlHelper()
{
    reset();
}

std::string GisUrlHelper::builtInAddress(GisServiceType type)
{
    switch (type) {
    case GisServiceType::render:
        return FLEET_GIS_RENDER_URL;
    case GisServiceType::search:
        return FLEET_GIS_SEARCH_URL;
    case GisServiceType::geocode:
        return FLEET_GIS_GEOCODE_URL;
    }
    return {};
}

void GisUrlHelper::update(const Json& signInReply, const ConfigProvider& config)
{
    const std::string sdkUrl = config.sdkUrl();
    std::lock_guard lock(mutex_);
    internalGis_ = config.isLocal();
    // A missing, non-text, empty or refused value leaves the field as it is, so an address taken
    // from an earlier reply stays in use until `reset`.
    auto take = [&](const char* key, std::string& field) {
        auto value = json::read(signInReply, key, json::text);
        if (value && !value->empty() && isAcceptableGisAddress(*value, sdkUrl))
            field = *value;
    };
    take("gis_render", gisRenderUrl_);
    take("gis_search", gisSearchUrl_);
    take("gis_geocode", gisGeocodeUrl_);
}

std::string GisUrlHelper::url(GisServiceType type, const ConfigProvider& config) const
{
    const std::string sdkUrl = config.sdkUrl();
    std::string base;
    {
        std::lock_guard lock(mutex_);
        // On-premise GIS bypasses the three stored addresses, though `update` still maintains
        // them.
        if (internalGis_)
            return sdkUrl;
        base = type == GisServiceType::render   ? gisRenderUrl_
               : type == GisServiceType::search ? gisSearchUrl_
                                                : gisGeocodeUrl_;
    }
    const auto separator = sdkUrl.find("//");
    if (separator == std::string::npos)
        return base;
    // Takes what follows the first "//", up to a second "//" if there is one; a single slash and
    // the text after it stay in. In an https address the first "//" is at index 6, so the part
    // starts at 8.
    const auto start = separator + 2;
    const auto next = sdkUrl.find("//", start);
    const std::string hostPart = sdkUrl.substr(start, next == std::string::npos ? std::string::npos : next - start);
    // A sign-in reply may give an address without the closing slash that the built-in ones have.
    if (base.empty() || base.back() != '/')
        base += '/';
    return base + hostPart;
}

void GisUrlHelper::reset()
{
    std::lock_guard lock(mutex_);
    internalGis_ = false;
    gisRenderUrl_ = builtInAddress(GisServiceType::render);
    gisSearchUrl_ = builtInAddress(GisServiceType::search);
    gisGeocodeUrl_ = builtInAddress(GisServiceType::geocode);
}

bool GisUrlHelper::internalGis() const
{
    std::lock_guard lock(mutex_);
    return internalGis_;
}

std::string GisUrlHelper::gisRenderUrl() const
{
    std::lock_guard lock(mutex_);
    return gisRenderUrl_;
}

std::string GisUrlHelper::gisSearchUrl() const
{
    std::lock_guard lock(mutex_);
    return gisSearchUrl_;
}

std::string GisUrlHelper::gisGeocodeUrl() const
{
    std::lock_guard lock(mutex_);
    return gisGeocodeUrl_;
}

} // namespace fleet
