#pragma once

#include "Maps/MapsModule.hpp"

namespace fleet::test {

// A map module that does nothing: the video maps' tests record only the calls they look at.
class QuietMapsModule : public MapsModuleInput {
public:
    void update(std::vector<MarkerViewModel>) override {}
    void show(const Unit&, bool) override {}
    void fitCamera(const Boundary&, double) override {}
    void toggleUserLocationTracking() override {}
    UserMonitoringState userMonitoringState() const override { return UserMonitoringState::off; }
    void setUserMonitoringState(UserMonitoringState) override {}
    void setShouldHideControls(bool) override {}
    void setGeofenceForceVisible(bool) override {}
    void setLongTapAction(LongTapAction) override {}
    void setShouldDisableTrafficJams(bool) override {}
    void setControlsVisible(bool) override {}
    void setAddressVisible(bool) override {}
    void setMapPadding(const MapPadding&) override {}
    void clearDrawnObjects() override {}
    void setLayerSelectionHidden(bool) override {}
    bool withStrategy(const std::function<void(MapStrategy&)>&) override { return false; }
};

} // namespace fleet::test
