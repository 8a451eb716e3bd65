#pragma once

#include "Commons/DraggableViewState.hpp"
#include "Commons/VelocityTracker.hpp"
#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/View.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Units/UnitInfoContainer/UnitInfoContainerModule.hpp"
#include "Units/Views/UnitDetailsView.hpp"

#include <QElapsedTimer>
#include <QPointer>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace fleet {

class Localization;
class ResultView;
class UserDefaults;

// The unit card screen: the map fills it; over it, from the top, the header with the unit's
// name and the more button, the "INFO"/"EVENTS" tab bar, and a panel that slides over the map
// with the small card on top and the chosen tab under it. The panel rests at the bottom (only
// the card shows), in the middle (0.42 of the height) or at the top (under the tab bar); the
// card is dragged with the mouse (half the movement, a flick of more than 400 points per
// second goes one stop), its arrows step it, and Alt+Up / Alt+Down do the same from the
// keyboard. Escape goes back.
//
// In a window of a desktop's width (isDesktopWidth) the header, the tab bar, the card and the
// tab's list form a side panel at the window's right edge instead, and the map beside it stays
// in view and in use. The three rests are the panel's heights: the small card alone (min),
// most of the window's height (midl: sidePanelShare of it) and the whole height (max), stepped
// by the card's arrows and Alt+Up / Alt+Down. The splitter on its left edge sets its width,
// by a drag or by the arrow keys when it has the focus; the width is kept in the defaults.
class UnitInfoContainerViewController final : public ViewController,
                                              public UnitInfoContainerViewInput,
                                              public HeaderViewDelegate,
                                              public CustomSegmentedControlDelegate {
public:
    static constexpr int tabBarHeight = 43;
    static constexpr int animationMs = 330;
    // The side panel: its width at first, the least width it and the map keep, the splitter's
    // width and step, the share of the height its middle rest takes, and the defaults' key.
    static constexpr int sidePanelDefaultWidth = 440;
    static constexpr int sidePanelMinimumWidth = 340;
    static constexpr int mapMinimumWidth = 280;
    static constexpr int splitterWidth = 8;
    static constexpr int splitterKeyStep = 24;
    static constexpr double sidePanelShare = 0.6;
    static constexpr const char* sidePanelWidthKey = "unitCardPanelWidth";

    // `texts` outlives the screen.
    explicit UnitInfoContainerViewController(const Localization& texts);

    std::shared_ptr<UnitInfoContainerViewOutput> output;
    // Where the side panel's width is kept; set before the view loads.
    UserDefaults* defaults = nullptr;

    // The parts, for the router and the tests.
    QPointer<HeaderView> headerView;
    QPointer<View> segmentedControlContentView;
    QPointer<CustomSegmentedControl> segmentedControl;
    QPointer<QWidget> mapContentView;
    QPointer<View> resizableContentView;
    QPointer<View> unitDetailsContentView;
    QPointer<QWidget> submoduleContentView;
    QPointer<UnitDetailsView> unitDetailsView;

    UnitInfoSegment currentSegment() const { return currentSegment_; }
    double topYCoordinate() const;
    double middleYCoordinate() const;
    double bottomYCoordinate() const;
    // The panel's top as laid out now.
    double panelTop() const { return panelTop_; }

    // The side panel of a desktop's width: whether the screen shows it now, its width, its
    // area (header to the bottom of the tab's list) and the height of each rest.
    bool isSidePanel() const { return sidePanel_; }
    int sidePanelWidth() const;
    QRect sidePanelGeometry() const;
    int sidePanelHeight(DraggableViewState state) const;
    QPointer<QWidget> splitter;
    // A width asked for by the splitter: kept within what the window allows, and kept.
    void setSidePanelWidth(int width);

    // Placed by the router.
    void addMapViewController(std::shared_ptr<ViewController> controller);
    void addUnitDetailsView(UnitDetailsView* view);
    // Shows the tab's screen in the panel (made a child the first time, then only shown).
    void display(std::shared_ptr<ViewController> submodule);
    // A child over the whole screen (the cluster list).
    void displayOverlay(std::shared_ptr<ViewController> overlay);
    void removeOverlay(const std::shared_ptr<ViewController>& overlay);
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
    const std::vector<std::shared_ptr<ViewController>>& overlays() const { return overlays_; }
    const std::shared_ptr<ViewController>& mapViewController() const { return map_; }

    // The panel's drag, as the mouse drives it (points in the screen's coordinates, times in
    // milliseconds); public for the tests.
    void beginDrag(double y, std::int64_t timeMs);
    void moveDrag(double y, std::int64_t timeMs);
    void endDrag(double y, std::int64_t timeMs);

    // UnitInfoContainerViewInput
    void setInitialState(DraggableViewState state, UnitInfoSegment segment) override;
    void setupViews() override;
    void setTitle(const std::string& title) override;
    DraggableViewState currentUnitDetailsViewState() const override { return state_; }
    void setUnitDetailsViewState(DraggableViewState state, bool animated) override;
    void setExpendUpButtonEnabled(bool isEnabled) override;
    void setExpendOutButtonEnabled(bool isEnabled) override;
    void showResultBanner(const std::string& text, bool isSuccess) override;

    // HeaderViewDelegate
    void didPressBackButton(HeaderView&) override;
    void didPressMoreButton(HeaderView&) override;
    // CustomSegmentedControlDelegate
    void customSegmentedControl(CustomSegmentedControl& control, int index) override;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void cancelFromKeyboard() override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void layout();
    void layoutSidePanel();
    void updateMapPadding();
    void applyPanelTop(double y);
    DraggableStops stops() const;

    DraggableViewState state_ = DraggableViewState::midl;
    UnitInfoSegment currentSegment_ = UnitInfoSegment::info;
    double panelTop_ = 0;
    bool sidePanel_ = false;
    double sidePanelHeight_ = 0;
    int sidePanelWidth_ = sidePanelDefaultWidth;
    bool isDragging_ = false;
    double dragStartTop_ = 0;
    double dragStartY_ = 0;
    VelocityTracker velocity_;
    QElapsedTimer clock_;
    QPointer<QVariantAnimation> animation_;
    QPointer<ResultView> banner_;
    std::shared_ptr<ViewController> map_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::vector<std::shared_ptr<ViewController>> overlays_;
    std::shared_ptr<ViewController> shownSubmodule_;
    const Localization& texts_;
};

} // namespace fleet
