/*
 * Builds the map tab: a root widget holding a search header, the map, a results list, cluster
 * lists and a note about empty groups. The router creates the parts and hands them to the
 * controller, which stores them and places them in one layout method. That method runs on each
 * root resize and after a part is added, and it also restores the stacking order. Child
 * controllers stay in the controller's list until they are removed, while the router refers back
 * to the controller weakly. A factory function at the end connects the objects and keeps the note
 * in step with the monitored lists.
 */
#include "Maps/Views/MainMapScreenViewController.hpp"

#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/SearchBar.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/View.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Maps/Views/LayoutRootView.hpp"
#include "Platform/Colors.hpp"
#include "Platform/Qt/QtColors.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/TextButton.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace fleet {
namespace {

// A cluster's popover: the close button's band over rows of the list's height.
constexpr int clusterPopoverWidth = 360;
constexpr int clusterPopoverHeader = 36;
// Caps header plus rows: if a row were 50 high, 3 rows would give 36 + 150 = 186, while 10 rows
// would give 536 and be cut to 480.
constexpr int clusterPopoverMaxHeight = 480;

} // namespace

MainMapScreenViewController::MainMapScreenViewController() = default;
MainMapScreenViewController::~MainMapScreenViewController() = default;

void MainMapScreenViewController::loadView()
{
    setView(new LayoutRootView([this] { layOut(); }));
}

void MainMapScreenViewController::viewDidLoad()
{
    QWidget* root = view();
    root->setAccessibleName(QStringLiteral("Map tab"));
    root->setAutoFillBackground(true);
    QPalette colours = root->palette();
    colours.setColor(QPalette::Window, Qt::white);
    root->setPalette(colours);
    header_ = new QWidget(root);
    header_->setObjectName(QStringLiteral("mapHeader"));
    header_->setAutoFillBackground(true);
    followTheme(*header_, [header = header_] {
        QPalette band = header->palette();
        band.setColor(QPalette::Window, baseColor(*header));
        header->setPalette(band);
    });
    addShadow(*header_, QColor::fromRgba(namedColor("light_gray_4")), QPointF(0, 3), 1, 9);
    // Ctrl+F: the map's search, as in the lists.
    auto* find = new QShortcut(QKeySequence::Find, root);
    // The shortcut answers only while the focus is in the root or one of its descendants.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    // The field is looked up at each press, since setSearchView may have replaced the search view
    // in the meantime.
    QObject::connect(find, &QShortcut::activated, root, [this] {
        auto* search = searchView_ ? searchView_->findChild<SearchBar*>() : nullptr;
        if (!search)
            return;
        search->textField()->setFocus(Qt::ShortcutFocusReason);
        search->textField()->selectAll();
    });
    // The output hears of the view only once header_ exists, because setSearchView puts a search
    // view on screen only inside that header.
    if (output_)
        output_->viewIsReady();
    layOut();
}

void MainMapScreenViewController::layOut()
{
    // A resize can arrive before viewDidLoad has made the header; the call at the end of
    // viewDidLoad makes up for it.
    if (!isViewLoaded() || !header_)
        return;
    QWidget* root = view();
    const int w = root->width(), h = root->height();
    header_->setGeometry(0, 0, w, headerHeight);
    if (searchView_)
        searchView_->setGeometry(0, 0, w, headerHeight);
    // The map and the list share the area below the header; the height stops at 0 when the root is
    // lower than the header.
    if (maps_ && maps_->isViewLoaded())
        maps_->view()->setGeometry(0, headerHeight, w, std::max(0, h - headerHeight));
    if (list_ && list_->isViewLoaded())
        list_->view()->setGeometry(0, headerHeight, w, std::max(0, h - headerHeight));
    // Anchors are placed in global coordinates, so the root's area is given that way and the
    // resulting corner is mapped back below.
    const QRect area(root->mapToGlobal(QPoint(0, 0)), root->size());
    for (const auto& child : children_) {
        if (!child->isViewLoaded())
            continue;
        // A child with no popover record covers the whole root, header included.
        auto popover = std::find_if(popovers_.begin(), popovers_.end(),
                                    [&](const Popover& shown) { return shown.child == child.get(); });
        if (popover == popovers_.end()) {
            child->view()->setGeometry(0, 0, w, h);
            continue;
        }
        // A popover never outgrows the root: one 360 wide in a root 320 wide becomes 320.
        const QSize size(std::min(popover->size.width(), w), std::min(popover->size.height(), h));
        child->view()->setGeometry(QRect(root->mapFromGlobal(popover->anchor.placed(size, area)), size));
        if (popover->catcher)
            popover->catcher->setGeometry(0, 0, w, h);
    }
    if (note_ && note_->isVisible()) {
        // The note keeps 16 at each side up to a width of 480: a root 400 wide gives 368 at x =
        // 16, one 1000 wide gives 480 at x = 260. A label layout without a height for that width
        // falls back to the size hint.
        const int width = std::min(w - 32, 480);
        const int height = note_->heightForWidth(width) > 0 ? note_->heightForWidth(width) : note_->sizeHint().height();
        note_->setGeometry((w - width) / 2, headerHeight + 16, width, height);
        note_->raise();
    }
    // Each raise puts a widget on top of its siblings, so the order of calls is the stacking
    // order: header, results list, then the children in the order they were added, each popover's
    // catcher directly beneath its child. The note was raised earlier and so lies under all of
    // these.
    header_->raise();
    if (list_ && list_->isViewLoaded())
        list_->view()->raise();
    for (const auto& child : children_) {
        if (!child->isViewLoaded())
            continue;
        for (const auto& popover : popovers_)
            if (popover.child == child.get() && popover.catcher)
                popover.catcher->raise();
        child->view()->raise();
    }
}

namespace {

// The clear layer under a popover: a press on it closes the popover and reaches nothing else.
class PopoverCatcher final : public QWidget {
public:
    PopoverCatcher(QWidget* parent, std::function<void()> close) : QWidget(parent), close_(std::move(close)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepting the press keeps Qt from passing it on to the root.
        event->accept();
        if (close_)
            close_();
    }

private:
    std::function<void()> close_;
};

} // namespace

void MainMapScreenViewController::addPopoverChild(std::shared_ptr<ViewController> controller,
                                                  const ChoiceAnchor& anchor, QSize size)
{
    // The catcher holds the controller weakly, so it does not prolong its life, and a press after
    // the controller has gone does nothing.
    std::weak_ptr<ViewController> weak = controller;
    auto* catcher = new PopoverCatcher(view(), [weak] {
        if (auto child = weak.lock())
            child->cancelFromKeyboard();
    });
    catcher->show();
    // The record must be in place before addFullScreenChild below, whose layOut call looks it up;
    // without it the child would be stretched over the whole root. The raw pointer serves for
    // comparison with the entries of children_.
    popovers_.push_back({controller.get(), anchor, size, catcher});
    if (auto* child = qobject_cast<View*>(controller->view()))
        child->setBorder(namedQColor("light_gray_3"), 1, 0);
    addFullScreenChild(std::move(controller));
}

void MainMapScreenViewController::endEditing()
{
    // A focus that lies outside this screen, or no focus at all, is left as it is.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isViewLoaded() || !view()->isAncestorOf(focused))
        return;
    // The keys go on to the map, as after a click on it: + and - zoom at once.
    QWidget* map =
        maps_ && maps_->isViewLoaded() ? maps_->view()->findChild<QWidget*>(QStringLiteral("mapView")) : nullptr;
    if (map && map->isVisible())
        map->setFocus(Qt::OtherFocusReason);
    else
        focused->clearFocus();
}

void MainMapScreenViewController::addMapsView(std::shared_ptr<ViewController> controller)
{
    maps_ = std::move(controller);
    QWidget* map = maps_->view();
    // Qt hides a widget when its parent changes, hence the show below; lowering puts the map
    // beneath whatever the root already holds.
    map->setParent(view());
    map->lower();
    map->show();
    layOut();
}

void MainMapScreenViewController::setSearchView(QWidget* search)
{
    // The previous search view is deleted from the event loop, so one of its own handlers may
    // still be running when it is replaced.
    if (searchView_)
        searchView_->deleteLater();
    searchView_ = search;
    if (!header_)
        return;
    search->setParent(header_);
    search->show();
    layOut();
}

void MainMapScreenViewController::addFullScreenChild(std::shared_ptr<ViewController> controller)
{
    // The widget is fetched first because the controller is moved into children_ two steps later.
    QWidget* child = controller->view();
    child->setParent(view());
    children_.push_back(std::move(controller));
    child->show();
    layOut();
    // Focus comes last, once the child is shown and placed, and moves the keys away from the
    // widget that had them.
    child->setFocus();
}

void MainMapScreenViewController::addListView(std::shared_ptr<ViewController> controller)
{
    list_ = std::move(controller);
    list_->view()->setParent(view());
    list_->view()->show();
    layOut();
}

void MainMapScreenViewController::removeChild(const ViewController* controller)
{
    // A controller that is not among the children is ignored, so removing one twice is harmless.
    auto at = std::find_if(children_.begin(), children_.end(),
                           [controller](const auto& child) { return child.get() == controller; });
    if (at == children_.end())
        return;
    // This copy keeps the controller alive after the erase, until the queued call at the end lets
    // go of it.
    auto child = *at;
    children_.erase(at);
    // The popover record goes together with its child, or layOut would keep a catcher for nobody.
    // The catcher is deleted later because its own press handler may be what led here.
    std::erase_if(popovers_, [&](Popover& popover) {
        if (popover.child != controller)
            return false;
        if (popover.catcher)
            popover.catcher->deleteLater();
        return true;
    });
    // Hidden at once, so the child disappears even though its release waits for the event loop.
    if (child->isViewLoaded())
        child->view()->hide();
    // The list may be closing from one of its own buttons: it goes once that click is over.
    QMetaObject::invokeMethod(
        qApp, [child = std::move(child)]() mutable { child.reset(); }, Qt::QueuedConnection);
}

void MainMapScreenViewController::setEmptyGroupsNote(EmptyGroupsNote note)
{
    // The setting is stored even when the view is not loaded yet; viewWillAppear evaluates it
    // again.
    noteSetting_ = std::move(note);
    updateEmptyGroupsNote();
}

void MainMapScreenViewController::updateEmptyGroupsNote()
{
    if (!isViewLoaded() || !noteSetting_.applies)
        return;
    const bool shown = noteSetting_.applies();
    if (!shown) {
        if (note_)
            note_->hide();
        return;
    }
    // The note is built the first time it is needed and afterwards just hidden and shown.
    if (!note_) {
        note_ = new QWidget(view());
        note_->setObjectName(QStringLiteral("emptyGroupsNote"));
        note_->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(note_);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(8);
        auto* label = makeLabel(systemFont(15), namedQColor("dark_gray_5"), note_);
        // Plain text makes any markup in the wording appear literally.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setText(noteSetting_.text);
        label->setAccessibleName(noteSetting_.text);
        auto* button = new TextButton(note_);
        button->setText(noteSetting_.button);
        button->setAccessibleName(noteSetting_.button);
        button->setFont(systemFont(15, QFont::Medium));
        button->setFocusPolicy(Qt::StrongFocus);
        // The callback is read from noteSetting_ at the click, not copied when the button is made.
        QObject::connect(button, &QAbstractButton::clicked, note_, [this] {
            if (noteSetting_.showUnits)
                noteSetting_.showUnits();
        });
        layout->addWidget(label);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        note_->setAccessibleName(noteSetting_.text);
    }
    // Shown before the layout, since layOut skips a note that is not visible.
    note_->show();
    layOut();
}

void MainMapScreenViewController::viewWillAppear()
{
    // The monitored lists may have changed while the screen was away, so the note is decided anew
    // at each appearance.
    updateEmptyGroupsNote();
    if (output_)
        output_->viewWillAppear();
    if (maps_)
        maps_->viewWillAppear();
}

void MainMapScreenViewController::viewDidAppear()
{
    // The map controller is held in maps_, apart from children_, and gets its appearance calls
    // passed on by hand.
    if (maps_)
        maps_->viewDidAppear();
}

void MainMapScreenViewController::viewDidDisappear()
{
    if (output_)
        output_->viewDidDisappear();
    if (maps_)
        maps_->viewDidDisappear();
}

// The router.

class MainMapScreenRouter::SearchModule final : public MapSearchModuleInput {
public:
    explicit SearchModule(MapSearchView* view) : view_(view) {}
    void resetSearch() override
    {
        if (view_)
            view_->resetSearch();
    }

private:
    // Becomes null when Qt deletes the view, for example after setSearchView replaces it, and
    // resetSearch then does nothing.
    QPointer<MapSearchView> view_;
};

// The container is held weakly, so the router does not keep the screen alive; the methods that
// place or remove something lock it first and do nothing once it is gone.
MainMapScreenRouter::MainMapScreenRouter(std::weak_ptr<MainMapScreenViewController> container,
                                         const MainMapScreenDependencies& dependencies)
    : container_(std::move(container)), dependencies_(dependencies)
{
}

// Without a container or map dependencies the result is an empty weak pointer, which callers must
// expect when they lock it.
std::weak_ptr<MapsModuleInput> MainMapScreenRouter::embedMap(std::weak_ptr<MapsModuleOutput> output)
{
    auto container = container_.lock();
    if (!container || !dependencies_.maps)
        return {};
    return MapsModuleConfigurator::embed(*dependencies_.maps, MapsHost::mapTab, *container, std::move(output));
}

std::weak_ptr<MapSearchModuleInput> MainMapScreenRouter::embedSearch(std::weak_ptr<MapSearchModuleOutput> output)
{
    auto container = container_.lock();
    if (!container || !dependencies_.texts)
        return {};
    auto* view = new MapSearchView(*dependencies_.texts);
    view->setOutput(std::move(output));
    container->setSearchView(view);
    // The router keeps the owning pointer, because the caller receives only a weak one that would
    // otherwise expire on return.
    search_ = std::make_shared<SearchModule>(view);
    return search_;
}

std::weak_ptr<UnitsShortListModuleInput>
MainMapScreenRouter::embedSearchList(std::weak_ptr<UnitsListModuleOutput> output)
{
    auto container = container_.lock();
    if (!container || !dependencies_.texts)
        return {};
    auto list = std::make_shared<UnitsShortListViewController>(*dependencies_.texts, std::move(output), false,
                                                               dependencies_.icons);
    // The container becomes the list's owner here. Hiding has to follow, since addListView shows
    // the view.
    container->addListView(list);
    list->setHidden(true);
    // Down and Escape go from the search field to the results it fills.
    if (auto* search = qobject_cast<MapSearchView*>(container->searchView()))
        search->searchBar()->results = list->tableView();
    return list;
}

void MainMapScreenRouter::showClusterList(std::vector<MarkerViewModel> models,
                                          std::weak_ptr<UnitsListModuleOutput> output)
{
    auto container = container_.lock();
    if (!container || !dependencies_.texts)
        return;
    // The previous cluster list goes first, so this router has at most one open.
    removeClusterList();
    auto list = std::make_shared<UnitsShortListViewController>(*dependencies_.texts, std::move(output), true,
                                                               dependencies_.icons);
    // Counted before the models are moved away; the popover's height depends on it.
    const int rows = static_cast<int>(models.size());
    list->setViewModels(std::move(models));
    // Assigned to a weak pointer: the container owns the list, and closing it elsewhere leaves
    // nothing to clean up here.
    clusterList_ = list;
    if (isDesktopWidth(*container->view())) {
        // At the cluster that was clicked: as wide as a row needs, as high as its rows (or
        // scrolled).
        const int height = clusterPopoverHeader + rows * static_cast<int>(ClusterUnitListDisplayManager::rowHeight);
        container->addPopoverChild(list, ChoiceAnchor::lastInput(*container->view()),
                                   QSize(clusterPopoverWidth, std::min(height, clusterPopoverMaxHeight)));
    } else {
        container->addFullScreenChild(list);
    }
    // Adding the child gave the focus to its root view; this hands it on to the table, so that
    // arrow keys reach the rows.
    if (list->tableView())
        list->tableView()->setFocus();
}

void MainMapScreenRouter::removeClusterList()
{
    auto container = container_.lock();
    // A list that has already gone, or a container that has, needs no removal; the pointer is
    // cleared either way.
    if (auto list = clusterList_.lock(); list && container)
        container->removeChild(list.get());
    clusterList_.reset();
}

void MainMapScreenRouter::openUnitCard(const Unit& unit)
{
    if (dependencies_.openUnitCard)
        dependencies_.openUnitCard(unit);
}

MainMapScreen makeMainMapScreen(const MainMapScreenDependencies& dependencies)
{
    auto controller = std::make_shared<MainMapScreenViewController>();
    auto router = std::make_shared<MainMapScreenRouter>(controller, dependencies);
    // Without map dependencies the presenter gets an empty marker maker, which it must be able to
    // do without.
    auto presenter = std::make_shared<MainMapScreenPresenter>(
        dependencies.mainQueue,
        dependencies.maps ? dependencies.maps->services.makeMarkers : MainMapScreenPresenter::MarkerMaker{},
        dependencies.markerDiffers, dependencies.logScreen);
    if (dependencies.maps && dependencies.maps->services.workQueue)
        presenter->setWorkQueue(dependencies.maps->services.workQueue, dependencies.maps->services.markerMaker);
    auto interactor = MainMapScreenInteractor::make(dependencies.fleet);
    interactor->setOutput(presenter);
    // The presenter receives its view, interactor and router before the controller gets it as
    // output, so it is complete by the time viewIsReady is called.
    presenter->setView(controller->weakAs<MainMapScreenViewInput>());
    presenter->setInteractor(interactor);
    presenter->setRouter(router);
    controller->setOutput(presenter);
    // The note needs all three: lists to judge by, texts to show and the main queue to update on.
    // Otherwise no setting is made and updateEmptyGroupsNote returns early.
    if (const auto lists = dependencies.lists; lists && dependencies.texts && dependencies.mainQueue) {
        // The callbacks live in the controller, and a weak pointer keeps them from extending the
        // provider's life.
        std::weak_ptr<MonitoredListsProvider> weakLists = lists;
        controller->setEmptyGroupsNote({text(*dependencies.texts, "MAP_NO_MONITORED_GROUPS"),
                                        text(*dependencies.texts, "MAP_MONITOR_UNITS"),
                                        [weakLists] {
                                            // The note applies to a signed-in user who monitors by
                                            // groups and has none chosen; a missing provider or
                                            // user, or the units type, hides it.
                                            auto held = weakLists.lock();
                                            return held && held->user() && held->type() == MonitoringListType::groups &&
                                                   held->monitoredGroupIds().empty();
                                        },
                                        [weakLists, weakController = std::weak_ptr(controller)] {
                                            // Switching to units makes the condition above false,
                                            // and evaluating it right after hides the note without
                                            // waiting for an announcement.
                                            if (auto held = weakLists.lock())
                                                held->switchListType(MonitoringListType::units, {});
                                            if (auto shown = weakController.lock())
                                                shown->updateEmptyGroupsNote();
                                        }});
        // The announcements come on any thread; the note follows on the main queue.
        auto update = [weakController = std::weak_ptr(controller), main = dependencies.mainQueue] {
            // The controller is locked inside the queued task, not before it, so a screen closed
            // in the meantime is neither touched nor kept alive.
            main->async([weakController] {
                if (auto shown = weakController.lock())
                    shown->updateEmptyGroupsNote();
            });
        };
        // What the announcements carry is ignored, as the note reads the provider's current state.
        // The returned observations are stored in the controller, so they are held as long as it
        // lives.
        controller->listObservations.push_back(lists->observeGroupsList([update](const auto&) { update(); }));
        controller->listObservations.push_back(lists->observeUnitsList([update](const auto&) { update(); }));
        controller->listObservations.push_back(lists->observeStopMonitoring(update));
    }
    return {controller, presenter, interactor};
}

} // namespace fleet
