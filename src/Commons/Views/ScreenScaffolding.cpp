#include "ScreenScaffolding.hpp"

#include "ScreenLayout.hpp"
#include "Theme.hpp"
#include "ViewController.hpp"
#include "ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QTimer>

#include <cstdlib>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

ViewController& screenOf(void* piece, ViewController* controller)
{
    if (!controller) {
        spdlog::critical("A screen piece at {} is adopted by a class that is no ViewController", piece);
        std::abort();
    }
    return *controller;
}

template <class Piece>
ViewController& screen(Piece* piece)
{
    return screenOf(piece, dynamic_cast<ViewController*>(piece));
}

template <class Other, class Piece>
Other& adopted(Piece* piece)
{
    auto* other = dynamic_cast<Other*>(piece);
    if (!other) {
        spdlog::critical("This placement needs a screen that adopts both pieces");
        std::abort();
    }
    return *other;
}

ScreenLayout& layoutOf(ViewController& controller)
{
    return ScreenLayout::of(*controller.view());
}

} // namespace

void TableViewProtocol::setupTableView(TableView::Style style)
{
    QWidget* root = screen(this).view();
    auto* table = new TableView(style, root);
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorColor(namedQColor("light_gray_3"));
    table->show();
    tableView = table;
}

void TableViewProtocol::setupTableViewConstraints()
{
    auto& header = adopted<HeaderViewProtocol>(this);
    ScreenLayout::Placement placement;
    placement.below = header.headerView.data();
    layoutOf(screen(this)).place(tableView, placement);
}

void TableViewProtocol::pinTableViewToSafeArea()
{
    ScreenLayout::Placement placement;
    placement.safeAreaTop = true;
    layoutOf(screen(this)).place(tableView, placement);
}

void SafeAreaLayoutGuideViewProtocol::setupSafeAreaLayoutGuideView()
{
    auto* band = new View(screen(this).view());
    band->setObjectName(QStringLiteral("safeAreaLayoutGuideView"));
    band->setBackgroundColor(baseColor());
    band->show();
    safeAreaLayoutGuideView = band;
}

void SafeAreaLayoutGuideViewProtocol::setupSafeAreaLayoutGuideViewConstraints()
{
    auto& header = adopted<HeaderViewProtocol>(this);
    ScreenLayout::Placement placement;
    placement.above = header.headerView.data();
    layoutOf(screen(this)).place(safeAreaLayoutGuideView, placement);
}

void SafeAreaLayoutGuideViewProtocol::pinSafeAreaLayoutGuideViewToTop()
{
    ScreenLayout::Placement placement;
    placement.height = topInset();
    layoutOf(screen(this)).place(safeAreaLayoutGuideView, placement);
}

void HeaderViewProtocol::setupHeaderView(const Localization& texts)
{
    ViewController& controller = screen(this);
    auto* header = new HeaderView(texts, controller.view());
    header->delegate = controller.weakAs<HeaderViewDelegate>();
    header->show();
    headerView = header;
}

void HeaderViewProtocol::setupHeaderViewConstraints()
{
    ScreenLayout::Placement placement;
    placement.safeAreaTop = true;
    placement.height = HeaderView::headerHeight;
    layoutOf(screen(this)).place(headerView, placement);
}

void SearchBarViewProtocol::setupSearchBar(const Localization& texts)
{
    ViewController& controller = screen(this);
    auto* bar = new SearchBar(texts, controller.view());
    bar->delegate = controller.weakAs<SearchBarDelegate>();
    bar->show();
    searchBar = bar;
    // Once the bar is laid out, on the next turn of the event loop.
    QTimer::singleShot(0, bar, [bar] { bar->applyDefaultStyle(); });
}

void SearchBarViewProtocol::setupSearchBarConstraints()
{
    auto& header = adopted<HeaderViewProtocol>(this);
    ScreenLayout::Placement placement;
    placement.below = header.headerView.data();
    placement.top = 8;
    placement.height = 36;
    placement.leading = 8;
    placement.trailing = 8;
    layoutOf(screen(this)).place(searchBar, placement);
}

void SearchBarViewProtocol::pinTableViewBelowSearchBar()
{
    auto& table = adopted<TableViewProtocol>(this);
    ScreenLayout::Placement placement;
    placement.below = searchBar.data();
    placement.top = 8;
    layoutOf(screen(this)).place(table.tableView, placement);
}

} // namespace fleet
