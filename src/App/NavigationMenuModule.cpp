/*
 * Lets the user reorder and hide tabs on working copies of the two lists. The presenter loads the
 * copies when the screen loads, applies each move to them and passes them to the interactor when
 * the screen disappears. The interactor then compares them with the lists still in force, stores
 * both and announces what changed.
 */
#include "NavigationMenuModule.hpp"

#include "Session/AppInfo.hpp"
#include "Session/TabLists.hpp"

#include <algorithm>

namespace fleet {

NavigationMenuPresenter::NavigationMenuPresenter(std::weak_ptr<NavigationMenuViewInput> view,
                                                 std::shared_ptr<NavigationMenuInteractorInput> interactor,
                                                 std::shared_ptr<NavigationMenuRouterInput> router)
    : view_(std::move(view)), interactor_(std::move(interactor)), router_(std::move(router))
{
}

void NavigationMenuPresenter::viewDidLoad()
{
    if (auto view = view_.lock())
        view->setupInitialState();
    sections_[tabBarSection] = interactor_->tabBarItems();
    sections_[hiddenSection] = interactor_->hiddenItems();
    updatePlaceholder();
    if (auto view = view_.lock())
        view->reloadData();
}

void NavigationMenuPresenter::viewDidDisappear()
{
    // Runs at each disappearance, moved rows or not; the interactor decides whether there is
    // anything to announce.
    interactor_->save(sections_[tabBarSection], sections_[hiddenSection]);
}

void NavigationMenuPresenter::backAction()
{
    if (router_)
        router_->close();
}

int NavigationMenuPresenter::numberOfRows(int section) const
{
    if (section < 0 || section > 1)
        return 0;
    return static_cast<int>(sections_[section].size());
}

TabContentType NavigationMenuPresenter::item(int section, int row) const
{
    // A position outside the lists throws `std::out_of_range`, so callers check against
    // `numberOfRows` first, as `canMoveRow` does.
    return sections_.at(section).at(row);
}

bool NavigationMenuPresenter::canMoveRow(int section, int row) const
{
    return row >= 0 && row < numberOfRows(section) && item(section, row) != TabContentType::settings;
}

bool NavigationMenuPresenter::moveRow(int fromSection, int fromRow, int toSection, int toRow)
{
    if (!canMoveRow(fromSection, fromRow) || toSection < 0 || toSection > 1)
        return false;
    // Within one section the row leaves before it is inserted, so three rows accept targets 0 to
    // 2; a different section with three rows accepts 0 to 3, where 3 appends.
    const int limit = numberOfRows(toSection) - (fromSection == toSection ? 1 : 0);
    if (toRow < 0 || toRow > limit)
        return false;
    auto& from = sections_[fromSection];
    const auto moved = from[fromRow];
    // Erasing first makes `toRow` a position in the shortened list: moving row 0 of A, B, C to 2
    // gives B, C and then B, C, A.
    from.erase(from.begin() + fromRow);
    auto& to = sections_[toSection];
    to.insert(to.begin() + toRow, moved);
    updatePlaceholder();
    return true;
}

const char* NavigationMenuPresenter::headerTitleKey(int section)
{
    return section == tabBarSection ? "NAVIGATION_MENU_TABBAR_SECTION_TITLE" : "NAVIGATION_MENU_HIDDEN_SECTION_TITLE";
}

void NavigationMenuPresenter::updatePlaceholder()
{
    if (auto view = view_.lock())
        view->setHiddenPlaceholderVisible(sections_[hiddenSection].empty());
}

NavigationMenuInteractor::NavigationMenuInteractor(TabLists& lists, AppInfo& appInfo) : lists_(lists), appInfo_(appInfo)
{
}

std::vector<TabContentType> NavigationMenuInteractor::tabBarItems() const
{
    return lists_.tabBarItems();
}

std::vector<TabContentType> NavigationMenuInteractor::hiddenItems() const
{
    return lists_.hiddenTabBarItems();
}

void NavigationMenuInteractor::save(const std::vector<TabContentType>& tabBarItems,
                                    const std::vector<TabContentType>& hiddenItems)
{
    // Compared with the lists as shown, after the configuration and service filters, so that
    // leaving without a move announces nothing.
    const auto currentBar = lists_.tabBarItems();
    // Both current lists must be read before the saves below, or the comparison would be made
    // against the new order.
    const auto currentHidden = lists_.hiddenTabBarItems();
    const bool orderChanged = currentBar != tabBarItems || currentHidden != hiddenItems;
    const auto holds = [](const std::vector<TabContentType>& list) {
        return std::find(list.begin(), list.end(), TabContentType::notifications) != list.end();
    };
    // True only when the notifications tab is in one list now and was in the other before; a new
    // place within the same list counts as an order change alone.
    const bool notificationsMoved =
        (holds(tabBarItems) && holds(currentHidden)) || (holds(hiddenItems) && holds(currentBar));

    // Saving comes before the signals because listeners, such as the main tabs, read the lists
    // again when they are told of a change.
    lists_.saveTabBarOrder(tabBarItems);
    lists_.saveHiddenTabBarItems(hiddenItems);
    if (orderChanged)
        appInfo_.didChangeTabBarOrder.emit();
    if (notificationsMoved)
        appInfo_.didChangeNotificationTabVisibility.emit();
}

} // namespace fleet
