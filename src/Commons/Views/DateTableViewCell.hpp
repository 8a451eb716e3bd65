#pragma once

#include "ImageView.hpp"
#include "TableViewCell.hpp"

#include <QLabel>
#include <QPointer>

#include <memory>

namespace fleet {

class DateTableViewCellDelegate {
public:
    virtual ~DateTableViewCellDelegate() = default;
    virtual void didPressStartDate() = 0;
    virtual void didPressEndDate() = 0;
    virtual void didPressMore() = 0;
};

// A titled date range: the start and the end stacked, each with its day and its time of
// day, joined by lines, with a calendar image and a more-options image. A click on the
// start, the end or the more area, or Return or Space on it (each takes the focus), tells
// the delegate. It is 132 points high.
class DateTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "DateTableViewCell";
    static constexpr int preferredHeight = 132;

    explicit DateTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                               QWidget* parent = nullptr);

    QPointer<ImageView> calendarImageView;
    QPointer<ImageView> moreImageView;
    QPointer<View> moreImageContentView;
    QPointer<QLabel> dateTitleLabel;
    QPointer<QLabel> startDateLabel;
    QPointer<QLabel> endDateLabel;
    QPointer<QLabel> startTimeLabel;
    QPointer<QLabel> endTimeLabel;
    QPointer<View> startDateContentView;
    QPointer<View> endDateContentView;
    QPointer<View> startLineView;
    QPointer<View> startToEndLineView;
    QPointer<View> endLineView;
    QPointer<View> startSeparatorView;
    QPointer<View> endSeparatorView;
    std::weak_ptr<DateTableViewCellDelegate> delegate;

    void configure(const QString& title, const QString& startDate, const QString& startTime, const QString& endDate,
                   const QString& endTime, const QImage& calendarImage, const QImage& moreImage);

    // What a screen reader calls the start, the end and the more area.
    void setAreaNames(const QString& start, const QString& end, const QString& more);

    void morePressed();
    void startDatePressed();
    void endDatePressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace fleet
