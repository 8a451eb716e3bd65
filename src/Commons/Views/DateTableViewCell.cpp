/*
 * Builds a date range cell whose texts and images come ready-made through configure() and whose
 * clicks go out through a weakly held delegate. The child views are created once in the
 * constructor and get their places in resizeEvent(), worked out from the fixed measures below and
 * the cell's width. Each end has a container that holds its labels and separator and also takes
 * its clicks and focus.
 */
#include "DateTableViewCell.hpp"

#include "Gestures.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "ViewHelpers.hpp"

namespace fleet {

namespace {

// The two rows end at 40 + 2 * 44 = 128, which leaves 4 of the preferred height of 132 below them.
// A change to either measure has to be matched in preferredHeight.
constexpr int rowTop = 40;
constexpr int rowHeight = 44;
constexpr int rowLeft = 48;
constexpr int moreWidth = 56;
// The calendar image spans 14 to 38, so its middle is at 26 and a line one pixel wide at 25 runs
// down its centre.
constexpr int lineX = 25;

// Gives only the colour: the view counts as a line once resizeEvent() makes it one pixel thick.
View* line(QWidget* parent)
{
    auto* view = new View(parent);
    view->setBackgroundColor(namedQColor("light_gray_4"));
    return view;
}

} // namespace

DateTableViewCell::DateTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    QWidget* content = contentView();
    const QColor dark = namedQColor("dark_gray_5");
    const QColor grey = namedQColor("dark_gray_2");
    calendarImageView = new ImageView(content);
    dateTitleLabel = makeLabel(systemFont(15, QFont::DemiBold), dark, content);
    startLineView = line(content);
    startToEndLineView = line(content);
    endLineView = line(content);
    // The labels and separators are children of these containers, so their coordinates start at
    // the container's corner and they move along with it.
    startDateContentView = new View(content);
    endDateContentView = new View(content);
    startDateLabel = makeLabel(systemFont(15), dark, startDateContentView);
    startTimeLabel = makeLabel(systemFont(15), grey, startDateContentView);
    endDateLabel = makeLabel(systemFont(15), dark, endDateContentView);
    endTimeLabel = makeLabel(systemFont(15), grey, endDateContentView);
    for (QLabel* time : {startTimeLabel.data(), endTimeLabel.data()})
        time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    startSeparatorView = line(startDateContentView);
    endSeparatorView = line(endDateContentView);
    moreImageContentView = new View(content);
    moreImageView = new ImageView(moreImageContentView);
    moreImageView->setContentMode(ImageView::ContentMode::center);
    calendarImageView->setContentMode(ImageView::ContentMode::center);

    // The gestures sit on the containers rather than on the labels, which makes the full area of a
    // row one target, gaps included.
    new TapGesture(*moreImageContentView, [this] { morePressed(); });
    new TapGesture(*startDateContentView, [this] { startDatePressed(); });
    new TapGesture(*endDateContentView, [this] { endDatePressed(); });
    // Each end and the presets are controls of their own, for Tab, Return and Space.
    for (View* area : {startDateContentView.data(), endDateContentView.data(), moreImageContentView.data()})
        area->setFocusPolicy(Qt::StrongFocus);
}

// Separate from configure(), which leaves these names alone: a cell whose areas change meaning
// needs both calls.
void DateTableViewCell::setAreaNames(const QString& start, const QString& end, const QString& more)
{
    startDateContentView->setAccessibleName(start);
    endDateContentView->setAccessibleName(end);
    moreImageContentView->setAccessibleName(more);
}

// Each call overwrites all five texts and both images, so a reused cell keeps none of them from
// its former row. The texts are shown as given, so dates must arrive already formatted.
void DateTableViewCell::configure(const QString& title, const QString& startDate, const QString& startTime,
                                  const QString& endDate, const QString& endTime, const QImage& calendarImage,
                                  const QImage& moreImage)
{
    dateTitleLabel->setText(title);
    startDateLabel->setText(startDate);
    startTimeLabel->setText(startTime);
    endDateLabel->setText(endDate);
    endTimeLabel->setText(endTime);
    calendarImageView->setImage(calendarImage);
    moreImageView->setImage(moreImage);
}

void DateTableViewCell::morePressed()
{
    // The cell doesn't keep its delegate alive; once the delegate is gone, a press does nothing.
    // The two methods below work the same way.
    if (auto owner = delegate.lock())
        owner->didPressMore();
}

void DateTableViewCell::startDatePressed()
{
    if (auto owner = delegate.lock())
        owner->didPressStartDate();
}

void DateTableViewCell::endDatePressed()
{
    if (auto owner = delegate.lock())
        owner->didPressEndDate();
}

void DateTableViewCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    const int w = width();
    calendarImageView->setGeometry(14, 10, 24, 24);
    dateTitleLabel->setGeometry(rowLeft, 10, std::max(0, w - rowLeft - 16), 24);
    // The middles of the rows: 40 + 22 = 62 for the start and 40 + 44 + 22 = 106 for the end. The
    // vertical line runs from 36, just under the image, down to 106.
    const int startMiddle = rowTop + rowHeight / 2;
    const int endMiddle = rowTop + rowHeight + rowHeight / 2;
    // A bracket from under the calendar to the two ends.
    startToEndLineView->setGeometry(lineX, 36, 1, endMiddle - 36);
    // Each branch is 48 - 8 - 25 = 15 long and stops 8 short of the row's text.
    startLineView->setGeometry(lineX, startMiddle, rowLeft - 8 - lineX, 1);
    endLineView->setGeometry(lineX, endMiddle, rowLeft - 8 - lineX, 1);
    // What remains between the left inset and the more area, never negative in a narrow cell.
    const int rowWidth = std::max(0, w - rowLeft - moreWidth);
    for (auto [area, date, time, separator, top] :
         {std::tuple{startDateContentView.data(), startDateLabel.data(), startTimeLabel.data(),
                     startSeparatorView.data(), rowTop},
          std::tuple{endDateContentView.data(), endDateLabel.data(), endTimeLabel.data(), endSeparatorView.data(),
                     rowTop + rowHeight}}) {
        area->setGeometry(rowLeft, top, rowWidth, rowHeight);
        date->setGeometry(0, 0, rowWidth * 3 / 5, rowHeight);
        // The time takes the remainder instead of its own 2/5, so rounding loses no pixel: a row
        // 271 wide splits into 162 and 109, while 271 * 2 / 5 would give 108.
        time->setGeometry(rowWidth * 3 / 5, 0, rowWidth - rowWidth * 3 / 5, rowHeight);
        separator->setGeometry(0, rowHeight - 1, rowWidth, 1);
    }
    // One area beside both rows, 88 high, since the presets belong to the range and not to one
    // end.
    moreImageContentView->setGeometry(w - moreWidth, rowTop, moreWidth, 2 * rowHeight);
    moreImageView->setGeometry(0, 0, moreWidth, 2 * rowHeight);
}

} // namespace fleet
