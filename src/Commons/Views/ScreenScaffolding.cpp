/*
 * Builds the common pieces of a screen as children of its root view and hands their anchors to
 * that root's ScreenLayout. The make functions create and show a piece without positioning it,
 * except for the search strip, which is placed as well. The place functions fill in just the
 * anchors that differ from the defaults, so a piece with no height given reaches down to its
 * bottom anchor. Pieces used as anchors have to exist before the call that names them.
 */
#include "ScreenScaffolding.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "ScreenLayout.hpp"
#include "Theme.hpp"
#include "ViewController.hpp"
#include "ViewHelpers.hpp"

#include <QTimer>

namespace fleet::scaffolding {

namespace {

ScreenLayout& layoutOf(ViewController& screen)
{
    return ScreenLayout::of(*screen.view());
}

} // namespace

TableView* makeTableView(ViewController& screen, TableView::Style style)
{
    auto* table = new TableView(style, screen.view());
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorColor(namedQColor("light_gray_3"));
    // A child added to a root that is already visible stays hidden until it is shown explicitly.
    table->show();
    return table;
}

View* makeSafeAreaBand(ViewController& screen)
{
    auto* band = new View(screen.view());
    band->setObjectName(QStringLiteral("safeAreaLayoutGuideView"));
    followTheme(*band, [band] { band->setBackgroundColor(baseColor(*band)); });
    band->show();
    return band;
}

HeaderView* makeHeaderView(ViewController& screen, const Localization& texts)
{
    auto* header = new HeaderView(texts, screen.view());
    header->show();
    return header;
}

SearchBar* makeSearchBar(ViewController& screen, const Localization& texts)
{
    // The bar is also the timer's context object, so the delayed styling is dropped if the bar is
    // destroyed first.
    auto* bar = new SearchBar(texts, screen.view());
    bar->show();
    // Once the bar is laid out, on the next turn of the event loop.
    QTimer::singleShot(0, bar, [bar] { bar->applyDefaultStyle(); });
    return bar;
}

void placeBelow(ViewController& screen, QWidget* piece, QWidget* above, int gap)
{
    ScreenLayout::Placement placement;
    placement.below = above;
    placement.top = gap;
    layoutOf(screen).place(piece, placement);
}

void placeOverSafeArea(ViewController& screen, QWidget* piece)
{
    ScreenLayout::Placement placement;
    placement.safeAreaTop = true;
    layoutOf(screen).place(piece, placement);
}

// Under a header placed by placeHeader() the band is 0 high, since the safe-area inset that sets
// the header's top is 0.
void placeAbove(ViewController& screen, QWidget* band, QWidget* header)
{
    ScreenLayout::Placement placement;
    placement.above = header;
    layoutOf(screen).place(band, placement);
}

void placeBandAtTop(ViewController& screen, QWidget* band)
{
    ScreenLayout::Placement placement;
    placement.height = topInset();
    layoutOf(screen).place(band, placement);
}

void placeHeader(ViewController& screen, QWidget* header)
{
    ScreenLayout::Placement placement;
    placement.safeAreaTop = true;
    placement.height = HeaderView::headerHeight;
    layoutOf(screen).place(header, placement);
}

// In a root 400 wide the bar is 384 wide; below a header ending at 44 it runs from 52 to 88.
void placeSearchBar(ViewController& screen, QWidget* bar, QWidget* header)
{
    ScreenLayout::Placement placement;
    placement.below = header;
    placement.top = 8;
    placement.height = 36;
    placement.leading = 8;
    placement.trailing = 8;
    layoutOf(screen).place(bar, placement);
}

View* makeSearchStrip(ViewController& screen, QWidget* bar, QWidget* header)
{
    auto* strip = new View(screen.view());
    followTheme(*strip, [strip] { strip->setBackgroundColor(baseColor(*strip)); });
    addShadow(*strip, namedQColor("light_gray_4"), QPointF(0, 3), 1, 9);
    ScreenLayout::Placement placement;
    placement.below = header;
    // The bar's gap of 8, its height of 36 and another 8 beneath it.
    placement.height = 52;
    layoutOf(screen).place(strip, placement);
    strip->show();
    // The strip is created after the bar and would cover it; both must be children of the root
    // view for this restacking.
    strip->stackUnder(bar);
    return strip;
}

} // namespace fleet::scaffolding
