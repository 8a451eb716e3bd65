/*
 * Shows one tab's screen at a time in a stacked layout, with a side column or a bottom bar to
 * choose it, and builds the list of screens behind it. The router collects screens from factories
 * in embed, and configure hands them over in the order asked. Clicks and shortcuts meet in
 * tabSelected, which asks the output first; setSelectedIndex then leads to showSelectedTab, where
 * the screens are swapped and told so. Both forms of navigation always exist and are kept in step,
 * so a resize merely changes which is visible. The appearing and appeared flags decide which
 * lifecycle calls a screen receives.
 */
#include "MainTabViewController.hpp"

#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/IconFontCode.hpp"
#include "Platform/Qt/IconFontLoader.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QKeySequence>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedLayout>
#include <QSvgRenderer>
#include <QUrl>
#include <QWidget>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {
// With no tab title the bare application name is used, so the window title never starts with a
// dash.
QString windowTitle(const QString& tab)
{
    return tab.isEmpty() ? QStringLiteral("Nexolt Fleet") : tab + QStringLiteral(" – Nexolt Fleet");
}
} // namespace

MainTabViewController::MainTabViewController()
{
    // This is a replaceable default: openOutside calls whatever is stored here, and does nothing
    // if it has been emptied.
    openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
}

MainTabViewController::~MainTabViewController() = default;

void MainTabViewController::viewDidLoad()
{
    view()->setAccessibleName(QStringLiteral("Main tabs"));
    // The output has to be set before the view loads, since this is the one place it is told that
    // the view is ready.
    if (output_)
        output_->viewIsReady();
}

// Builds the widgets that the other methods use without a check, so it has to run before
// setTabScreens or setSelectedIndex.
void MainTabViewController::setupInitialState()
{
    auto* layout = new QGridLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The content comes first among the children, as before the column: what assistive
    // technologies and the Tab key meet first, and what a search by name finds before a tab
    // of the same name.
    contentView_ = new QWidget(view());
    contentView_->setObjectName(QStringLiteral("tabContent"));
    contentLayout_ = new QStackedLayout(contentView_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    column_ = new NavigationColumn(view());
    column_->onTabSelect = [this](int index) { tabSelected(index); };
    tabBar_ = new SwipableTabBar(view());
    tabBar_->onTabSelect = [this](int index) { tabSelected(index); };
    // Row 0 holds the column and the content, row 1 the bar across both grid columns. The
    // stretches below give all spare room to the content, and a hidden column or bar takes no
    // space in the grid.
    layout->addWidget(column_, 0, 0);
    layout->addWidget(contentView_, 0, 1);
    layout->addWidget(tabBar_, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(0, 1);
    // Comes after both forms are created, as applyForm shows one and hides the other. The resize
    // handler then repeats the choice for each new width.
    applyForm(navigationForm(view()->width()));
    installEventHandler(*view(), [this](QEvent& event) {
        if (event.type() == QEvent::Resize)
            applyForm(navigationForm(static_cast<QResizeEvent&>(event).size().width()));
        return false;
    });
    installShortcuts();
}

// The limits belong to the wider form: 719 gives the bar, 720 and 959 the icon column, 960 the
// labelled column.
MainTabViewController::NavigationForm MainTabViewController::navigationForm(int width)
{
    if (width < columnFromWidth)
        return NavigationForm::bar;
    return width < titlesFromWidth ? NavigationForm::iconColumn : NavigationForm::labelledColumn;
}

// The order matters here. Focus and the focused button are read while form_ still names the old
// form, because tabBar() follows form_ and hiding a widget takes the focus away from it. Once
// form_ is changed, the same tabBar() call returns the form that takes over.
void MainTabViewController::applyForm(NavigationForm form)
{
    const bool wasBar = form_ == NavigationForm::bar;
    const bool focused = tabBar() && tabBar()->isAncestorOf(QApplication::focusWidget());
    // The focused button may differ from the selected tab, as the keyboard can move along the
    // buttons without choosing one. When no button has the focus, the selected index stands in.
    const int focusedIndex = [&] {
        const auto& buttons = tabBar()->buttons();
        const auto at = std::find(buttons.begin(), buttons.end(), QApplication::focusWidget());
        return at == buttons.end() ? selectedIndex_ : static_cast<int>(at - buttons.begin());
    }();
    form_ = form;
    column_->setTitlesShown(form == NavigationForm::labelledColumn);
    column_->setVisible(form != NavigationForm::bar);
    tabBar_->setVisible(form == NavigationForm::bar);
    // The keyboard stays on its tab when the other form takes over.
    if (focused && wasBar != (form == NavigationForm::bar) &&
        focusedIndex < static_cast<int>(tabBar()->buttons().size()))
        tabBar()->buttons()[static_cast<std::size_t>(focusedIndex)]->setFocus(Qt::OtherFocusReason);
}

// The answer changes with form_, so callers ask again rather than keep the pointer across a
// resize.
TabNavigation* MainTabViewController::tabBar() const
{
    if (form_ == NavigationForm::bar)
        return tabBar_;
    return column_;
}

void MainTabViewController::installShortcuts()
{
    const auto step = [this](int delta) {
        const int count = static_cast<int>(screens_.size());
        // Adding count before the second remainder keeps the result from going negative, since %
        // keeps the sign in C++. With 3 tabs, going back from tab 0 gives (-1 % 3 + 3) % 3 = 2,
        // the last tab; going forward from 2 gives 0. With no tabs the check avoids a division by
        // zero.
        if (count > 0)
            tabSelected(((selectedIndex_ + delta) % count + count) % count);
    };
    // Qt reports Shift+Tab as Key_Backtab, so the way back is registered under that key, both with
    // and without the Shift modifier.
    for (const auto& [keys, delta] :
         std::vector<std::pair<QKeySequence, int>>{{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                                   {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                                                   {QKeySequence(Qt::CTRL | Qt::Key_Backtab), -1},
                                                   {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                                                   {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}}) {
        auto* shortcut = new QShortcut(keys, view());
        shortcut->setContext(Qt::WindowShortcut);
        // The view is the context object of the connection, so the lambda, which holds this
        // through step, is disconnected when the view is destroyed.
        QObject::connect(shortcut, &QShortcut::activated, view(), [step, delta = delta] { step(delta); });
    }
}

void MainTabViewController::setTabScreens(std::vector<TabScreen> screens)
{
    screens_ = std::move(screens);
    reloadTabBar();
}

// Brings the stack, both forms and the selection in line with screens_. The selection follows the
// controller, not the position: if the selected screen moves from place 2 to place 0, index
// becomes 0. If it is gone, index stays 0 and the first tab is chosen.
void MainTabViewController::reloadTabBar()
{
    std::vector<TabBarItem> items;
    int index = 0;
    for (int i = 0; i < static_cast<int>(screens_.size()); ++i) {
        items.push_back(screens_[i].item);
        if (selected_ && screens_[i].controller == selected_)
            index = i;
    }
    // Screens no longer listed leave the content view with their controllers.
    for (int i = contentLayout_->count() - 1; i >= 0; --i) {
        QWidget* widget = contentLayout_->widget(i);
        // The isViewLoaded check comes first so that the comparison does not load the view of a
        // screen nobody has opened yet.
        const bool listed = std::any_of(screens_.begin(), screens_.end(), [widget](const TabScreen& screen) {
            return screen.controller->isViewLoaded() && screen.controller->view() == widget;
        });
        if (!listed)
            contentLayout_->removeWidget(widget);
    }
    if (selected_ && std::none_of(screens_.begin(), screens_.end(),
                                  [this](const TabScreen& screen) { return screen.controller == selected_; }))
        selected_.reset();
    if (!items.empty()) {
        tabBar_->setItems(items, index);
        column_->setItems(items, index);
        // The buttons are set from items that carry no badge, so the remembered states are applied
        // again, looked up by kind as positions may have changed.
        for (int i = 0; i < static_cast<int>(screens_.size()); ++i)
            if (auto badge = badges_.find(screens_[i].kind); badge != badges_.end()) {
                tabBar_->setBadgeVisible(badge->second, i);
                column_->setBadgeVisible(badge->second, i);
            }
    }
    setSelectedIndex(index);
}

// The state is stored before any button is touched, so a badge set for a tab that is not listed,
// or before the widgets exist, is applied at the next reload. The column is created together with
// the bar, so one null check covers both.
void MainTabViewController::setTabBadgeVisible(TabContentType kind, bool visible)
{
    badges_[kind] = visible;
    for (int i = 0; i < static_cast<int>(screens_.size()); ++i)
        if (screens_[i].kind == kind && tabBar_) {
            tabBar_->setBadgeVisible(visible, i);
            column_->setBadgeVisible(visible, i);
        }
}

// The old index is passed on because showSelectedTab needs it to tell a moved tab from an
// unchanged one.
void MainTabViewController::setSelectedIndex(int index)
{
    const int previous = selectedIndex_;
    selectedIndex_ = index;
    showSelectedTab(previous);
}

// Tells the old screen it will disappear, the new one it will appear, swaps them, and then reports
// both as done. While the tabs are off screen the swap is silent, and the container's own
// lifecycle methods tell the selected screen later.
void MainTabViewController::showSelectedTab(int previousIndex)
{
    if (screens_.empty() || selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(screens_.size()))
        return;
    const auto& next = screens_[selectedIndex_].controller;
    // Both parts must match: the same screen at a new position still goes on, so that the buttons
    // mark its new place.
    if (selected_ == next && previousIndex == selectedIndex_)
        return;
    // A tab chosen while the tabs come on screen is told it appears as well; it hears that it
    // did with the tabs.
    const bool onScreen = appeared_ || appearing_;
    if (selected_ && selected_ != next && onScreen)
        selected_->viewWillDisappear();
    // A shared copy keeps the old screen alive until its viewDidDisappear, even if nothing else
    // holds it.
    auto previous = selected_;
    selected_ = next;
    QWidget* screen = next->view();
    // A screen joins the stack the first time it is shown and stays there, hidden, while other
    // tabs are selected.
    if (contentLayout_->indexOf(screen) < 0)
        contentLayout_->addWidget(screen);
    if (onScreen)
        next->viewWillAppear();
    contentLayout_->setCurrentWidget(screen);
    if (previous && previous != next && onScreen)
        previous->viewDidDisappear();
    // Checks appeared_ alone: during the container's own appearance this call is left to its
    // viewDidAppear, so the screen does not hear it twice.
    if (appeared_)
        next->viewDidAppear();
    tabBar_->select(selectedIndex_);
    column_->select(selectedIndex_);
    const std::string title = screens_[selectedIndex_].item.title.toStdString();
    // A view that is its own window has no surrounding window to name, so the title is left alone.
    if (QWidget* window = view()->window(); window && window != view())
        window->setWindowTitle(windowTitle(screens_[selectedIndex_].item.title));
    spdlog::debug("tab shown: {}", title);
    if (output_)
        output_->didShowTab();
}

void MainTabViewController::tabSelected(int index)
{
    // On a refusal both forms are set back to the tab still shown, so the buttons and the content
    // agree.
    if (output_ && !output_->shouldSelectTab(index)) {
        tabBar_->select(selectedIndex_);
        column_->select(selectedIndex_);
        return;
    }
    setSelectedIndex(index);
    if (selected_ && selected_->isViewLoaded() && tabBar()->buttons().size() > std::size_t(index))
        tabBar()->buttons()[index]->setFocus(Qt::TabFocusReason);
}

// Passes on http and https addresses that parse strictly; anything else, such as a file: or
// mailto: address, is dropped without a message.
void MainTabViewController::openOutside(const std::string& url)
{
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http")))
        return;
    if (openUrl)
        openUrl(address.toString());
}

bool MainTabViewController::isShownInWindow() const
{
    // Checked before view() is called, so that asking the question does not load the view.
    if (!isViewLoaded())
        return false;
    auto* self = const_cast<MainTabViewController*>(this);
    return appeared_ && self->view()->isVisible();
}

void MainTabViewController::viewWillAppear()
{
    // Raised before the call is passed on, so a tab chosen from here until viewDidAppear gets its
    // viewWillAppear from showSelectedTab.
    appearing_ = true;
    if (selected_)
        selected_->viewWillAppear();
}

void MainTabViewController::viewDidAppear()
{
    appearing_ = false;
    appeared_ = true;
    // The keyboard starts in the tabs: on the selected tab's button.
    QWidget* focus = QApplication::focusWidget();
    // Focus already inside the tabs is left where it is. With no tabs the index 0 is not below the
    // size 0, so no button is touched.
    if ((!focus || !view()->isAncestorOf(focus)) && selectedIndex_ < static_cast<int>(tabBar()->buttons().size()))
        tabBar()->buttons()[selectedIndex_]->setFocus(Qt::OtherFocusReason);
    if (selected_)
        selected_->viewDidAppear();
    if (QWidget* window = view()->window(); window && selectedIndex_ < static_cast<int>(screens_.size()))
        window->setWindowTitle(windowTitle(screens_[selectedIndex_].item.title));
}

void MainTabViewController::viewWillDisappear()
{
    if (selected_)
        selected_->viewWillDisappear();
}

void MainTabViewController::viewDidDisappear()
{
    // Both flags fall, so an appearance that never reached viewDidAppear is ended as well.
    appeared_ = false;
    appearing_ = false;
    if (selected_)
        selected_->viewDidDisappear();
}

MainTabRouter::MainTabRouter(std::weak_ptr<MainTabViewController> displayer,
                             std::map<TabContentType, TabScreenFactory> factories, TabScreenFactory placeholder)
    : displayer_(std::move(displayer)), factories_(std::move(factories)), placeholder_(std::move(placeholder))
{
}

// Uses the factory registered for the kind, or else the placeholder. The screen waits in created_
// until configure places it.
std::shared_ptr<TabModuleInput> MainTabRouter::embed(TabContentType kind)
{
    auto factory = factories_.find(kind);
    TabScreen screen = factory != factories_.end() ? factory->second(kind) : placeholder_(kind);
    // Set here whatever the factory filled in, because configure finds screens by kind.
    screen.kind = kind;
    if (kind == TabContentType::settings && screen.controller)
        screen.controller->view(); // the settings screen is ready before it is first shown
    // Every tab has a module, which lives as long as its screen: a reload of the tabs finds
    // it and keeps the screen, with all the user did on it, instead of building it again.
    if (!screen.module)
        screen.module = std::make_shared<TabModuleInput>();
    // Taken before the move below, which leaves screen without its module.
    auto module = screen.module;
    created_.push_back(std::move(screen));
    return module;
}

// Reuses screens rather than making them: a kind that was never embedded is skipped, and a screen
// whose kind is not asked for is not handed back to the container.
void MainTabRouter::configure(const std::vector<TabContentType>& tabs)
{
    auto displayer = displayer_.lock();
    if (!displayer)
        return;
    // Newly embedded screens go in ahead of those already shown, and find_if takes the first
    // match, so a new screen replaces an older one of its kind.
    std::vector<TabScreen> pool = std::move(created_);
    created_.clear();
    for (const auto& screen : displayer->tabScreens())
        pool.push_back(screen);
    std::vector<TabScreen> ordered;
    for (const auto kind : tabs) {
        auto found =
            std::find_if(pool.begin(), pool.end(), [kind](const TabScreen& screen) { return screen.kind == kind; });
        if (found != pool.end())
            ordered.push_back(*found);
    }
    displayer->setTabScreens(std::move(ordered));
}

QImage tabIcon(TabContentType kind, const IconFontProvider& icons, double size, const QColor& color)
{
    // The video icon comes from an SVG in its own colours, not from the icon font. It is drawn at
    // two pixels per point: the box keeps the button icon's proportions at the height asked, the
    // image is twice that each way, and the pixel ratio of 2 brings it back to the box size. If
    // the SVG can't be read, the image stays transparent at the same size.
    if (kind == TabContentType::video) {
        QSvgRenderer renderer(QStringLiteral(":/images/tabbar_video.svg"));
        const qreal scale = 2;
        const QSizeF box =
            QSizeF(TabBarButton::iconWidth, TabBarButton::iconHeight) * (size / TabBarButton::iconHeight);
        QImage image((box * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (renderer.isValid()) {
            QPainter painter(&image);
            renderer.render(&painter);
        }
        image.setDevicePixelRatio(scale);
        return image;
    }
    IconFontCode code = IconFontCode::settings;
    switch (kind) {
    case TabContentType::monitoring:
        code = IconFontCode::locationInactive;
        break;
    case TabContentType::map:
        code = IconFontCode::map;
        break;
    case TabContentType::notifications:
        code = IconFontCode::notification;
        break;
    case TabContentType::reports:
        code = IconFontCode::reports;
        break;
    case TabContentType::dashboard:
        code = IconFontCode::statistics;
        break;
    case TabContentType::geofences:
        code = IconFontCode::geofence;
        break;
    case TabContentType::customField:
        code = IconFontCode::customField;
        break;
    case TabContentType::settings:
        code = IconFontCode::settings;
        break;
    // Already returned above; the case is here so that the switch names each kind.
    case TabContentType::video:
        break;
    }
    return icons.image(code, color, std::nullopt, std::nullopt, size);
}

TabBarItem tabBarItem(TabContentType kind, const QString& title, const IconFontProvider& icons, const QColor& color)
{
    return TabBarItem{title, tabIcon(kind, icons, TabBarButton::iconHeight, color)};
}

} // namespace fleet
