/*
 * Lets the user edit a unit's cameras on two screens, one for names and automatic saving and one
 * for which channels are cameras. Both lay out their rows by hand in a scroll area and redo this
 * when it is resized. The settings screen copies edits into its camera models as they happen,
 * while the selection screen leaves them in its switches and reads them on closing. Both close
 * through cancelFromKeyboard, which compares the edits with the settings held, calls `save` on a
 * difference and then calls `onClose`.
 */
#include "Video/Views/CameraSettingsScreens.hpp"

#include "Commons/Views/CustomSwitch.hpp"
#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ScreenLayout.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Video/CameraSettingsEdits.hpp"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace fleet {
namespace {

// The row that opens the camera selection: its title and a chevron, a button by mouse and keys.
class SetCamerasRow final : public QAbstractButton {
public:
    SetCamerasRow(const QString& title, QWidget* parent) : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setFont(systemFont(15));
        painter.setPen(namedQColor("dark_gray_5"));
        // The 40 pixels left free on the right keep a long title clear of the chevron. In a row
        // 320 wide the chevron runs from x 292 to its tip at 298 and back.
        painter.drawText(rect().adjusted(16, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
        painter.setPen(QPen(namedQColor("dark_gray_1"), 2));
        const int x = width() - 24;
        const int y = height() / 2;
        painter.drawLine(x - 4, y - 6, x + 2, y);
        painter.drawLine(x + 2, y, x - 4, y + 6);
        if (hasFocus()) {
            painter.setPen(QPen(baseColor(*this), 2));
            // A two-pixel pen is centred on its line, so the inset of 1 keeps the focus frame
            // inside the row.
            painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
};

QScrollArea* makeList(QWidget* parent)
{
    auto* list = new QScrollArea(parent);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area leaves the size of its content alone, so each screen's layout() must resize
    // the inner widget. The scroll area owns that widget once setWidget has been called.
    list->setWidgetResizable(false);
    auto* rows = new QWidget;
    rows->setAutoFillBackground(true);
    QPalette palette = rows->palette();
    palette.setColor(QPalette::Window, namedQColor("light_gray_1"));
    rows->setPalette(palette);
    list->setWidget(rows);
    return list;
}

QWidget* whiteRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setAutoFillBackground(true);
    QPalette palette = row->palette();
    palette.setColor(QPalette::Window, Qt::white);
    row->setPalette(palette);
    return row;
}

// The width left for rows: when the content is taller than the list, the vertical scroll bar
// appears and its width is taken off, so that switches at the right edge are not hidden under it.
// Content of exactly the list's height still gets the full width. The list has no frame, so its
// own size can stand for the visible area.
int rowWidthOf(QScrollArea& list, int contentHeight)
{
    return contentHeight > list.height() ? list.width() - list.verticalScrollBar()->sizeHint().width() : list.width();
}

} // namespace

// cameras_ is derived from settings_, so settings_ must stay declared before it. The texts are
// kept by reference and must outlive the screen.
CameraSettingsViewController::CameraSettingsViewController(const Localization& texts, VideoSettings settings)
    : texts_(texts), settings_(std::move(settings)), cameras_(camerasOf(settings_))
{
}

void CameraSettingsViewController::viewDidLoad()
{
    QWidget* root = view();
    applyKitPalette(*root);
    root->setAccessibleName(text(texts_, "CAMERAS_SETTINGS"));
    setupHeaderView(texts_);
    setupHeaderViewConstraints();
    headerView->titleLabel->setText(text(texts_, "CAMERAS_SETTINGS"));
    headerView->backButton->show();
    list_ = makeList(root);
    list_->setAccessibleName(root->accessibleName());
    scaffolding::placeBelow(*this, list_, headerView.data());
    onResize(*list_, [this] { layout(); });
    headerView->raise();
    closeOnEscape();
    rebuild();
}

// Makes the camera rows anew from cameras_. The old row widgets are deleted at once, together with
// their fields, switches and connections, so this must not run from a signal sent by one of those
// controls. The button at the top is made once and kept, so its connection and any focus on it
// survive a rebuild.
void CameraSettingsViewController::rebuild()
{
    QWidget* rows = list_->widget();
    for (auto& row : rows_)
        delete row.view.data();
    rows_.clear();
    if (!setCamerasButton) {
        auto* button = new SetCamerasRow(text(texts_, "SET_CAMERAS"), rows);
        QObject::connect(button, &QAbstractButton::clicked, button, [this] {
            if (openSelection)
                openSelection();
        });
        setCamerasButton = button;
    }
    QWidget* previous = setCamerasButton;
    for (auto& camera : cameras_) {
        CameraRow row;
        row.channel = camera.id;
        row.view = whiteRow(rows);
        const QString title = text(texts_, "CAMERA") + QLatin1Char(' ') + QString::number(camera.id);
        auto* header = makeLabel(systemFont(13), namedQColor("dark_gray_2"), row.view);
        header->setTextFormat(Qt::PlainText);
        header->setText(title);
        header->setObjectName(QStringLiteral("header"));
        row.nameField = new QLineEdit(row.view);
        row.nameField->setText(text(camera.name));
        row.nameField->setPlaceholderText(text(texts_, "CAMERA_NAME"));
        row.nameField->setFont(systemFont(15));
        row.nameField->setAccessibleName(title);
        // The handlers keep the id and look the model up again at each call. A reference to
        // `camera` would dangle once settingsUpdated replaces the vector.
        const std::int64_t id = camera.id;
        // textEdited reports typing but not setText, so filling or restoring the field does not
        // come through here. The typed text goes to editingName alone; `name` keeps the last
        // finished value to fall back on.
        QObject::connect(row.nameField, &QLineEdit::textEdited, row.nameField, [this, id](const QString& typed) {
            for (auto& model : cameras_)
                if (model.id == id)
                    model.editingName = typed.toStdString();
        });
        // Runs on Return or when the field loses focus. If "Gate" is cleared, editingName becomes
        // empty while `name` is still "Gate", so the field goes back to "Gate". A field holding
        // just a space is not empty and is accepted as a name.
        QObject::connect(row.nameField, &QLineEdit::editingFinished, row.nameField, [this, id, field = row.nameField] {
            // A name never becomes empty: an emptied field shows the name again.
            for (auto& model : cameras_)
                if (model.id == id) {
                    if (field->text().isEmpty()) {
                        field->setText(text(model.name));
                        model.editingName = model.name;
                    } else {
                        model.name = field->text().toStdString();
                        model.editingName = model.name;
                    }
                }
        });
        auto* autoSave = makeLabel(systemFont(15), namedQColor("dark_gray_5"), row.view);
        autoSave->setTextFormat(Qt::PlainText);
        autoSave->setText(text(texts_, "AUTOMATIC_SAVING"));
        autoSave->setObjectName(QStringLiteral("autoSave"));
        row.autoSaveSwitch = new CustomSwitch(texts_, row.view);
        row.autoSaveSwitch->setOn(camera.isAutoSave);
        row.autoSaveSwitch->setAccessibleName(title + QLatin1String(": ") + text(texts_, "AUTOMATIC_SAVING"));
        // Connected after setOn, so giving the switch its initial position does not call the
        // handler.
        QObject::connect(row.autoSaveSwitch, &QAbstractButton::toggled, row.autoSaveSwitch, [this, id](bool on) {
            for (auto& model : cameras_)
                if (model.id == id)
                    model.isAutoSave = on;
        });
        // The keyboard order follows the screen: the top button, then the first camera's name and
        // switch, then the next camera's name and switch.
        QWidget::setTabOrder(previous, row.nameField);
        QWidget::setTabOrder(row.nameField, row.autoSaveSwitch);
        previous = row.autoSaveSwitch;
        // On a rebuild the list is already visible, and a widget added to a visible parent stays
        // hidden until it is shown.
        row.view->show();
        rows_.push_back(row);
    }
    layout();
}

void CameraSettingsViewController::layout()
{
    if (!list_)
        return;
    // The height is 16 above the button, its 52, and 153 for each camera including a one-pixel
    // gap. Two cameras give 16 + 52 + 306 = 374: their rows start at 69 and 222, and the second
    // ends at 374. This sum and the steps of `y` below must change together, or the last row is
    // cut off.
    const int content = 16 + setCamerasRowHeight + static_cast<int>(rows_.size()) * (cameraRowHeight + 1);
    const int width = rowWidthOf(*list_, content);
    list_->widget()->resize(width, content);
    setCamerasButton->setGeometry(0, 16, width, setCamerasRowHeight);
    int y = 16 + setCamerasRowHeight + 1;
    for (const auto& row : rows_) {
        row.view->setGeometry(0, y, width, cameraRowHeight);
        if (auto* header = row.view->findChild<QLabel*>(QStringLiteral("header")))
            header->setGeometry(16, 12, width - 32, 20);
        row.nameField->setGeometry(16, 40, width - 32, 40);
        const QSize switchSize = row.autoSaveSwitch->sizeHint();
        if (auto* autoSave = row.view->findChild<QLabel*>(QStringLiteral("autoSave")))
            autoSave->setGeometry(16, 96, width - 48 - switchSize.width(), 40);
        row.autoSaveSwitch->setGeometry(width - 16 - switchSize.width(), 96 + (40 - switchSize.height()) / 2,
                                        switchSize.width(), switchSize.height());
        y += cameraRowHeight + 1;
    }
}

std::vector<CameraModel> CameraSettingsViewController::editedCameras() const
{
    return cameras_;
}

// The new settings also become what the edits are compared with on closing. Before the view is
// loaded only the data is replaced, and viewDidLoad builds the rows from it later.
void CameraSettingsViewController::settingsUpdated(const VideoSettings& settings)
{
    settings_ = settings;
    cameras_ = camerasOf(settings_);
    if (isViewLoaded())
        rebuild();
}

void CameraSettingsViewController::viewDidAppear()
{
    // Focus already inside the screen is left where it is. With no focused widget at all the test
    // also succeeds, and the button gets the focus.
    if (!view()->isAncestorOf(QApplication::focusWidget()) && setCamerasButton)
        setCamerasButton->setFocus(Qt::OtherFocusReason);
}

void CameraSettingsViewController::didPressBackButton(HeaderView&)
{
    cancelFromKeyboard();
}

// The one way out for both the back button and Escape. The flag is set before the callbacks, so a
// second press, or one that arrives while `save` runs, neither saves nor closes again. Without a
// `save` handler the screen still closes and the edits are dropped.
void CameraSettingsViewController::cancelFromKeyboard()
{
    if (closed_)
        return;
    closed_ = true;
    // Only a real edit is written.
    auto written = editedCameraSettings(settings_, cameras_);
    if (written != settings_.settings && save)
        save(std::move(written));
    if (onClose)
        onClose();
}

CameraSelectionViewController::CameraSelectionViewController(const Localization& texts, VideoSettings settings)
    : texts_(texts), settings_(std::move(settings))
{
}

void CameraSelectionViewController::viewDidLoad()
{
    QWidget* root = view();
    applyKitPalette(*root);
    root->setAccessibleName(text(texts_, "SELECT_CAMERAS"));
    setupHeaderView(texts_);
    setupHeaderViewConstraints();
    headerView->titleLabel->setText(text(texts_, "SELECT_CAMERAS"));
    headerView->backButton->show();
    list_ = makeList(root);
    list_->setAccessibleName(root->accessibleName());
    scaffolding::placeBelow(*this, list_, headerView.data());
    QWidget* previous = nullptr;
    // Channels count from 1 and the vectors from 0, so channel 1 has index 0. rows_ and switches_
    // grow together, and layout() relies on their having the same length and order.
    for (std::int64_t channel = 1; channel <= videoChannelCount; ++channel) {
        auto* row = whiteRow(list_->widget());
        const QString title = text(texts_, "CAMERA") + QLatin1Char(' ') + QString::number(channel);
        auto* label = makeLabel(systemFont(15), namedQColor("dark_gray_5"), row);
        label->setTextFormat(Qt::PlainText);
        label->setText(title);
        auto* on = new CustomSwitch(texts_, row);
        // A channel is on when an entry for it has bit 0 set: flags 5 count as on, flags 4 as off.
        // A channel without an entry is off, and among several entries for one channel a single
        // set bit is enough.
        const bool enabled = std::any_of(settings_.settings.begin(), settings_.settings.end(), [&](const auto& entry) {
            return entry.channel == channel && (entry.flags & 1U) != 0;
        });
        on->setOn(enabled);
        on->setAccessibleName(title);
        if (previous)
            QWidget::setTabOrder(previous, on);
        previous = on;
        rows_.push_back(row);
        switches_.push_back(on);
    }
    onResize(*list_, [this] { layout(); });
    headerView->raise();
    closeOnEscape();
    // The rows exist by now, so this gives them their first positions without waiting for a
    // resize.
    layout();
}

// Rows repeat every 53 pixels, 52 of row and one of gap. Sixteen channels give a content height of
// 848, with the last row starting at 795.
void CameraSelectionViewController::layout()
{
    const int content = static_cast<int>(rows_.size()) * (rowHeight + 1);
    const int width = rowWidthOf(*list_, content);
    list_->widget()->resize(width, content);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->setGeometry(0, static_cast<int>(i) * (rowHeight + 1), width, rowHeight);
        if (auto* label = rows_[i]->findChild<QLabel*>())
            label->setGeometry(16, 0, width - 100, rowHeight);
        const QSize size = switches_[i]->sizeHint();
        switches_[i]->setGeometry(width - 16 - size.width(), (rowHeight - size.height()) / 2, size.width(),
                                  size.height());
    }
}

// Position i stands for channel i + 1. A switch that no longer exists counts as off but keeps its
// place, so the later channels do not shift.
std::vector<bool> CameraSelectionViewController::switchedOn() const
{
    std::vector<bool> on;
    for (const auto& control : switches_)
        on.push_back(control && control->isOn());
    return on;
}

void CameraSelectionViewController::viewDidAppear()
{
    if (!view()->isAncestorOf(QApplication::focusWidget()) && !switches_.empty())
        switches_.front()->setFocus(Qt::OtherFocusReason);
}

void CameraSelectionViewController::didPressBackButton(HeaderView&)
{
    cancelFromKeyboard();
}

// The switches are read here for the first time since they were filled. The mask and the settings
// list are made from the same reading, so they describe the same set of channels. An unchanged
// selection closes without saving, and the flag stops a repeated press from doing either twice.
void CameraSelectionViewController::cancelFromKeyboard()
{
    if (closed_)
        return;
    closed_ = true;
    const auto on = switchedOn();
    if (selectionChanged(settings_, on) && save)
        save(videoChannelMask(on), selectedCameraSettings(settings_, on, texts_));
    if (onClose)
        onClose();
}

} // namespace fleet
