#pragma once

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/LoadFailureView.hpp"
#include "Commons/Views/LoadingView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/SearchBar.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Video/VideoUnitsList.hpp"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fleet {

class Localization;

// Loads an icon address into an image, on the main queue; a null image when it failed.
using VideoUnitIconLoader = std::function<void(const std::string& url, std::function<void(QImage)> done)>;

// The video glyph and the number of a unit's cameras, the label as wide as its digits.
class CamerasCountView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconSide = 24;
    explicit CamerasCountView(QWidget* parent = nullptr);
    void setCount(std::size_t count);
    QSize sizeHint() const override;

    QPointer<ImageView> icon;
    QPointer<QLabel> label;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// One unit of the video list: its icon in a circle (none without an icon), its name (wrapped
// onto further lines when long) and its camera count at the trailing end. Everything is set
// anew on each configure, so a reused row keeps nothing of its previous unit.
class VideoUnitTableCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "VideoUnitsListDisplayManager.cellReuseId";
    static constexpr int iconFrameSide = 45;
    static constexpr int iconSide = 27;
    static constexpr int inset = 12;

    VideoUnitTableCell(VideoUnitIconLoader iconLoader, const QString& reuseIdentifier = QString::fromLatin1(identifier),
                       QWidget* parent = nullptr);

    QPointer<QWidget> iconImageContentView;
    QPointer<ImageView> iconImageView;
    QPointer<QLabel> titleLabel;
    QPointer<CamerasCountView> camerasCountView;

    void configure(const VideoUnitRow& row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContent();
    VideoUnitIconLoader iconLoader_;
    std::string iconAddress_;
};

// The video tab's list: a header on the base colour with the search field, the rows (65
// high), the empty state "WORKLIST_IS_EMPTY", a failed load's text with "TRY_AGAIN" and the
// loading veil. A row opens by a click, or
// by the arrows and Return; Ctrl+F goes to the search, Down from it to the rows.
class VideoUnitsListViewController final : public ViewController,
                                           public VideoUnitsListViewInput,
                                           public ViewLoaderContainer,
                                           public SearchBarDelegate,
                                           public TableViewDataSource,
                                           public TableViewDelegate {
public:
    static constexpr int rowHeight = 65;
    static constexpr int headerHeight = 52;

    VideoUnitsListViewController(const Localization& texts, VideoUnitIconLoader iconLoader);
    ~VideoUnitsListViewController() override;

    std::shared_ptr<VideoUnitsListViewOutput> output;

    QPointer<QWidget> headerContentView;
    QPointer<SearchBar> searchBar;
    QPointer<TableView> tableView;
    QPointer<QWidget> blankView;
    QPointer<QLabel> blankTitleLabel;
    QPointer<LoadFailureView> loadFailureView;

    const std::vector<VideoUnitRow>& rows() const { return rows_; }

    // VideoUnitsListViewInput
    void setupInitialState() override;
    void showLoading() override { ViewLoaderContainer::showLoading(); }
    void hideLoading() override { ViewLoaderContainer::hideLoading(); }
    void show(const std::vector<VideoUnitRow>& rows, const std::string& placeholder) override;
    void showLoadFailure(const std::optional<std::string>& text) override;

    void viewWillAppear() override;
    void viewWillDisappear() override;

    void searchBarTextDidChange(SearchBar&, const QString& text) override;
    void searchBarSearchButtonClicked(SearchBar&) override;

    int numberOfRows(TableView& table, int section) override;
    TableViewCell& cellForRow(TableView& table, IndexPath indexPath) override;
    qreal heightForRow(TableView& table, IndexPath indexPath) override;
    void didSelectRow(TableView& table, IndexPath indexPath) override;

protected:
    void viewDidLoad() override;

private:
    void layout();

    const Localization& texts_;
    VideoUnitIconLoader iconLoader_;
    std::vector<VideoUnitRow> rows_;
};

} // namespace fleet
