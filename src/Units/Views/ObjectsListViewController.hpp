#pragma once

#include "Base/ObservationToken.hpp"
#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/SearchBar.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Units/ObjectsList/ObjectsListModule.hpp"

#include <QLabel>
#include <QToolButton>

#include <memory>
#include <string_view>

namespace fleet {

// The work-list tab: a header with the search bar, the edit button and the units/groups
// segments over the list area, which holds one embedded list. Ctrl+F goes to the search.
class ObjectsListViewController final : public ViewController,
                                        public ObjectsListViewInput,
                                        public ViewLoaderContainer,
                                        public SearchBarDelegate,
                                        public CustomSegmentedControlDelegate {
public:
    // `texts` outlives the screen.
    explicit ObjectsListViewController(const Localization& texts);
    ~ObjectsListViewController() override;

    std::shared_ptr<ObjectsListPresenter> output;
    // The session's time-zone announcement, for as long as the tab lives.
    ObservationToken timeZoneToken;

    // ObjectsListViewInput
    void setupInitialState() override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void selectSegment(int index) override;
    void setSearchPlaceholder(const std::string& text) override;
    void setSearchText(const std::string& text) override;
    void endSearchEditing() override;
    void setEmptyViewVisible(bool visible) override;

    // Places the child's view in the list area, in place of the last child.
    void embed(std::shared_ptr<ViewController> child);
    const std::shared_ptr<ViewController>& embedded() const { return child_; }

    SearchBar* searchBar() const { return searchBar_; }
    QToolButton* editButton() const { return editButton_; }
    CustomSegmentedControl* segmentedControl() const { return segments_; }
    QWidget* blankView() const { return blankView_; }
    QLabel* blankTitleLabel() const { return blankTitle_; }

    void viewWillAppear() override;

    // SearchBarDelegate
    void searchBarTextDidChange(SearchBar&, const QString& text) override;
    void searchBarSearchButtonClicked(SearchBar&) override;
    // CustomSegmentedControlDelegate
    void customSegmentedControl(CustomSegmentedControl& control, int didSelectSegmentAt) override;

protected:
    void viewDidLoad() override;

private:
    void layout();

    QString text(std::string_view key) const;

    const Localization& texts_;
    QWidget* header_ = nullptr;
    SearchBar* searchBar_ = nullptr;
    QToolButton* editButton_ = nullptr;
    CustomSegmentedControl* segments_ = nullptr;
    QWidget* listView_ = nullptr;
    QWidget* blankView_ = nullptr;
    QLabel* blankTitle_ = nullptr;
    std::shared_ptr<ViewController> child_;
    bool settingText_ = false;
};

} // namespace fleet
