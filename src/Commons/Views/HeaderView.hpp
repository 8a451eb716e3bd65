#pragma once

#include "View.hpp"

#include "Platform/IconFontCode.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

#include <memory>

namespace fleet {

class Localization;

class HeaderView;
class PaddingLabel;

// Taps on the header's buttons; each has an empty default, so a screen implements only the
// taps it handles.
class HeaderViewDelegate {
public:
    virtual ~HeaderViewDelegate() = default;
    virtual void didSelectCalendar(HeaderView&) {}
    virtual void didDeselectCalendar(HeaderView&) {}
    virtual void didPressBackButton(HeaderView&) {}
    virtual void didPressMoreButton(HeaderView&) {}
    virtual void didPressNotificationSettingsButton(HeaderView&) {}
    virtual void didPressAddNotificationButton(HeaderView&) {}
    virtual void didPressSaveButton(HeaderView&) {}
    virtual void didPressEditButton(HeaderView&) {}
    virtual void didPressShareButton(HeaderView&) {}
    virtual void didPressTrashButton(HeaderView&) {}
    virtual void didPressCrossButton(HeaderView&) {}
};

// A button that shows one image centred in its area (the header's icon buttons).
class ImageButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);
    void setImage(const QPixmap& image);
    const QPixmap& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap image_;
};

// A one-line label that shortens its text to its width, by default in the middle.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);
    // The text as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_;
};

// The top bar that screens draw instead of a navigation bar: 44 points in the theme colour,
// a centred title (17 pt semibold, shortened in the middle) with an optional count badge,
// the back button at the leading edge and optional action buttons, hidden until a screen
// shows them. The title's room is bounded by the back button (36 + 8) and the more button
// (50 + 8) whether those are visible or not.
class HeaderView : public View {
    Q_OBJECT
public:
    static constexpr int headerHeight = 44;

    explicit HeaderView(const Localization& texts, QWidget* parent = nullptr);
    ~HeaderView() override;

    std::weak_ptr<HeaderViewDelegate> delegate;

    QWidget* const titleStackView;
    ElidedLabel* const titleLabel;
    PaddingLabel* const countLabel;
    ImageButton* const backButton;
    ImageButton* const moreButton;
    ImageButton* const shareButton;
    ImageButton* const calendarButton;
    ImageButton* const notificationSettingsButton;
    ImageButton* const camerasSettingsButton;
    ImageButton* const addNotificationButton;
    ImageButton* const saveButton;
    ImageButton* const editButton;
    ImageButton* const trashButton;
    ImageButton* const crossButton;
    ImageButton* const cameraVisibilityButton;
    ImageButton* const checklistButton;

    // The gap between the title and the more button's leading edge, as a constraint
    // constant: -8 by default; a screen with two trailing buttons sets -40.
    int titleRightConstant() const { return titleRightConstant_; }
    void setTitleRightConstant(int constant);

    // The count badge after the title: shown for a non-empty text, taken out otherwise.
    void setCountText(const QString& text);
    // A one-device-pixel "light_gray_3" line along the bottom edge.
    void addBottomSeparator();
    // A header icon image: the glyph at 20 points in the colour (the theme's active colour).
    static QPixmap glyph(IconFontCode code, const QColor& color);
    // A header image of the app's images ("videocam", "checklist", "settings"): drawn from
    // its outline at 20 points for the screen's pixel density, in the colour.
    static QPixmap image(const QString& name, const QColor& color);

    QSize sizeHint() const override { return {320, headerHeight}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupTargets();
    // The band, the title and the icons in the colours of the theme the header is in.
    void applyTheme();
    void layoutTitle();
    void calendarButtonPressed();
    void notify(void (HeaderViewDelegate::*requirement)(HeaderView&));

    int titleRightConstant_ = -8;
    QPointer<QWidget> bottomSeparator_;
};

} // namespace fleet
