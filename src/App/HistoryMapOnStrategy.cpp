/*
 * Carries the history screen's drawing calls to a map strategy in two layers. The first holds a
 * strategy by reference and turns pins and ignition intervals into that strategy's own calls. The
 * second holds the map module weakly and, for each drawing call, wraps the strategy it is handed
 * in a short-lived object of the first layer. Clearing skips that wrapping and goes to the module
 * directly.
 */
#include "HistoryMapOnStrategy.hpp"

#include "Maps/MapStrategy.hpp"
#include "Maps/MapsModule.hpp"
#include "Maps/MarkerViewModel.hpp"

namespace fleet {

void HistoryMapOnStrategy::clearDrawnObjects()
{
    strategy_.clearDrawnObjects();
}

void HistoryMapOnStrategy::showEventMarker(const HistoryPin& pin)
{
    // Each kind other than parking is marked as fuel, so a new pin kind would need its own case
    // here.
    const auto type = pin.kind == HistoryPinKind::parking ? MarkerType::parking : MarkerType::fuel;
    strategy_.markers().addMarker(
        MarkerViewModel::atCoordinate(pin.latitude, pin.longitude, MarkerImage::resource(pin.imageName),
                                      MarkerSize{HistoryPin::width, HistoryPin::height}, type));
}

void HistoryMapOnStrategy::drawTrack(const std::string& encodedPath)
{
    strategy_.drawTrack(encodedPath);
}

void HistoryMapOnStrategy::drawTracks(const std::vector<std::string>& encodedPaths)
{
    strategy_.drawTrack(encodedPaths);
}

void HistoryMapOnStrategy::drawTrack(const std::string& encodedPath, const std::string& highlightedPath)
{
    strategy_.drawTrack(encodedPath, highlightedPath);
}

void HistoryMapOnStrategy::drawHighlightedPath(const std::string& encodedPath)
{
    strategy_.drawHighlightedPath(encodedPath);
}

void HistoryMapOnStrategy::drawIgnitionInterval(const HistoryModel::Ignition& ignition)
{
    strategy_.drawIgnition({ignition.from.x, ignition.from.y}, {ignition.to.x, ignition.to.y});
}

HistoryMap* HistoryMapOnModule::currentMap()
{
    // Tests only that the module still exists. The result is this adapter and not a strategy, so a
    // caller never holds on to a strategy that the module may replace.
    return module_.expired() ? nullptr : this;
}

void HistoryMapOnModule::draw(const std::function<void(HistoryMap&)>& body)
{
    if (auto module = module_.lock())
        module->withStrategy([&](MapStrategy& strategy) {
            // The wrapper lives only for this callback, so `body` must not keep the reference it
            // receives.
            HistoryMapOnStrategy map(strategy);
            body(map);
        });
}

void HistoryMapOnModule::clearDrawnObjects()
{
    if (auto module = module_.lock())
        module->clearDrawnObjects();
}

void HistoryMapOnModule::showEventMarker(const HistoryPin& pin)
{
    draw([&](HistoryMap& map) { map.showEventMarker(pin); });
}

void HistoryMapOnModule::drawTrack(const std::string& encodedPath)
{
    draw([&](HistoryMap& map) { map.drawTrack(encodedPath); });
}

void HistoryMapOnModule::drawTracks(const std::vector<std::string>& encodedPaths)
{
    draw([&](HistoryMap& map) { map.drawTracks(encodedPaths); });
}

void HistoryMapOnModule::drawTrack(const std::string& encodedPath, const std::string& highlightedPath)
{
    draw([&](HistoryMap& map) { map.drawTrack(encodedPath, highlightedPath); });
}

void HistoryMapOnModule::drawHighlightedPath(const std::string& encodedPath)
{
    draw([&](HistoryMap& map) { map.drawHighlightedPath(encodedPath); });
}

void HistoryMapOnModule::drawIgnitionInterval(const HistoryModel::Ignition& ignition)
{
    draw([&](HistoryMap& map) { map.drawIgnitionInterval(ignition); });
}

} // namespace fleet
