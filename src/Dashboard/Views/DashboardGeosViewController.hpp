#pragma once

#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Dashboard/DashboardGeosModule.hpp"
#include "Dashboard/Views/DashboardViewController.hpp"

#include <QLabel>
#include <QPointer>

#include <memory>
#include <vector>

namespace fleet {

class Localization;

// A geofence of the breakdown: icon, name, count and arrow over a 2-point bar along the
// bottom whose length is the geofence's share, in the base colour.
class DashboardGeosCategoriesCell final : public TableViewCell {
    Q_OBJECT
public:
    explicit DashboardGeosCategoriesCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    void configure(const QString& category, const QString& count, double proportion, const QColor& color);
    void setIcon(QImage icon, bool hasIcon);
    double proportion() const { return proportion_; }
    // The bar's width in points at the row's width now.
    double barWidth() const { return proportion_ * width(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString category_;
    QString count_;
    QImage icon_;
    bool hasIcon_ = false;
    double proportion_ = 0;
    QColor color_;
};

// Every geofence of the dashboard with its share: the header with back and "GEOFENCES" over
// the rows; a click or Return opens a geofence's units. Escape goes back.
class DashboardGeosViewController final : public ViewController,
                                          public DashboardGeosViewInput,
                                          public HeaderViewDelegate,
                                          public TableViewDataSource,
                                          public TableViewDelegate,
                                          public TableViewProtocol<DashboardGeosViewController>,
                                          public HeaderViewProtocol<DashboardGeosViewController>,
                                          public SafeAreaLayoutGuideViewProtocol<DashboardGeosViewController> {
public:
    static constexpr int rowHeight = 52;

    DashboardGeosViewController(const Localization& texts, DashboardImages images);
    ~DashboardGeosViewController() override;

    std::shared_ptr<DashboardGeosViewOutput> output;

    void setupInitialState() override;
    void update(const std::vector<DashboardCategoryInfo>& rows, const std::vector<double>& shares) override;

    int numberOfRows(TableView& table, int section) override;
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override;
    qreal heightForRow(TableView&, IndexPath) override { return rowHeight; }
    void didSelectRow(TableView& table, IndexPath indexPath) override;

    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;
    void viewDidAppear() override;

    QLabel* blankLabel() const { return blank_; }

protected:
    void viewDidLoad() override;

private:
    const Localization& texts_;
    const DashboardImages images_;
    std::vector<DashboardCategoryInfo> rows_;
    std::vector<double> shares_;
    QPointer<QLabel> blank_;
};

} // namespace fleet
