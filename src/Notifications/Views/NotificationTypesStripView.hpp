#pragma once

#include "Notifications/NotificationInfo.hpp"

#include <QListView>

#include <functional>
#include <vector>

namespace fleet {

class NotificationTypesModel;

// The strip of notification names over the messages: one chip per entry in one row, 8 points
// from the left edge and from each other, 18 from the top, 32 high and as wide as its title
// in the 14-point system font plus 24, at most 80 % of the strip's width. The chosen chip is
// filled with the theme colour; a dot marks names with unread messages. The wheel and the
// Left and Right keys move along the chips; a click, Return or Space picks one. Main queue only.
class NotificationTypesStripView final : public QListView {
    Q_OBJECT
public:
    static constexpr int stripHeight = 66;
    static constexpr int chipHeight = 32;
    static constexpr int spacing = 8;
    static constexpr int topInset = 18;

    explicit NotificationTypesStripView(QWidget* parent = nullptr);
    ~NotificationTypesStripView() override;

    // A chip picked by the user.
    std::function<void(int index)> didSelectType;
    // How wide a title is drawn; the 14-point system font's measure unless replaced.
    std::function<qreal(const QString& title)> titleWidth;

    // The entries, the chosen one scrolled to the middle.
    void setTypes(const std::vector<NotificationTypeInfo>& types);
    const std::vector<NotificationTypeInfo>& types() const { return types_; }
    // The width of a chip with the title in this strip.
    int chipWidth(const QString& title) const;
    // A chip's frame in the strip.
    QRect chipFrame(int index) const;
    // The chips' area, as wide as the strip or wider.
    int contentWidth() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void pick(int row);

    NotificationTypesModel* model_;
    std::vector<NotificationTypeInfo> types_;

    friend class NotificationTypesModel;
    friend class NotificationChipDelegate;
};

} // namespace fleet
