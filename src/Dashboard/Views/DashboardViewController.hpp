#pragma once

#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Dashboard/DashboardFlowLayout.hpp"
#include "Dashboard/DashboardPresenter.hpp"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class QScrollArea;

namespace fleet {

class Localization;

// Where the dashboard screens' pictures come from: the address of a geofence's own picture
// for its server path, of a unit's icon, and the loader that fetches an address and calls
// back on the main queue (a null image when it failed). Any of them empty: no picture loads.
struct DashboardImages {
    std::function<std::optional<std::string>(const std::string& imagePath)> geofenceAddress;
    std::function<std::optional<std::string>(const Unit& unit)> unitIconAddress;
    std::function<void(const std::string& url, std::function<void(QImage)> done)> load;
};

// The text colour of a category's class: the palette's, or the configured base colour.
QColor dashboardColor(DashboardColorState state, const QWidget& widget);

// What a geofence row of the card and of the breakdown draws: the round icon, the name (cut
// at its end), the count 39 from the trailing edge and the arrow 20 from it.
struct DashboardRowLook {
    QString category;
    QString count;
    QImage icon;
    bool hasIcon = false;
    QFont categoryFont;
    QFont countFont;
    QColor countColor;
    QColor arrowColor;
};
void paintDashboardRow(QPainter& painter, const QRectF& row, const DashboardRowLook& look);

// A dashboard item that opens by a click, Return, Enter or Space, and names itself with its
// title and count.
class DashboardItem : public QWidget {
    Q_OBJECT
public:
    explicit DashboardItem(QWidget* parent = nullptr);
    std::function<void()> onActivate;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool pressed_ = false;
};

// One state tile: the title on two lines in the class's colour, the count below, the faint
// picture in the lower right corner; white with rounded corners.
class DashboardTileCell final : public DashboardItem {
    Q_OBJECT
public:
    explicit DashboardTileCell(QWidget* parent = nullptr);
    void configure(const DashboardCategoryInfo& info);
    const QString& title() const { return title_; }
    const QString& count() const { return count_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString count_;
    std::string imageName_;
    DashboardColorState colorState_ = DashboardColorState::off;
};

// A row of the geofence card: the header row ("GEOFENCES", "SHOW_ALL" in the base colour) or
// a geofence with its icon, name and count; the arrow at the trailing edge.
class DashboardGeofenceCell final : public DashboardItem {
    Q_OBJECT
public:
    explicit DashboardGeofenceCell(QWidget* parent = nullptr);
    bool isCommon = true;
    bool isSeparatorVisible = false;
    DashboardRowCorners corners = DashboardRowCorners::none;
    void setTexts(const QString& category, const QString& count);
    // The icon: a named image, or a downloaded one; none: no icon.
    void setIcon(QImage icon, bool hasIcon);
    const QString& category() const { return category_; }
    const QString& countText() const { return count_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString category_;
    QString count_;
    QImage icon_;
    bool hasIcon_ = false;
};

// The scrolled content of the status tab: the tiles and the card placed by the flow layout at
// its width (laid out again only when the width or the number of items changes), the card's
// and the tiles' shadows painted behind them. Arrows move between items, Home and End to the
// first and last.
class DashboardContentView final : public QWidget {
    Q_OBJECT
public:
    explicit DashboardContentView(QWidget* parent = nullptr);
    void setItems(std::vector<DashboardItem*> tiles, std::vector<DashboardItem*> rows);
    const DashboardLayout& layout() const { return layout_; }
    void relayout();
    // The item after the focused one in a direction, by the arrows' rule.
    DashboardItem* neighbour(DashboardItem* from, int key) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<DashboardItem*> tiles_, rows_;
    DashboardLayout layout_;
    int laidOutWidth_ = -1;
    std::size_t laidOutCount_ = 0;
};

// The status tab: the header with "STATUS" over the scrolled tiles and geofence card.
class DashboardViewController final : public ViewController,
                                      public DashboardViewInput,
                                      public HeaderViewProtocol<DashboardViewController>,
                                      public SafeAreaLayoutGuideViewProtocol<DashboardViewController> {
public:
    DashboardViewController(const Localization& texts, DashboardImages images);
    ~DashboardViewController() override;

    std::shared_ptr<DashboardViewOutput> output;

    void setupInitialState() override;
    void update(const std::vector<DashboardCategoryInfo>& info) override;

    void viewWillAppear() override;
    void viewDidDisappear() override;

    // For tests: the items shown.
    const std::vector<DashboardTileCell*>& tiles() const { return tiles_; }
    const std::vector<DashboardGeofenceCell*>& rows() const { return rows_; }
    DashboardContentView* content() const { return content_; }

protected:
    void viewDidLoad() override;

private:
    void select(std::size_t index);
    void fillRow(DashboardGeofenceCell& row, std::size_t index);

    const Localization& texts_;
    const DashboardImages images_;
    std::vector<DashboardCategoryInfo> info_;
    QPointer<QScrollArea> scroll_;
    QPointer<DashboardContentView> content_;
    std::vector<DashboardTileCell*> tiles_;
    std::vector<DashboardGeofenceCell*> rows_;
};

} // namespace fleet
