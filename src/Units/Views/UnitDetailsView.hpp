#pragma once

#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/View.hpp"
#include "Units/UnitDetails/UnitDetailsModule.hpp"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>

namespace fleet {

class Localization;

// One part of the card's info row: a glyph and a text in two fonts.
class UnitIconLabel final : public QWidget {
    Q_OBJECT
public:
    explicit UnitIconLabel(QWidget* parent = nullptr);

    QPointer<QLabel> icon;
    QPointer<QLabel> label;

    // Shows the glyph and the text (digits in the large font); an empty text clears both.
    void set(const QPixmap& glyph, const UnitCardText& text);
    int preferredWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The compact card of one unit: the icon in a ring with a speed or parking badge, the age of
// the last message under it, the name with the ignition mark, an info row with the start,
// duration and distance of the current trip or parking, and the address or the geofences. It
// renders what its presenter computes and computes nothing about the unit.
//
// The same view is the card at the top of the unit card screen (with the step buttons and
// the bottom separator, its icon and buttons acting on that screen) and the whole body of a
// unit row in the lists. Its height is 105 with data and 67 without; heightChanged tells a
// list row when that changes. Made and used on the main thread.
class UnitDetailsView final : public View, public UnitDetailsViewInput {
    Q_OBJECT
public:
    static constexpr int heightWithData = 105;
    static constexpr int heightWithoutData = 67;
    static constexpr int ringSide = 45;
    static constexpr int iconSide = 24;
    static constexpr int inset = 12;
    static constexpr int badgeSide = 26;
    static constexpr int ageHeight = 20;
    static constexpr int gap = 8;
    static constexpr int nameGap = 16;
    static constexpr int buttonSide = 38;
    static constexpr int addressMargin = 19;
    static constexpr int addressMarginWithButtons = 38;

    // Loads an icon's address and hands the image (null when none arrived) to `done` on the
    // main thread.
    using IconLoader = std::function<void(const std::string& url, std::function<void(QImage)> done)>;

    explicit UnitDetailsView(const Localization& texts, QWidget* parent = nullptr);
    ~UnitDetailsView() override;

    // The presenter, owned by the view: the module lives as long as the view.
    std::shared_ptr<UnitDetailsViewOutput> output;
    // What the presenter holds: expires as the view goes.
    std::weak_ptr<UnitDetailsViewInput> input() const { return handle_; }
    void setIconLoader(IconLoader loader) { iconLoader_ = std::move(loader); }

    // The card mode of the unit card screen: the step buttons show and the address makes room.
    bool isShowAdjustmentButtons = false;
    void applyAdjustmentButtons();
    void setExpendUpButtonEnabled(bool isEnabled);
    void setExpendOutButtonEnabled(bool isEnabled);
    bool isEnabledExpendUpButton() const { return isEnabledExpendUpButton_; }
    bool isEnabledExpendOutButton() const { return isEnabledExpendOutButton_; }
    void setBottomSeparatorVisible(bool isVisible);

    // The parts, for the tests and the accessibility tree.
    QPointer<View> iconRing;
    QPointer<ImageView> iconView;
    QPointer<View> speedRingView;
    QPointer<QLabel> speedLabel;
    QPointer<ImageView> parkingView;
    QPointer<QLabel> nameLabel;
    QPointer<View> agoLabelBg;
    QPointer<QLabel> agoLabel;
    QPointer<UnitIconLabel> startInfoView;
    QPointer<UnitIconLabel> durationInfoView;
    QPointer<UnitIconLabel> distanceInfoView;
    QPointer<QLabel> addressLabel;
    QPointer<ImageView> ignitionImageView;
    QPointer<QLabel> noInfoLabel;
    QPointer<QPushButton> expendedUpButton;
    QPointer<QPushButton> expendedOutButton;
    QPointer<View> delimeterView;

    bool hasInfo() const { return hasInfo_; }
    std::optional<bool> isIgnition() const { return isIgnition_; }
    const std::string& iconName() const { return iconName_; }
    // The ignition mark's gap to the name: 3 beside the speed badge, 6 without it.
    int ignitionGap() const;
    // The text a screen reader reads for the whole card.
    QString summary() const;

    // UnitDetailsViewInput
    void setHasInfo(bool hasInfo) override;
    void setLastMessageAge(const std::string& colorName, const std::optional<std::string>& text) override;
    void setParkingVisible(bool isVisible) override;
    void setSpeed(const std::optional<std::string>& speed, const std::string& measure) override;
    void setStartInfo(const std::optional<UnitCardText>& start) override;
    void setDuration(const std::optional<UnitCardText>& duration) override;
    void setDistance(const std::optional<UnitCardText>& distance) override;
    void setAddress(const std::string& address) override;
    void setGeofences(const std::vector<UnitCardGeofence>& geofences) override;
    void setIgnition(std::optional<bool> isOn) override;
    void setIcon(const std::string& url) override;
    void setRingVisible(bool isVisible) override;
    void setName(const std::string& name) override;

    QSize sizeHint() const override;

signals:
    void heightChanged(int height);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutParts();
    void applyIgnition();
    void updateAccessibleText();
    QPixmap glyph(IconFontCode code, const QColor& color, double size) const;

    std::shared_ptr<UnitDetailsViewInput> handle_;
    IconLoader iconLoader_;
    std::string iconName_;
    bool hasInfo_ = false;
    std::optional<bool> isIgnition_;
    bool isEnabledExpendUpButton_ = false;
    bool isEnabledExpendOutButton_ = false;
    // Raised by each icon load, so that a late image of an earlier address is dropped.
    std::uint64_t iconLoadGeneration_ = 0;
    const Localization& texts_;
};

} // namespace fleet
