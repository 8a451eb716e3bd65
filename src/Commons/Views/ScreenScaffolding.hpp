#pragma once

#include "HeaderView.hpp"
#include "SearchBar.hpp"
#include "TableView.hpp"
#include "View.hpp"
#include "ViewController.hpp"

#include <QPointer>

#include <concepts>
#include <memory>

namespace fleet {

class Localization;

// The pieces most screens build their root view from, adopted by a ViewController next to
// its ViewInput. A screen declares the pieces it uses by adopting these class templates with
// itself as the argument, and calls the set-up operations in viewDidLoad(): the creating ones
// first, then the placing ones. The usual screen with a header over a table:
//
//   class UnitsViewController final : public ViewController,
//                                     public TableViewProtocol<UnitsViewController>,
//                                     public HeaderViewProtocol<UnitsViewController>,
//                                     public SafeAreaLayoutGuideViewProtocol<UnitsViewController> { … };
//
//   setupTableView(TableView::Style::plain);
//   setupHeaderView(texts_);
//   setupSafeAreaLayoutGuideView();
//   setupTableViewConstraints();
//   setupHeaderViewConstraints();
//   setupSafeAreaLayoutGuideViewConstraints();
//
// The root view owns the pieces; the fields only point at them. Everything is decided when the
// screen compiles: a piece adopted by a class that is no ViewController, or an operation that
// places pieces of two of these classes on a screen that adopts only one, does not compile.

template <class Screen>
class TableViewProtocol;
template <class Screen>
class SafeAreaLayoutGuideViewProtocol;
template <class Screen>
class HeaderViewProtocol;
template <class Screen>
class SearchBarViewProtocol;

// The screen adopts the piece of that name.
template <class Screen>
concept HasTableView = std::derived_from<Screen, TableViewProtocol<Screen>>;
template <class Screen>
concept HasSafeAreaBand = std::derived_from<Screen, SafeAreaLayoutGuideViewProtocol<Screen>>;
template <class Screen>
concept HasHeaderView = std::derived_from<Screen, HeaderViewProtocol<Screen>>;
template <class Screen>
concept HasSearchBar = std::derived_from<Screen, SearchBarViewProtocol<Screen>>;

// What the pieces do, on the screen and the pieces the templates below hand over.
namespace scaffolding {
TableView* makeTableView(ViewController& screen, TableView::Style style);
View* makeSafeAreaBand(ViewController& screen);
HeaderView* makeHeaderView(ViewController& screen, const Localization& texts);
SearchBar* makeSearchBar(ViewController& screen, const Localization& texts);
// `piece` from the bottom of `above` to the root's bottom, `gap` below it.
void placeBelow(ViewController& screen, QWidget* piece, QWidget* above, int gap = 0);
void placeOverSafeArea(ViewController& screen, QWidget* piece);
// `band` from the root's top down to `header`.
void placeAbove(ViewController& screen, QWidget* band, QWidget* header);
void placeBandAtTop(ViewController& screen, QWidget* band);
void placeHeader(ViewController& screen, QWidget* header);
void placeSearchBar(ViewController& screen, QWidget* bar, QWidget* header);
// A strip of the theme's colour with a shadow behind `bar`, from `header` down past the bar.
View* makeSearchStrip(ViewController& screen, QWidget* bar, QWidget* header);
} // namespace scaffolding

// The screen a piece belongs to, checked when the screen compiles.
template <class Screen, class Piece>
Screen& screenOf(Piece& piece)
{
    static_assert(std::derived_from<Screen, ViewController>,
                  "a screen piece is adopted by a ViewController, with that class as its argument");
    return static_cast<Screen&>(piece);
}

template <class Screen>
class TableViewProtocol {
public:
    QPointer<TableView> tableView;

    // A table with a clear background, no rows drawn below its last one and "light_gray_3"
    // separators, added to the root view.
    void setupTableView(TableView::Style style) { tableView = scaffolding::makeTableView(screen(), style); }
    // Table from the header's bottom to the root's bottom.
    void setupTableViewConstraints() requires HasHeaderView<Screen>
    {
        Screen& self = screen();
        scaffolding::placeBelow(self, tableView, self.headerView.data());
    }
    // Table over the whole safe area.
    void pinTableViewToSafeArea() { scaffolding::placeOverSafeArea(screen(), tableView); }

protected:
    ~TableViewProtocol() = default;

private:
    Screen& screen() { return screenOf<Screen>(*this); }
};

template <class Screen>
class SafeAreaLayoutGuideViewProtocol {
public:
    QPointer<View> safeAreaLayoutGuideView;

    // The band in the theme colour that fills the status-bar area.
    void setupSafeAreaLayoutGuideView() { safeAreaLayoutGuideView = scaffolding::makeSafeAreaBand(screen()); }
    // Band from the root's top down to the header.
    void setupSafeAreaLayoutGuideViewConstraints() requires HasHeaderView<Screen>
    {
        Screen& self = screen();
        scaffolding::placeAbove(self, safeAreaLayoutGuideView, self.headerView.data());
    }
    // Band at the top for screens that place their header themselves: topInset() high.
    void pinSafeAreaLayoutGuideViewToTop() { scaffolding::placeBandAtTop(screen(), safeAreaLayoutGuideView); }

protected:
    ~SafeAreaLayoutGuideViewProtocol() = default;

private:
    Screen& screen() { return screenOf<Screen>(*this); }
};

template <class Screen>
class HeaderViewProtocol {
public:
    QPointer<HeaderView> headerView;

    // A HeaderView whose delegate is the screen when it adopts HeaderViewDelegate.
    void setupHeaderView(const Localization& texts)
    {
        Screen& self = screen();
        auto* header = scaffolding::makeHeaderView(self, texts);
        if constexpr (std::derived_from<Screen, HeaderViewDelegate>)
            header->delegate =
                std::weak_ptr<HeaderViewDelegate>(std::static_pointer_cast<Screen>(self.shared_from_this()));
        headerView = header;
    }
    // Header across the root at the safe area's top, 44 high.
    void setupHeaderViewConstraints() { scaffolding::placeHeader(screen(), headerView); }

protected:
    ~HeaderViewProtocol() = default;

private:
    Screen& screen() { return screenOf<Screen>(*this); }
};

template <class Screen>
class SearchBarViewProtocol {
public:
    QPointer<SearchBar> searchBar;

    // A search bar whose delegate is the screen when it adopts SearchBarDelegate; the shared
    // style is applied on the next turn of the main queue, after the screen's set-up.
    void setupSearchBar(const Localization& texts)
    {
        Screen& self = screen();
        auto* bar = scaffolding::makeSearchBar(self, texts);
        if constexpr (std::derived_from<Screen, SearchBarDelegate>)
            bar->delegate = std::weak_ptr<SearchBarDelegate>(std::static_pointer_cast<Screen>(self.shared_from_this()));
        searchBar = bar;
    }
    // Search bar 8 below the header, 8 in from each side, 36 high.
    void setupSearchBarConstraints() requires HasHeaderView<Screen>
    {
        Screen& self = screen();
        scaffolding::placeSearchBar(self, searchBar, self.headerView.data());
    }
    // The strip of the theme's colour behind the bar, 52 high under the header: the bar's style
    // (a translucent white field) is made for it and vanishes on a white screen.
    void setupSearchBarContentView() requires HasHeaderView<Screen>
    {
        Screen& self = screen();
        searchBarContentView = scaffolding::makeSearchStrip(self, searchBar, self.headerView.data());
    }
    QPointer<View> searchBarContentView;
    // Table from 8 below the search bar to the root's bottom.
    void pinTableViewBelowSearchBar() requires HasTableView<Screen>
    {
        Screen& self = screen();
        scaffolding::placeBelow(self, self.tableView, searchBar.data(), 8);
    }

protected:
    ~SearchBarViewProtocol() = default;

private:
    Screen& screen() { return screenOf<Screen>(*this); }
};

} // namespace fleet
