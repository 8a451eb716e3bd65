#pragma once

#include "Commons/Views/TableView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Maps/MainMapScreen.hpp"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QAbstractButton;
class QLabel;

namespace fleet {

class ClusterUnitListDisplayManager;
class Localization;

class ClusterUnitListDisplayManagerDelegate {
public:
    virtual ~ClusterUnitListDisplayManagerDelegate() = default;
    virtual void displayManagerDidSelectUnit(ClusterUnitListDisplayManager& manager, std::int64_t id) = 0;
    virtual void displayManagerDidRequestHide(ClusterUnitListDisplayManager& manager) = 0;
};

// Loads a unit icon by its address; the completion gets a null image when it failed.
using UnitIconLoader = std::function<void(const std::string& url, std::function<void(QImage)> done)>;

// The rows of the map tab's short unit lists: one compact row (icon and name) per marker,
// a click on a row reports the unit's id, and a pull down from the list's top asks to hide it.
class ClusterUnitListDisplayManager final : public TableViewDataSource,
                                            public TableViewDelegate,
                                            public std::enable_shared_from_this<ClusterUnitListDisplayManager> {
public:
    static constexpr const char* reuseIdentifier = "clusterUnitListCellReuseIdentifier";
    static constexpr qreal rowHeight = 52;

    // Becomes the table's data source and delegate; call it on a shared instance.
    static std::shared_ptr<ClusterUnitListDisplayManager> make(TableView& table, UnitIconLoader icons = {},
                                                               QImage placeholder = {});

    std::weak_ptr<ClusterUnitListDisplayManagerDelegate> delegate;
    std::vector<MarkerViewModel> viewModels;

    int numberOfRows(TableView& table, int section) override;
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override;
    qreal heightForRow(TableView& table, IndexPath indexPath) override;
    void didSelectRow(TableView& table, IndexPath indexPath) override;

    // The table's scrolling: its content offset (below 0 while pulled down) and the end of a drag.
    void scrolled(double offset) { pull_.scrolled(offset); }
    void dragEnded();

private:
    ClusterUnitListDisplayManager(TableView& table, UnitIconLoader icons, QImage placeholder);
    QPointer<TableView> table_;
    UnitIconLoader icons_;
    QImage placeholder_;
    std::unordered_map<std::string, QImage> loaded_;
    PullDownDetector pull_;
    bool reloadPending_ = false;
};

// A short list of units over the map: the search results below the header, or a cluster's
// units over the whole tab. A click on a unit reports it; Escape, the close button or a pull
// down from the top close the list.
class UnitsShortListViewController final : public ViewController,
                                           public UnitsShortListModuleInput,
                                           public ClusterUnitListDisplayManagerDelegate {
public:
    UnitsShortListViewController(const Localization& texts, std::weak_ptr<UnitsListModuleOutput> output, bool closable,
                                 UnitIconLoader icons = {}, QImage placeholder = {});

    void setViewModels(std::vector<MarkerViewModel> models) override;
    void setHidden(bool hidden) override;

    void displayManagerDidSelectUnit(ClusterUnitListDisplayManager& manager, std::int64_t id) override;
    void displayManagerDidRequestHide(ClusterUnitListDisplayManager& manager) override;
    void cancelFromKeyboard() override;

    TableView* tableView() const { return table_; }
    QAbstractButton* closeButton() const { return close_; }
    const std::shared_ptr<ClusterUnitListDisplayManager>& displayManager() const { return manager_; }

protected:
    void viewDidLoad() override;

private:
    const Localization& texts_;
    std::weak_ptr<UnitsListModuleOutput> output_;
    bool closable_;
    UnitIconLoader icons_;
    QImage placeholder_;
    std::vector<MarkerViewModel> pending_;
    TableView* table_ = nullptr;
    QAbstractButton* close_ = nullptr;
    std::shared_ptr<ClusterUnitListDisplayManager> manager_;
};

} // namespace fleet
