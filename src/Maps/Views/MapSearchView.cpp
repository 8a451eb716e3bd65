/*
 * Passes what happens in the search bar on to the search module's output and ends a search on
 * request. The bar reports to the nested Delegate, which forwards to output_ if that still exists.
 * resetSearch() is the one way a search ends here, whether called from outside or by Escape in an
 * empty field, and clearing_ keeps its emptying of the text from starting a new search.
 */
#include "Maps/Views/MapSearchView.hpp"

#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace fleet {

class MapSearchView::Delegate final : public SearchBarDelegate {
public:
    explicit Delegate(MapSearchView& view) : view_(view) {}
    void searchBarTextDidBeginEditing(SearchBar& bar) override
    {
        if (auto output = view_.output_.lock()) {
            output->searchDidBegin();
            // Text left in the field from before is searched at once, without waiting for an edit.
            output->search(bar.text().toStdString());
        }
    }
    void searchBarTextDidChange(SearchBar&, const QString& text) override
    {
        if (view_.clearing_)
            return;
        if (auto output = view_.output_.lock())
            output->search(text.toStdString());
    }
    void searchBarSearchButtonClicked(SearchBar& bar) override { bar.textField()->clearFocus(); }

private:
    MapSearchView& view_;
};

MapSearchView::MapSearchView(const Localization& texts, QWidget* parent)
    : QWidget(parent), searchBar_(new SearchBar(texts, this)), delegate_(std::make_shared<Delegate>(*this))
{
    // Fills the background with the palette's Window colour, which is why the base colour is put
    // there.
    setAutoFillBackground(true);
    followTheme(*this, [this] {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, baseColor(*this));
        setPalette(colours);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(searchBar_);
    searchBar_->delegate = delegate_;
    searchBar_->applyDefaultStyle();
    // Comes after the default style, so a placeholder set by then is kept.
    if (searchBar_->placeholder().isEmpty())
        searchBar_->setPlaceholder(QString::fromStdString(texts.text("SEARCH")));
    searchBar_->setAccessibleName(QString::fromStdString(texts.text("SEARCH")));
    // The bar clears a field that holds text; an empty field's Escape ends the search, before
    // the bar would take it on to the results (an empty list over the map).
    installEventHandler(*searchBar_->textField(), [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress)
            return false;
        const auto& key = static_cast<QKeyEvent&>(event);
        // Escape with a modifier, or in a field with text, is left to the bar.
        if (key.key() != Qt::Key_Escape || key.modifiers() != Qt::NoModifier || !searchBar_->text().isEmpty())
            return false;
        resetSearch();
        return true;
    });
}

MapSearchView::~MapSearchView()
{
    // The bar is a child widget, destroyed by QWidget's destructor after this class's members are
    // gone. Detaching the delegate first keeps the bar from reaching a half-destroyed view through
    // it.
    searchBar_->delegate.reset();
}

void MapSearchView::resetSearch()
{
    if (auto output = output_.lock())
        output->searchDidEnd();
    // Raised just around setText(), so that the delegate drops the change to empty text instead of
    // sending a search for it after the search has ended.
    clearing_ = true;
    searchBar_->setText(QString());
    clearing_ = false;
    searchBar_->textField()->clearFocus();
}

} // namespace fleet
