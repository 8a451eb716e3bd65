#pragma once

#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ResultView.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Geofences/GeofencesModule.hpp"
#include "Geofences/Views/GeofenceCells.hpp"

#include <QLabel>
#include <QPointer>

#include <memory>

namespace fleet {

// The table of a geofence list over the whole of `root`, white with the lists' separators, named
// after the list; and the empty-list text in its middle, hidden.
TableView* makeGeofenceListTable(QWidget& root, const QString& name);
QLabel* makeEmptyListLabel(TableView& table, const Localization& texts);

// Shows a failed request's message in a banner over the top of a list for a few seconds.
class ListErrorBanner {
public:
    static constexpr int shownMs = 3000;
    void show(QWidget& list, const std::string& message);
    ResultView* banner() const { return banner_; }

private:
    QPointer<ResultView> banner_;
};

// The geofences list of the tab's panel: one row per shown geofence (rows are made as they come
// on screen), an empty-list text and a loading overlay. A click or Enter selects a row; a held
// press, a right click, the menu key or Shift+F10 opens the row's actions, once a press.
class GeofencesViewController final : public ViewController, public GeofencesViewInput, public ViewLoaderContainer {
public:
    // `texts` outlives the screen.
    GeofencesViewController(const Localization& texts, GeofenceIconLoader iconLoader);
    ~GeofencesViewController() override;

    std::shared_ptr<GeofencesViewOutput> output;

    void reload(GeofenceRows rows, std::optional<std::size_t> selectedIndex) override;
    void selectRow(std::size_t index, bool animated) override;
    void showEmpty(bool empty) override;
    void setBottomInset(double height, bool scrollToSelection) override;
    void showError(const std::string& message) override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }

    void viewWillAppear() override;

    TableView* tableView() const { return table_; }
    QLabel* emptyLabel() const { return empty_; }
    const GeofenceRows& rows() const { return rows_; }
    const ListErrorBanner& errorBanner() const { return error_; }

protected:
    void viewDidLoad() override;

private:
    class Source;

    const Localization& texts_;
    GeofenceIconLoader iconLoader_;
    std::shared_ptr<Source> source_;
    TableView* table_ = nullptr;
    QLabel* empty_ = nullptr;
    GeofenceRows rows_;
    std::optional<std::size_t> selected_;
    ListErrorBanner error_;
};

} // namespace fleet
