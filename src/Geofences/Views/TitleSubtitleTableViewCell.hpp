/*
 * Declares a table cell that is filled from a VisibilityViewModel through configure and arranges
 * its own views whenever it is resized.
 */
#pragma once

#include "Commons/Views/ConfigurableCell.hpp"
#include "Commons/Views/ImageView.hpp"
#include "Commons/Views/TableViewCell.hpp"

#include "Geofences/VisibilityViewModel.hpp"

#include <QLabel>
#include <QPointer>

namespace fleet {

// A title over a small edit mark and the range "from - to".
class TitleSubtitleTableViewCell final : public TableViewCell, public ConfigurableCell<VisibilityViewModel> {
    Q_OBJECT
public:
    static constexpr const char* identifier = "TitleSubtitleTableViewCell";

    explicit TitleSubtitleTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                        QWidget* parent = nullptr);

    // The content view is the parent of these views and deletes them; a QPointer turns null at
    // that point instead of dangling.
    QPointer<QLabel> titleLabel;
    QPointer<ImageView> editImageView;
    QPointer<QLabel> subtitleLabel;

    void configure(const VisibilityViewModel& model) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
