#pragma once

#include "Commons/Views/CustomSegmentedControl.hpp"
#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/SearchBar.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Commons/Views/WizardViewController.hpp"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QColor;
class QVBoxLayout;
class QWidget;

namespace fleet {

class CompactItemCell;
class Localization;

// The frame the rule screens share: a column edge to edge over the root, the header on top,
// the strips under it and a table below. Each piece is added in the column's order.
namespace rulescreen {

// The root filled with `background`, named `title` when there is one, and its empty column.
QVBoxLayout& makeColumn(QWidget& root, const QColor& background, const QString& title = {});

struct HeaderLook {
    QString title;          // none: the screen sets it when its presenter knows it
    bool saveShown = false; // the save button at first
    bool shadowed = false;  // a shadow under it where no search strip casts one
};
// The header with its back button, `delegate` told of its taps.
HeaderView* addHeader(QVBoxLayout& column, QWidget& root, const Localization& texts,
                      std::weak_ptr<HeaderViewDelegate> delegate, const HeaderLook& look);

// The search bar on a 52-point strip of the theme's colour, named and hinted "SEARCH".
SearchBar* addSearchStrip(QVBoxLayout& column, QWidget& root, const Localization& texts,
                          std::weak_ptr<SearchBarDelegate> delegate);

// Two segments on a 64-point light strip.
CustomSegmentedControl* addSegmentStrip(QVBoxLayout& column, QWidget& root, const QStringList& titles,
                                        std::weak_ptr<CustomSegmentedControlDelegate> delegate);

// A table of named rows whose selection is their check marks, rows of CompactItemCell.
TableView* addCheckedItemsTable(QVBoxLayout& column, QWidget& root, const QString& title, const QString& cellIdentifier,
                                const std::shared_ptr<TableViewDataSource>& source,
                                const std::shared_ptr<TableViewDelegate>& delegate);
// A row of that table showing `name`.
void showCheckedItem(CompactItemCell& cell, const QString& name);
// Reloads the table's `count` rows. A reload clears the table's own selection: the rows'
// marks (`isMarked`) set it again, and the current row stays where it still exists.
void reloadMarkedRows(TableView& table, std::size_t count, const std::function<bool(std::size_t)>& isMarked,
                      bool scrollToTop);

// Ctrl+F: the focus to the search field.
void addFindShortcut(QWidget& root, QPointer<SearchBar> bar);
// Ctrl+S: `save` while the header's save button is on (in a wizard the whole header is hidden).
void addSaveShortcut(QWidget& root, QPointer<HeaderView> header, std::function<void()> save);

} // namespace rulescreen

// What every rule screen hands its presenter alike: the header's back and Escape go back, its
// save saves (for a presenter that saves). A screen shown as a step of the new rule's wizard
// has no header of its own: the wizard's Next is its save, its Back the header's back, and
// Escape goes to the wizard, which asks before it drops what was entered.
template <class Presenter>
class RuleScreen : public ViewController, public HeaderViewDelegate, public WizardStep {
public:
    std::shared_ptr<Presenter> output;
    QPointer<HeaderView> headerView;

    void didPressBackButton(HeaderView&) override
    {
        if (output)
            output->didTapBack();
    }
    void didPressSaveButton(HeaderView&) override
    {
        if constexpr (requires(Presenter & presenter) { presenter.didTapSave(); })
            if (output)
                output->didTapSave();
    }
    void cancelFromKeyboard() override
    {
        if (auto shownIn = wizard())
            shownIn->cancelFromKeyboard();
        else if (output)
            output->didTapBack();
    }

    // WizardStep: the header's title, and its save shown, is the step's heading and completeness.
    QString stepTitle() const override { return headerView ? headerView->titleLabel->text() : QString(); }
    bool isStepComplete() const override { return headerView && !headerView->saveButton->isHidden(); }
    bool hasStepEntries() const override { return false; }
    void stepForward() override
    {
        if (headerView)
            didPressSaveButton(*headerView);
    }
    void stepBack() override
    {
        if (output)
            output->didTapBack();
    }

protected:
    explicit RuleScreen(const Localization& texts) : texts_(texts) {}

    // The presenter hears once the view is made, and sets it up.
    void viewDidLoad() override
    {
        if constexpr (requires(Presenter & presenter) { presenter.viewDidLoad(); })
            if (output)
                output->viewDidLoad();
    }

    // The column and its header.
    QVBoxLayout& addFrame(const QColor& background, const rulescreen::HeaderLook& look)
    {
        QWidget& root = *view();
        auto& column = rulescreen::makeColumn(root, background, look.title);
        headerView = rulescreen::addHeader(column, root, texts_, weakAs<HeaderViewDelegate>(), look);
        headerView->setVisible(!wizard());
        return column;
    }
    // The header's save button shown or hidden, as the wizard reads it.
    void showSaveButton(bool shown)
    {
        headerView->saveButton->setVisible(shown);
        stepDidChange();
    }
    // Ctrl+S as the header's save button.
    void addSaveShortcut()
    {
        rulescreen::addSaveShortcut(*view(), headerView, [this] {
            if (output)
                output->didTapSave();
        });
    }

    const Localization& texts_;
};

// A rule screen with the search under its header, its text handed on as typed.
template <class Presenter>
class RuleSearchScreen : public RuleScreen<Presenter>, public SearchBarDelegate {
public:
    QPointer<SearchBar> searchBar;

    void searchBarTextDidChange(SearchBar&, const QString& text) override
    {
        if (this->output)
            this->output->searchTextDidChange(text.toStdString());
    }

protected:
    using RuleScreen<Presenter>::RuleScreen;

    void addSearch(QVBoxLayout& column)
    {
        QWidget& root = *this->view();
        searchBar = rulescreen::addSearchStrip(column, root, this->texts_, this->template weakAs<SearchBarDelegate>());
        rulescreen::addFindShortcut(root, searchBar);
    }
};

} // namespace fleet
