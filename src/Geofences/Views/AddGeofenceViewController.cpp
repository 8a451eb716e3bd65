/*
 * Builds the editor's screen and connects it to its output: the header above, the map filling the
 * body, and a floating panel over the map that holds either the settings or the group choice.
 * Buttons and keys are passed to the output, which answers through the view input methods.
 * Whenever the panel or the window changes shape, updateMapPadding tells the map which margins are
 * covered. The panel layout is kept in layout_, so it can be set before the view loads and is
 * applied when the panel is made.
 */
#include "Geofences/Views/AddGeofenceViewController.hpp"

#include "Commons/Views/AlertFactory.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QApplication>
#include <QKeyEvent>

namespace fleet {

namespace {

constexpr double errorBannerSeconds = 2;

} // namespace

// Only stores its parts; the widgets are made in viewDidLoad. The map and the defaults may be null
// and are tested before use, but the settings screen is required: viewDidAppear calls it without a
// test.
AddGeofenceViewController::AddGeofenceViewController(const Localization& texts, std::shared_ptr<GeofenceEditorMap> map,
                                                     std::shared_ptr<GeofenceSettingsViewController> settings,
                                                     UserDefaults* defaults)
    : texts_(texts), map_(std::move(map)), settings_(std::move(settings)), defaults_(defaults)
{
}

AddGeofenceViewController::~AddGeofenceViewController() = default;

void AddGeofenceViewController::viewDidLoad()
{
    QWidget* root = view();
    applyKitPalette(*root);
    auto text = [this](const char* key) { return QString::fromStdString(texts_.text(key)); };
    root->setAccessibleName(text("NEW_GEOFENCE"));

    body_ = new QWidget(root);
    header_ = new HeaderView(texts_, root);
    header_->delegate = weakAs<HeaderViewDelegate>();
    header_->saveButton->show();
    header_->saveButton->setAccessibleName(text("A11Y_SAVE"));
    header_->saveButton->setToolTip(text("A11Y_SAVE") + QStringLiteral(" (Ctrl+S)"));
    // A cross, not an arrow: back leaves the editor without saving.
    header_->backButton->hide();
    header_->crossButton->show();
    addShadow(*header_, namedQColor("light_gray_3"), {0, 0}, 1, 6);

    if (map_) {
        QWidget* mapView = map_->controller()->view();
        mapView->setParent(body_);
        // Qt hides a widget when its parent changes, so it has to be shown again.
        mapView->show();
    }

    panel_ = new FloatingPanel(body_, layout_);
    panel_->setAccessibleName(text("A11Y_GEOFENCE_SETTINGS"));
    panel_->setWidthHandleName(text("A11Y_PANEL_WIDTH"));
    if (defaults_)
        panel_->rememberWidth(defaults_, panelWidthKey);
    // Padding follows the panel in two ways: through this callback and through the move and resize
    // events below. A drag of the sheet therefore shifts the map's free area without a full layout
    // pass.
    panel_->sideGeometryChanged = [this] { updateMapPadding(); };
    installEventHandler(*panel_, [this](QEvent& event) {
        if (event.type() == QEvent::Move || event.type() == QEvent::Resize)
            updateMapPadding();
        return false;
    });

    // Ctrl+S saves and Escape is back, wherever the focus is in the editor: keys its controls
    // (the map, the lists) leave to the screen around them.
    installEventHandler(*root, [this](QEvent& event) {
        if (event.type() != QEvent::KeyPress)
            return false;
        auto& key = static_cast<QKeyEvent&>(event);
        if (key.matches(QKeySequence::Save)) {
            if (output)
                output->saveTapped();
            return true;
        }
        // Only a bare Escape counts as back. With a modifier, such as Shift+Escape, the key is
        // left unhandled here.
        if (key.key() != Qt::Key_Escape || key.modifiers() != Qt::NoModifier)
            return false;
        cancelFromKeyboard();
        return true;
    });
    installLoadingView(*root, texts_);
    onResize(*root, [this] { layout(); });

    // The settings first, so that their rows exist when the editor asks for the name.
    showInPanel(settings_);
    // Runs before the output hears of the load, so a camera fit it asks for straight away meets a
    // map that already has its size.
    layout();
    if (output)
        output->viewDidLoad();
}

void AddGeofenceViewController::layout()
{
    QWidget* root = view();
    const int width = root->width();
    header_->setGeometry(0, 0, width, HeaderView::headerHeight);
    // Clamped to zero for a window shorter than the header.
    body_->setGeometry(0, HeaderView::headerHeight, width, std::max(0, root->height() - HeaderView::headerHeight));
    // The map is a child of the body, so it takes the body's own rectangle, starting at 0, 0, and
    // not its place in the root.
    if (map_)
        map_->controller()->view()->setGeometry(body_->rect());
    panel_->setPanelLayout(layout_);
    // Stacking order matters: the panel goes above the map inside the body, then the header above
    // the body, and the loading view last, so that it covers both.
    panel_->raise();
    header_->raise();
    if (loadingView)
        loadingView->raise();
    // Last, because it reads the body and panel geometry set above.
    updateMapPadding();
}

void AddGeofenceViewController::updateMapPadding()
{
    if (!panel_ || !body_ || !map_)
        return;
    const int side = panel_->sideInset();
    // The panel covers either the side or the bottom, not both. With a side inset of 320 the
    // margins are 320 at the right and 0 below. With no inset, a body 700 high and the panel's top
    // at 450, they are 0 and 250. A panel pushed past the body's bottom edge gives 0, not a
    // negative margin.
    const int bottom = side > 0 ? 0 : std::max(0, body_->height() - panel_->y());
    map_->setCoveredMargins(QMargins(0, 0, side, bottom));
}

// Swaps the panel's content and drives the appearance callbacks of both screens by hand. The
// outgoing view is hidden but stays a child of the panel, so the settings come back as they were
// left.
void AddGeofenceViewController::showInPanel(const std::shared_ptr<ViewController>& content)
{
    if (!panel_ || !content)
        return;
    // Showing the same content again must not repeat its appearance callbacks.
    if (shown_ == content)
        return;
    if (shown_ && shown_->isViewLoaded()) {
        shown_->viewWillDisappear();
        shown_->view()->hide();
        shown_->viewDidDisappear();
    }
    shown_ = content;
    QWidget* shownView = content->view();
    shownView->setParent(panel_->contentView());
    fillParent(shownView);
    shownView->show();
    content->viewWillAppear();
    content->viewDidAppear();
}

void AddGeofenceViewController::setTitle(const std::string& title, const std::optional<std::string>& count)
{
    // The header exists only once the view has loaded; a title given earlier is not kept.
    if (!header_)
        return;
    header_->titleLabel->setText(QString::fromStdString(title));
    header_->setCountText(QString::fromStdString(count.value_or("")));
    view()->setAccessibleName(header_->titleLabel->text());
}

void AddGeofenceViewController::showSettings()
{
    // Read before the swap, since hiding the choice takes the focus away from it. The settings
    // table gets the focus only if the choice had it, so a user working on the map is not
    // interrupted.
    const bool hadFocus =
        choice_ && choice_->isViewLoaded() && choice_->view()->isAncestorOf(QApplication::focusWidget());
    showInPanel(settings_);
    choice_.reset();
    if (hadFocus)
        if (auto* table = settings_->table())
            table->setFocus(Qt::OtherFocusReason);
}

std::weak_ptr<SelectGeofenceGroupsModuleInput>
AddGeofenceViewController::showGroupChoice(const std::vector<SelectableItem>& items,
                                           std::weak_ptr<SelectGeofenceGroupsModuleOutput> moduleOutput)
{
    auto presenter = std::make_shared<SelectGeofenceGroupsPresenter>(items);
    presenter->moduleOutput = std::move(moduleOutput);
    auto screen = std::make_shared<SelectGeofenceGroupsViewController>(texts_, choiceIcons);
    screen->output = presenter;
    // The presenter and the screen are linked before showInPanel loads the view, so the screen has
    // its output from the start. Each call makes a new pair, and the caller gets only a weak
    // pointer to the presenter.
    presenter->view = screen->weakAs<SelectGeofenceGroupsViewInput>();
    choice_ = screen;
    showInPanel(screen);
    if (auto* table = screen->table())
        table->setFocus(Qt::OtherFocusReason);
    return presenter;
}

void AddGeofenceViewController::setPanelLayout(bool fullPositionEnabled, std::optional<std::size_t> rowsCount)
{
    // Stored even when there is no panel yet; viewDidLoad creates the panel with it.
    layout_ = geofenceEditorPanelLayout(fullPositionEnabled, rowsCount);
    if (!panel_)
        return;
    panel_->setPanelLayout(layout_);
    panel_->moveTo(fullPositionEnabled ? FloatingPanelState::full : FloatingPanelState::half, true);
}

// Unlike the overload above, this one moves the panel only when a state is given.
void AddGeofenceViewController::setPanelLayout(const MyPanelLayout& layout, std::optional<FloatingPanelState> moveTo)
{
    layout_ = layout;
    if (!panel_)
        return;
    panel_->setPanelLayout(layout_);
    if (moveTo)
        panel_->moveTo(*moveTo, true);
}

void AddGeofenceViewController::fitCamera(const Boundary& boundary, double padding)
{
    if (map_)
        map_->fitCamera(boundary, padding);
}

void AddGeofenceViewController::showDefaultLocation()
{
    if (map_)
        map_->showDefaultLocation();
}

void AddGeofenceViewController::setRingVisible(bool visible)
{
    if (map_)
        map_->setRingVisible(visible);
}

void AddGeofenceViewController::setRingColor(std::uint32_t color)
{
    if (map_)
        map_->setRingColor(color);
}

std::optional<GeofenceRingPlace> AddGeofenceViewController::ringPlace() const
{
    return map_ ? map_->ringPlace() : std::nullopt;
}

void AddGeofenceViewController::fitCamera(const Boundary& boundary)
{
    if (map_)
        map_->fitCamera(boundary);
}

void AddGeofenceViewController::showError(const std::string& message)
{
    showResultBanner(*this, QString::fromStdString(message), ResultViewState::error, std::nullopt, errorBannerSeconds);
}

void AddGeofenceViewController::confirmDiscard(std::function<void()> discard)
{
    // Asked once: a second Escape meets the question already there.
    if (presentedViewController())
        return;
    auto text = [this](const char* key) { return QString::fromStdString(texts_.text(key)); };
    auto alert = AlertFactory::makeAlert(std::nullopt, text("GEOFENCE_DISCARD_QUESTION"));
    // Staying is what Return and Escape do: nothing the user made goes by a key pressed twice.
    auto stay = std::make_shared<AlertAction>(text("KEEP_EDITING"), AlertAction::Style::cancel);
    alert->addAction(stay);
    // The callback runs only if this action is chosen. When another screen is already presented,
    // the method has returned above and the callback is dropped without being called.
    alert->addAction(std::make_shared<AlertAction>(text("DISCARD"), AlertAction::Style::destructive,
                                                   [discard = std::move(discard)](AlertAction&) { discard(); }));
    alert->setPreferredAction(stay);
    present(alert, true);
}

void AddGeofenceViewController::didPressCrossButton(HeaderView&)
{
    // The screen does not close itself: the cross and Escape both end in backTapped, and the
    // output decides what follows.
    if (output)
        output->backTapped();
}

void AddGeofenceViewController::didPressSaveButton(HeaderView&)
{
    if (output)
        output->saveTapped();
}

void AddGeofenceViewController::cancelFromKeyboard()
{
    if (output)
        output->backTapped();
}

void AddGeofenceViewController::viewWillAppear()
{
    // The map's view is embedded directly in the body, so its controller learns of appearing and
    // disappearing only from these forwarded calls.
    if (map_)
        map_->controller()->viewWillAppear();
}

void AddGeofenceViewController::viewDidAppear()
{
    if (map_)
        map_->controller()->viewDidAppear();
    // Laid out again before the output is told, so that it works with the size the screen appeared
    // with.
    layout();
    if (output)
        output->viewDidAppear();
    // The map takes the keyboard on the first appearance only; coming back from another screen
    // leaves the focus where it was.
    if (!appeared_ && map_ && map_->keyTarget())
        map_->keyTarget()->setFocus(Qt::OtherFocusReason);
    appeared_ = true;
    settings_->presentPendingPrompt();
}

void AddGeofenceViewController::viewDidDisappear()
{
    if (map_)
        map_->controller()->viewDidDisappear();
}

} // namespace fleet
