#pragma once

#include "TableViewCell.hpp"

#include <QLabel>
#include <QPointer>

#include <string>

namespace fleet {

// A choice row of a title in "dark_gray_5" over a subtitle in "dark_gray_2"; configuring it
// sets the title and clears the subtitle.
class ActionSheetTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "ActionSheetTableViewCell";

    explicit ActionSheetTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                                      QWidget* parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> subtitleLabel;

    // Any row model with a `title` text.
    template <class Model>
    void configure(const Model& model)
    {
        configureTitle(QString::fromStdString(model.title));
    }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void configureTitle(const QString& title);
};

} // namespace fleet
