#pragma once

#include "History/UnitInfoHistoryModule.hpp"

#include <functional>
#include <memory>

namespace fleet {

class MapStrategy;
class MapsModuleInput;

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

// The unit card's map module as the history screen reaches it: every drawing goes to the
// module's current strategy, and nothing happens while the module has no map or is gone.
class HistoryMapOnModule final : public HistoryMap, public HistoryMapHost {
public:
    explicit HistoryMapOnModule(std::weak_ptr<MapsModuleInput> module) : module_(std::move(module)) {}

    HistoryMap* currentMap() override;

    void clearDrawnObjects() override;
    void showEventMarker(const HistoryPin& pin) override;
    void drawTrack(const std::string& encodedPath) override;
    void drawTracks(const std::vector<std::string>& encodedPaths) override;
    void drawTrack(const std::string& encodedPath, const std::string& highlightedPath) override;
    void drawHighlightedPath(const std::string& encodedPath) override;
    void drawIgnitionInterval(const HistoryModel::Ignition& ignition) override;

private:
    void draw(const std::function<void(HistoryMap&)>& body);
    std::weak_ptr<MapsModuleInput> module_;
};

} // namespace fleet
