#pragma once

#include "History/UnitInfoHistoryModule.hpp"

namespace fleet {

class MapStrategy;

// The history screen's drawing on a map through the map's strategy: event pins 49 × 53 as
// single markers, tracks with their start and finish pins. The strategy outlives it.
class HistoryMapOnStrategy final : public HistoryMap {
public:
    explicit HistoryMapOnStrategy(MapStrategy& strategy) : strategy_(strategy) {}

    void clearDrawnObjects() override;
    void showEventMarker(const HistoryPin& pin) override;
    void drawTrack(const std::string& encodedPath) override;
    void drawTracks(const std::vector<std::string>& encodedPaths) override;
    void drawTrack(const std::string& encodedPath, const std::string& highlightedPath) override;
    void drawHighlightedPath(const std::string& encodedPath) override;
    void drawIgnitionInterval(const HistoryModel::Ignition& ignition) override;

private:
    MapStrategy& strategy_;
};

} // namespace fleet
