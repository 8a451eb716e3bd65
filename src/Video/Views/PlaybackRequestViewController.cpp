/*
 * Lets the user pick a camera, a day and two times, and asks for the recordings of that period.
 * PlaybackRequestModel holds the choice and the state of the request; the widgets only mirror it.
 * An edit goes through periodEdited into the model and comes back through showPeriod, so the
 * fields show what the model kept. The model's states arrive in stateChanged, which drives the
 * loading cover, the note, the button and the banner, and on success presents the player. The
 * fields work in wall time of the server zone written as UTC, while the model works in unix time.
 */
#include "Video/Views/PlaybackRequestViewController.hpp"

#include "Commons/ResultViewState.hpp"
#include "Commons/Views/ChoiceMenu.hpp"
#include "Commons/Views/CustomButton.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Models/Unit.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

#include <cmath>

namespace fleet {

namespace {

constexpr int requestSideInset = 24;
constexpr int requestBottomInset = 36;
constexpr double requestDaySeconds = 86400;

// Works on a copy of the Unit, as the unit behind the pointer is shared and must keep its own
// settings; the settings held beside it in VideoUnit replace the copy's before cameras() is
// called. unit.unit must not be null.
std::vector<CameraModel> camerasOf(const VideoUnit& unit)
{
    Unit copy = *unit.unit;
    copy.videoSettings = unit.settings;
    return copy.cameras();
}

// A local wall time (written as if UTC) as the fields' date and time.
QDateTime localDateTime(double local)
{
    // The value already carries the zone's shift, so Qt::UTC keeps Qt from adding the computer's
    // own. Fractions go down to the whole second, 1000.9 to 1000.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(local)), Qt::UTC);
}

} // namespace

PlaybackRequestViewController::PlaybackRequestViewController(PlaybackScreenServices services, VideoUnit unit,
                                                             bool withHeader)
    : services_(std::move(services)), unit_(std::move(unit)), withHeader_(withHeader)
{
    // Everything is read from services_ and unit_, not from the arguments, which have been moved
    // from by now.
    PlaybackRequestDependencies dependencies;
    dependencies.actions = services_.actions;
    dependencies.storage = services_.storage;
    dependencies.mainQueue = services_.mainQueue;
    dependencies.now = services_.now;
    dependencies.zone = services_.zone;
    dependencies.texts = services_.texts;
    // The lambda holds its own copy of the logger and no pointer to this controller. Without a
    // logger reportResolved stays empty.
    if (services_.logEvent)
        dependencies.reportResolved = [log = services_.logEvent](bool resolved) {
            log("video_playback", "is_video_playback_resolved", resolved);
        };
    model_ = PlaybackRequestModel::make(std::move(dependencies), unit_.unit->id, camerasOf(unit_));
}

PlaybackRequestViewController::~PlaybackRequestViewController() = default;

// Null when nothing is presented over this screen, and also when what is presented is not the
// player.
std::shared_ptr<FullScreenPlaybackViewController> PlaybackRequestViewController::playbackScreen() const
{
    return std::dynamic_pointer_cast<FullScreenPlaybackViewController>(presentedViewController());
}

// Builds the widgets first and hooks up the model last: stateChanged and showPeriod use the
// button, the note and the fields without checking that they exist. The handlers have root as
// their context, so they go away with the view.
void PlaybackRequestViewController::viewDidLoad()
{
    const Localization& texts = *services_.texts;
    QWidget* root = view();
    applyKitPalette(*root);
    root->setAccessibleName(text(texts, "PLAYBACK"));
    QWidget* above = nullptr;
    if (withHeader_) {
        setupHeaderView(texts);
        setupHeaderViewConstraints();
        headerView->titleLabel->setText(text(unit_.unit->name));
        headerView->backButton->show();
        above = headerView.data();
    }

    auto* body = new QWidget(root);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(requestSideInset, 16, requestSideInset, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    const auto caption = [&](const char* key) {
        auto* label = makeLabel(systemFont(15), namedQColor("dark_gray_2"));
        label->setTextFormat(Qt::PlainText);
        label->setText(text(texts, key));
        return label;
    };
    auto* camera = new QPushButton;
    camera->setFlat(true);
    camera->setFont(systemFont(15));
    camera->setAccessibleName(text(texts, "CAMERA"));
    camera->setStyleSheet("text-align: left; padding: 6px;");
    QObject::connect(camera, &QPushButton::clicked, root, [this] { chooseCamera(); });
    cameraButton = camera;
    grid->addWidget(caption("CAMERA"), 0, 0);
    grid->addWidget(camera, 0, 1);

    const auto zone = services_.zone ? services_.zone() : ServerZone{};
    dayField = new QDateEdit;
    dayField->setCalendarPopup(true);
    // All three fields are set to UTC to match localDateTime; with local time Qt could shift the
    // shown hour by the computer's zone.
    dayField->setTimeSpec(Qt::UTC);
    dayField->setDisplayFormat("ddd, d MMM yyyy");
    dayField->setMaximumDate(localDateTime(zone.local(model_->todayEndTime())).date());
    dayField->setAccessibleName(text(texts, "DATE"));
    fromField = new QTimeEdit;
    fromField->setTimeSpec(Qt::UTC);
    fromField->setDisplayFormat("HH:mm");
    fromField->setAccessibleName(text(texts, "BEGIN_PERIOD"));
    toField = new QTimeEdit;
    toField->setTimeSpec(Qt::UTC);
    toField->setDisplayFormat("HH:mm");
    toField->setAccessibleName(text(texts, "END_PERIOD"));
    for (QWidget* field : std::initializer_list<QWidget*>{dayField, fromField, toField})
        field->setFont(systemFont(15));
    grid->addWidget(caption("DATE"), 1, 0);
    grid->addWidget(dayField, 1, 1);
    grid->addWidget(caption("FROM"), 2, 0);
    grid->addWidget(fromField, 2, 1);
    grid->addWidget(caption("TO"), 3, 0);
    grid->addWidget(toField, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
    QObject::connect(dayField, &QDateEdit::editingFinished, root, [this] { periodEdited(); });
    QObject::connect(fromField, &QTimeEdit::editingFinished, root, [this] { periodEdited(); });
    QObject::connect(toField, &QTimeEdit::editingFinished, root, [this] { periodEdited(); });
    // editingFinished comes with Enter or the loss of focus; dateChanged also catches a day picked
    // in the calendar at once. It fires for setDate in showPeriod too, which is why showingPeriod_
    // exists.
    QObject::connect(dayField, &QDateEdit::dateChanged, root, [this] { periodEdited(); });

    noDataLabel = makeLabel(systemFont(15), namedQColor("dark_gray_2"), root);
    noDataLabel->setTextFormat(Qt::PlainText);
    noDataLabel->setAlignment(Qt::AlignCenter);
    noDataLabel->setWordWrap(true);
    noDataLabel->setText(text(texts, "PLAYBACK_REQUEST_NO_DATA_TITLE"));
    noDataLabel->hide();

    requestButton = new CustomButton(root);
    requestButton->setText(text(texts, "PLAYBACK_REQUEST_BUTTON_TITLE"));
    requestButton->setAccessibleName(text(texts, "PLAYBACK_REQUEST_BUTTON_TITLE"));
    requestButton->setFont(systemFont(17));
    requestButton->setCornerRadius(8);
    requestButton->setEnabled(!model_->cameras().empty());
    QObject::connect(requestButton, &QPushButton::clicked, root, [this] {
        // Takes over the fields once more, so that a time still being typed is in the model before
        // the request starts.
        periodEdited();
        model_->didRequest();
    });

    // Places everything up from the bottom edge. With a height of 800 the button starts at 800 -
    // 36 - 52 = 712, the note fills 632 to 704, and the body ends at 632. The max calls keep a
    // very small window from giving negative sizes. Without a header the body starts at 0.
    onResize(*root, [this, body, above] {
        QWidget* root = view();
        const int top = above ? above->geometry().bottom() + 1 : 0;
        const int buttonTop = root->height() - requestBottomInset - buttonHeight;
        body->setGeometry(0, top, root->width(), std::max(0, buttonTop - top - 80));
        noDataLabel->setGeometry(requestSideInset, buttonTop - 80, std::max(0, root->width() - 2 * requestSideInset),
                                 72);
        requestButton->setGeometry(requestSideInset, buttonTop, std::max(0, root->width() - 2 * requestSideInset),
                                   buttonHeight);
    });
    installLoadingView(*root, texts);

    model_->setStateHandler([this](PlaybackRequestState state) { stateChanged(state); });
    showPeriod();
    root->setFocusPolicy(Qt::StrongFocus);
    if (withHeader_)
        closeOnEscape();
}

// Copies the model's period and camera into the widgets. It needs the loaded view, so callers that
// can run earlier check isViewLoaded first.
void PlaybackRequestViewController::showPeriod()
{
    const auto zone = services_.zone ? services_.zone() : ServerZone{};
    // Setting the fields one by one emits change signals; without the flag periodEdited would read
    // the new day together with the old times and write that mix into the model.
    showingPeriod_ = true;
    const auto start = localDateTime(zone.local(model_->startDate()));
    const auto end = localDateTime(zone.local(model_->endDate()));
    dayField->setDate(start.date());
    fromField->setTime(start.time());
    toField->setTime(end.time());
    showingPeriod_ = false;
    const auto& camera = model_->selectedCamera();
    // A camera without a name is shown by its id, here and in the menu. With a single camera there
    // is nothing to choose, so the button is disabled.
    cameraButton->setText(camera ? text(camera->name.empty() ? std::to_string(camera->id) : camera->name) : QString());
    cameraButton->setEnabled(model_->cameras().size() > 1);
}

// Turns the fields into unix times: midnight of the chosen day plus the seconds of each time,
// 10:30 giving day + 37800, then back through the zone. Both times belong to the same day, so the
// period handed over does not cross midnight. The closing showPeriod replaces the typed values
// with the ones the model holds.
void PlaybackRequestViewController::periodEdited()
{
    if (showingPeriod_ || !dayField)
        return;
    const auto zone = services_.zone ? services_.zone() : ServerZone{};
    const double day = double(QDateTime(dayField->date(), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
    const double from = day + QTime(0, 0).secsTo(fromField->time());
    const double to = day + QTime(0, 0).secsTo(toField->time());
    model_->setStartDate(zone.unixTime(from));
    model_->setEndDate(zone.unixTime(std::min(to, day + requestDaySeconds - 1)));
    showPeriod();
}

void PlaybackRequestViewController::chooseCamera()
{
    std::vector<ChoiceRow> rows;
    const auto& selected = model_->selectedCamera();
    for (const auto& camera : model_->cameras()) {
        // The row captures its camera by value, so the choice stays valid even if updateCameras
        // replaces the list while the menu is open.
        ChoiceRow row(text(camera.name.empty() ? std::to_string(camera.id) : camera.name), [this, camera] {
            model_->selectCamera(camera);
            showPeriod();
        });
        row.isChecked = selected && selected->id == camera.id;
        rows.push_back(std::move(row));
    }
    auto* menu = new ChoiceMenu(*view(), text(*services_.texts, "CAMERA"), std::move(rows));
    menu->open(ChoiceAnchor::below(*cameraButton));
}

// Runs on each state the model reports. Cover, note and button title are set from the state alone,
// so no state has to undo what an earlier one left; only the banner and the player belong to a
// single state.
void PlaybackRequestViewController::stateChanged(PlaybackRequestState state)
{
    const Localization& texts = *services_.texts;
    if (state == PlaybackRequestState::loading)
        showLoading();
    else
        hideLoading();
    // The note shows only for no data; a new request or its success hides it.
    noDataLabel->setVisible(state == PlaybackRequestState::emptyList);
    const bool again = state == PlaybackRequestState::emptyList;
    requestButton->setText(
        text(texts, again ? "PLAYBACK_ANOTHER_REQUEST_BUTTON_TITLE" : "PLAYBACK_REQUEST_BUTTON_TITLE"));
    // Read back from the button, so it has to follow setText; a screen reader then hears the same
    // title that is shown.
    requestButton->setAccessibleName(requestButton->text());
    switch (state) {
    case PlaybackRequestState::error:
        showResultBanner(*this, text(model_->errorText()), ResultViewState::error, std::nullopt, 3.0);
        break;
    case PlaybackRequestState::success: {
        const auto& camera = model_->selectedCamera();
        if (!camera)
            break;
        // The player gets the model's requestedEndDate(), not the endDate() that showPeriod puts
        // into the field. The unit for its map is set before it is presented.
        auto player = std::make_shared<FullScreenPlaybackViewController>(
            services_, PlaybackPeriod{model_->startDate(), model_->requestedEndDate(), model_->intervals()},
            unit_.unit->id, *camera);
        player->setMapUnit(unit_.unit);
        present(std::move(player), false);
        break;
    }
    default:
        break;
    }
}

// The model is updated even before the view loads, and viewDidLoad then reads the new cameras from
// it. Only the widgets have to wait for the view.
void PlaybackRequestViewController::videoSettingsUpdated(const VideoUnit& unit)
{
    unit_ = unit;
    model_->updateCameras(camerasOf(unit_));
    if (!isViewLoaded())
        return;
    requestButton->setEnabled(!model_->cameras().empty());
    showPeriod();
}

// The zone is asked for again on each appearance, so the times are right for the zone in force
// when the user comes back.
void PlaybackRequestViewController::viewWillAppear()
{
    if (isViewLoaded())
        showPeriod();
}

void PlaybackRequestViewController::viewDidAppear()
{
    // Focus that is already on a field stays there. When it is elsewhere, on the root view itself
    // or nowhere, the request button takes it, so the keyboard works at once.
    if (!view()->isAncestorOf(QApplication::focusWidget()))
        requestButton->setFocus(Qt::OtherFocusReason);
}

void PlaybackRequestViewController::viewWillDisappear()
{
    // The player over this screen is no leave.
    if (presentedViewController())
        return;
    if (model_->state() == PlaybackRequestState::loading)
        model_->viewWillDisappear();
}

void PlaybackRequestViewController::didPressBackButton(HeaderView&)
{
    cancelFromKeyboard();
}

// The back button ends here too, so both ways out behave alike; with no onClose set, neither does
// anything.
void PlaybackRequestViewController::cancelFromKeyboard()
{
    if (onClose)
        onClose();
}

} // namespace fleet
