#pragma once

#include "Commons/Views/SearchBar.hpp"
#include "Maps/MainMapScreen.hpp"

#include <QWidget>

#include <memory>

namespace fleet {

// The map tab's search bar, in the base colour with an 8-point inset. It does no searching:
// it tells its output that editing began (then the current text), every new text, and that
// the search was reset. Return hides the keyboard and leaves the results open; Escape clears
// the text, and in an empty field ends the search.
class MapSearchView final : public QWidget, public MapSearchModuleInput {
    Q_OBJECT
public:
    static constexpr int inset = 8;

    explicit MapSearchView(const Localization& texts, QWidget* parent = nullptr);
    ~MapSearchView() override;

    void setOutput(std::weak_ptr<MapSearchModuleOutput> output) { output_ = std::move(output); }
    SearchBar* searchBar() const { return searchBar_; }

    // MapSearchModuleInput: the search ends, the text is emptied without a search, the
    // keyboard goes away.
    void resetSearch() override;

private:
    class Delegate;
    std::weak_ptr<MapSearchModuleOutput> output_;
    SearchBar* searchBar_;
    std::shared_ptr<Delegate> delegate_;
    bool clearing_ = false;
};

} // namespace fleet
