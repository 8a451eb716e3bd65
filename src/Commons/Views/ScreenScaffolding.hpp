#pragma once

#include "HeaderView.hpp"
#include "SearchBar.hpp"
#include "TableView.hpp"
#include "View.hpp"

#include <QPointer>

namespace fleet {

class Localization;

// The pieces most screens build their root view from, adopted by a ViewController next to
// its ViewInput. A screen declares the pieces it uses by adopting these classes and calls
// the set-up operations in viewDidLoad(): the creating ones first, then the placing ones.
// The usual screen with a header over a table:
//
//   setupTableView(TableView::Style::plain);
//   setupHeaderView(texts);
//   setupSafeAreaLayoutGuideView();
//   setupTableViewConstraints();
//   setupHeaderViewConstraints();
//   setupSafeAreaLayoutGuideViewConstraints();
//
// The root view owns the pieces; the fields only point at them. An operation that places
// pieces of two of these classes needs a screen that adopts both.

class TableViewProtocol {
public:
    virtual ~TableViewProtocol() = default;
    QPointer<TableView> tableView;

    // A table with a clear background, no rows drawn below its last one and "light_gray_3"
    // separators, added to the root view.
    void setupTableView(TableView::Style style);
    // Table from the header's bottom to the root's bottom (with HeaderViewProtocol).
    void setupTableViewConstraints();
    // Table over the whole safe area.
    void pinTableViewToSafeArea();
};

class SafeAreaLayoutGuideViewProtocol {
public:
    virtual ~SafeAreaLayoutGuideViewProtocol() = default;
    QPointer<View> safeAreaLayoutGuideView;

    // The band in the theme colour that fills the status-bar area.
    void setupSafeAreaLayoutGuideView();
    // Band from the root's top down to the header (with HeaderViewProtocol).
    void setupSafeAreaLayoutGuideViewConstraints();
    // Band at the top for screens that place their header themselves: topInset() high.
    void pinSafeAreaLayoutGuideViewToTop();
};

class HeaderViewProtocol {
public:
    virtual ~HeaderViewProtocol() = default;
    QPointer<HeaderView> headerView;

    // A HeaderView whose delegate is the screen (when it adopts HeaderViewDelegate).
    void setupHeaderView(const Localization& texts);
    // Header across the root at the safe area's top, 44 high.
    void setupHeaderViewConstraints();
};

class SearchBarViewProtocol {
public:
    virtual ~SearchBarViewProtocol() = default;
    QPointer<SearchBar> searchBar;

    // A search bar whose delegate is the screen (when it adopts SearchBarDelegate); the shared
    // style is applied on the next turn of the main queue, after the screen's set-up.
    void setupSearchBar(const Localization& texts);
    // Search bar 8 below the header, 8 in from each side, 36 high (with HeaderViewProtocol).
    void setupSearchBarConstraints();
    // Table from 8 below the search bar to the root's bottom (with TableViewProtocol).
    void pinTableViewBelowSearchBar();
};

} // namespace fleet
