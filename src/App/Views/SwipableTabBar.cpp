/*
 * Shows the tabs as a row of buttons inside a scroll area without visible scroll bars, and pages
 * through them with two arrows laid over its ends. layoutButtons() derives the metrics and pages
 * from the current width, scrollToCurrentPage() moves the scroll bar to the chosen page, and
 * updateArrows() then works out arrows, their badges and covered titles from the real offset.
 * Every change of the scroll bar's value comes back through scrolled(). The geometry itself is
 * computed by tabBarLayout; this class applies it to widgets.
 */
#include "SwipableTabBar.hpp"

#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace fleet {

namespace {

// The arrow at either end of a bar that pages: a chevron, and a badge dot when a badged
// button lies out of view on its side.
class TabBarArrow final : public QAbstractButton {
public:
    TabBarArrow(bool left, QWidget* parent) : QAbstractButton(parent), left_(left)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus); // the keyboard pages with Ctrl+Tab and the tab buttons
        setAccessibleName(left ? QStringLiteral("Previous tabs") : QStringLiteral("More tabs"));
    }
    void setBadge(bool badge)
    {
        badge_ = badge;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), Qt::white);
        const QPointF centre = QRectF(rect()).center();
        QPainterPath chevron;
        const double dx = left_ ? 4 : -4;
        chevron.moveTo(centre.x() - dx, centre.y() - 8);
        chevron.lineTo(centre.x() + dx, centre.y());
        chevron.lineTo(centre.x() - dx, centre.y() + 8);
        painter.setPen(QPen(namedQColor("dark_gray_1"), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(chevron);
        // In a 24 by 48 arrow the centre is (12, 24), so the dot spans x 13 to 23.6 and y 10 to
        // 20.6: above the chevron's middle and still inside the widget.
        if (badge_)
            paintTabBadge(painter, QRectF(centre.x() + 1, centre.y() - 14, 10.6, 10.6), baseColor(*this));
    }

private:
    bool left_;
    bool badge_ = false;
};

} // namespace

SwipableTabBar::SwipableTabBar(QWidget* parent) : TabNavigation(parent)
{
    setAccessibleName(QStringLiteral("Tabs"));
    setFixedHeight(barHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    scrollArea_ = new QScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutButtons() sizes the content itself; a resizable widget would be fitted to the viewport
    // by the scroll area instead.
    scrollArea_->setWidgetResizable(false);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(true);
    content_->setPalette(palette);
    scrollArea_->setWidget(content_);
    connect(scrollArea_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });

    auto* left = new TabBarArrow(true, this);
    auto* right = new TabBarArrow(false, this);
    leftArrow_ = left;
    rightArrow_ = right;
    connect(left, &QAbstractButton::clicked, this, [this] { leftArrowPressed(); });
    connect(right, &QAbstractButton::clicked, this, [this] { rightArrowPressed(); });
    left->hide();
    right->hide();
}

double SwipableTabBar::contentOffset() const
{
    return scrollArea_->horizontalScrollBar()->value();
}

// The old buttons are deleted, so pointers taken from buttons() before this call are no longer
// valid. Badges start hidden and have to be set again by the caller.
void SwipableTabBar::setItems(const std::vector<TabBarItem>& items, int selectedIndex)
{
    selectedIndex_ = selectedIndex;
    currentPageIndex_ = 0;
    for (auto* button : buttons_)
        delete button;
    buttons_.clear();
    items_ = items;

    for (int j = 0; j < static_cast<int>(items_.size()); ++j) {
        auto* button = new TabBarButton(TabBarButton::Form::stacked, content_);
        button->setItem(items_[j]);
        button->setSelected(j == selectedIndex);
        connect(button, &QAbstractButton::clicked, this, [this, j] { buttonTapped(j); });
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        button->show();
        buttons_.push_back(button);
    }
    // This has to come before the page lookup and the scroll, which read the pages_ and metrics_
    // it fills.
    layoutButtons();
    currentPageIndex_ = tabBarLayout::pageContaining(pages_, selectedIndex);
    scrollToCurrentPage();
}

void SwipableTabBar::layoutButtons()
{
    // Before the bar has a width, 800 stands in so that the metrics can be computed; the next
    // resize lays everything out again. An empty bar is measured as if it had one button.
    const double width = this->width() > 0 ? this->width() : 800;
    const int count = static_cast<int>(buttons_.size());
    metrics_ = tabBarLayout::metrics(width, std::max(1, count));
    pages_ = tabBarLayout::pages(count, metrics_.perPage);
    // The area starts one pixel down, which leaves the top row free for the line drawn in
    // paintEvent().
    scrollArea_->setGeometry(0, 1, this->width(), barHeight - 1);
    const int contentWidth = int(std::ceil(2 * metrics_.inset + count * metrics_.itemWidth));
    content_->resize(contentWidth, barHeight - 1);
    for (int j = 0; j < count; ++j) {
        const auto span = tabBarLayout::buttonSpan(metrics_, j);
        // Both edges are rounded, not the width, so that neighbours sharing an edge leave no gap:
        // spans 0 to 53.4 and 53.4 to 106.8 become 0 to 53 and 53 to 107, widths 53 and 54.
        buttons_[j]->setGeometry(int(std::round(span.from)), 0, int(std::round(span.to)) - int(std::round(span.from)),
                                 barHeight - 1);
    }
    leftArrow_->setGeometry(0, 1, arrowWidth, barHeight - 1);
    rightArrow_->setGeometry(this->width() - arrowWidth, 1, arrowWidth, barHeight - 1);
}

void SwipableTabBar::select(int index)
{
    selectedIndex_ = index;
    for (int j = 0; j < static_cast<int>(buttons_.size()); ++j)
        buttons_[j]->setSelected(j == index);
}

// An index outside the buttons is ignored. The arrows are refreshed as well, because the button
// may lie out of view and its badge then shows on an arrow.
void SwipableTabBar::setBadgeVisible(bool visible, int index)
{
    if (index < 0 || index >= static_cast<int>(buttons_.size()))
        return;
    buttons_[index]->setBadgeVisible(visible);
    updateArrows(true);
}

void SwipableTabBar::leftArrowPressed()
{
    if (currentPageIndex_ > 0)
        --currentPageIndex_;
    scrollToCurrentPage();
}

void SwipableTabBar::rightArrowPressed()
{
    // Stops at the last page: with three pages the index goes 0, 1, 2 and stays at 2. With no
    // pages it stays at 0.
    if (currentPageIndex_ + 1 < static_cast<int>(pages_.size()))
        ++currentPageIndex_;
    scrollToCurrentPage();
}

void SwipableTabBar::scrollToCurrentPage()
{
    const double offset = tabBarLayout::pageOffset(pages_, currentPageIndex_, metrics_.itemWidth);
    // Forgotten before the move, or scrolled() would take this scroll for one caused by a tap and
    // undo it.
    scrollOffsetOnTap_.reset();
    scrollArea_->horizontalScrollBar()->setValue(int(std::round(offset)));
    // Called here too because setValue() emits nothing when the value stays the same, for example
    // when the first page is opened at offset 0.
    updateArrows(false);
    updateArrows(true);
}

void SwipableTabBar::updateArrows(bool hideTitles)
{
    tabBarLayout::ArrowInput input;
    input.count = static_cast<int>(buttons_.size());
    input.metrics = metrics_;
    input.contentOffset = contentOffset();
    input.viewWidth = scrollArea_->viewport()->width();
    input.arrowWidth = arrowWidth;
    for (auto* button : buttons_)
        input.badges.push_back(button->isBadgeVisible());
    const auto state = tabBarLayout::arrows(input);
    leftArrow_->setVisible(state.leftArrow);
    rightArrow_->setVisible(state.rightArrow);
    leftArrow_->raise();
    rightArrow_->raise();
    leftBadge_ = state.leftBadge;
    rightBadge_ = state.rightBadge;
    // The members are plain QAbstractButton pointers because TabBarArrow is known only in this
    // source file; the constructor makes both arrows, so the cast holds.
    static_cast<TabBarArrow*>(leftArrow_)->setBadge(state.leftBadge);
    static_cast<TabBarArrow*>(rightArrow_)->setBadge(state.rightBadge);
    for (int j = 0; j < static_cast<int>(buttons_.size()); ++j) {
        const bool covered = j == state.titleUnderLeftArrow || j == state.titleUnderRightArrow;
        // With hideTitles false every title is shown again; with true the titles under the arrows
        // are hidden. Callers that use both end with true, so that is the state left on screen.
        buttons_[j]->setTitleVisible(!(hideTitles && covered));
    }
}

void SwipableTabBar::buttonTapped(int index)
{
    selectedIndex_ = index;
    select(index);
    if (onTabSelect)
        onTabSelect(index);
    // Taken after onTabSelect has run, so the offset kept is the one the bar has once the handler
    // is done.
    scrollOffsetOnTap_ = scrollArea_->horizontalScrollBar()->value();
}

void SwipableTabBar::scrolled()
{
    updateArrows(false);
    if (scrollOffsetOnTap_) {
        // A tap never moves the bar: the scroll it caused (the focus moving into view) is undone.
        const int offset = *scrollOffsetOnTap_;
        // Cleared before setValue(), which enters scrolled() again through valueChanged; the inner
        // call then finds no offset and only refreshes the arrows.
        scrollOffsetOnTap_.reset();
        scrollArea_->horizontalScrollBar()->setValue(offset);
    }
    updateArrows(true);
}

void SwipableTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (buttons_.empty()) {
        layoutButtons();
        return;
    }
    layoutButtons();
    // Another width makes other pages: open the one that shows the selected tab.
    currentPageIndex_ = tabBarLayout::pageContaining(pages_, selectedIndex_);
    scrollToCurrentPage();
}

void SwipableTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, 0, width(), 1), namedQColor("light_gray_3"));
}

} // namespace fleet
