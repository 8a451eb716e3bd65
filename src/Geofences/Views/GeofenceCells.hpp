#pragma once

#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Geofences/GeofencesModule.hpp"

#include <QLabel>
#include <QToolButton>

#include <functional>
#include <string>

namespace fleet {

class IconFontProvider;
class Localization;

// Loads a remote image and hands it to `done` on the main queue (a null image when it failed).
using GeofenceIconLoader = std::function<void(const std::string& url, std::function<void(QImage)> done)>;

// The app's own picture of the name ("ic_circle", "ic_eye_no" …) `size` points large in the
// colour, for the widget's screen; a null image when the app has none.
QImage geofenceImage(std::string_view name, qreal size, const QColor& color, const QWidget& widget);

// The row of one geofence: its image (its own from the server, else its type's) in a round
// frame, its name, and the crossed eye when the user hides it from the map.
class GeofenceTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* reuseId = "GeofenceTableViewCell";

    GeofenceTableViewCell(const QString& reuseIdentifier, const Localization& texts, GeofenceIconLoader loader);

    void fill(const GeofenceViewModel& model);
    void setSelected(bool selected, bool animated = false) override;
    void prepareForReuse() override;

    QLabel* nameLabel() const { return name_; }
    ImageView* iconView() const { return icon_; }
    ImageView* hiddenMark() const { return hidden_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyBackground();

    const Localization& texts_;
    GeofenceIconLoader loader_;
    QWidget* ring_;
    ImageView* icon_;
    QLabel* name_;
    ImageView* hidden_;
    // The address the icon is loading from; an answer for another one is dropped.
    std::string loading_;
};

// The header row of a group: its name, the number of its geofences, the arrow of its state
// (none when it has no geofences), the crossed eye when none of its geofences shows, and a more
// button that opens its actions.
class GeofenceGroupTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* reuseId = "GeofenceGroupTableViewCell";

    GeofenceGroupTableViewCell(const QString& reuseIdentifier, const IconFontProvider& icons,
                               const Localization& texts);

    void fill(const GeofencesGroupViewModel& model);
    void prepareForReuse() override;
    std::function<void()> onMore;

    QLabel* nameLabel() const { return name_; }
    QLabel* countLabel() const { return count_; }
    ImageView* arrowView() const { return arrow_; }
    ImageView* hiddenMark() const { return hidden_; }
    QToolButton* moreButton() const { return more_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const IconFontProvider& icons_;
    const Localization& texts_;
    QLabel* name_;
    QLabel* count_;
    ImageView* arrow_;
    ImageView* hidden_;
    QToolButton* more_;
};

} // namespace fleet
