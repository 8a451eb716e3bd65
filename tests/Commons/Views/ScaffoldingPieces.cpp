// Compiled, not run, by the test "ScreenScaffolding.AMissingPieceDoesNotCompile": once as it
// stands (it must compile), then once with each of the faults below switched on (each must
// fail to compile, with the name of what is missing in the compiler's message).
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Platform/Localization.hpp"

namespace fleet {

// A table over the safe area: the one placement that needs no other piece.
class TableOnlyScreen final : public ViewController, public TableViewProtocol<TableOnlyScreen> {
protected:
    void viewDidLoad() override
    {
        setupTableView(TableView::Style::plain);
#if defined(FLEET_PLACES_TABLE_UNDER_MISSING_HEADER)
        setupTableViewConstraints(); // the table goes under a header this screen does not adopt
#else
        pinTableViewToSafeArea();
#endif
    }
};

#if defined(FLEET_PIECE_ON_NO_SCREEN)
// A header adopted by a class that is no ViewController.
class NoScreen final : public HeaderViewProtocol<NoScreen> {
public:
    void build(const Localization& texts) { setupHeaderView(texts); }
};
#endif

} // namespace fleet
