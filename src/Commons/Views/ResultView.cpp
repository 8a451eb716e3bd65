#include "ResultView.hpp"

#include "Platform/Qt/QtColors.hpp"
#include "ViewHelpers.hpp"

#include <QPropertyAnimation>

namespace fleet {

namespace {
constexpr int verticalMargin = 12;
constexpr int bannerSideMargin = 16;
constexpr int bannerHeight = 44;
} // namespace

QColor backgroundColor(ResultViewState state)
{
    return namedQColor(backgroundColorName(state));
}

ResultView::ResultView(const QString& message, ResultViewState state, std::optional<qreal> height,
                       qreal additionalTopInset, QWidget* parent)
    : View(parent), additionalTopInset(additionalTopInset), fixedHeight(height), state_(state)
{
    setObjectName(QStringLiteral("ResultView"));
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText); // the server's error messages among them
    label->setFont(systemFont(13, QFont::Medium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    titleLabel = label;
    const int width = mainScreenSize().width();
    const int textWidth = std::max(0, width - 2 * bannerSideMargin);
    label->setText(message);
    const int textHeight = message.isEmpty() ? 0 : label->heightForWidth(textWidth);
    const qreal natural = additionalTopInset + verticalMargin + textHeight + verticalMargin;
    setFixedSize(width, qRound(height.value_or(natural)));
    setBackgroundColor(backgroundColor(state));
    layoutLabel();
}

void ResultView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutLabel();
}

void ResultView::layoutLabel()
{
    const int top = qRound(additionalTopInset) + verticalMargin;
    titleLabel->setGeometry(bannerSideMargin, top, std::max(0, width() - 2 * bannerSideMargin),
                            std::max(0, height() - top - verticalMargin));
}

ConnectionBanner::ConnectionBanner(QWidget* window) : window_(window) {}

ConnectionBanner::~ConnectionBanner()
{
    if (resultMessageView_)
        resultMessageView_->deleteLater();
}

void ConnectionBanner::showBanner(const std::string& text)
{
    if (!window_ || resultMessageView_)
        return;
    auto* banner = new ResultView(QString::fromStdString(text), ResultViewState::info, std::nullopt, 0, window_);
    banner->setObjectName(QStringLiteral("connectionBanner"));
    // A second line (a library's own words) reads as they are, and makes the banner taller.
    banner->titleLabel->setTextFormat(Qt::PlainText);
    banner->setAccessibleName(banner->titleLabel->text());
    const int height = std::max(bannerHeight, banner->height()) + qRound(yOffset_ > 20 ? yOffset_ - 20 : 0);
    banner->setFixedSize(window_->width(), height);
    banner->move(0, -height);
    banner->show();
    banner->raise();
    auto* slide = new QPropertyAnimation(banner, "pos", banner);
    slide->setDuration(slideDurationMs);
    slide->setEasingCurve(QEasingCurve::OutQuad);
    slide->setEndValue(QPoint(0, 0));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    resultMessageView_ = banner;
}

void ConnectionBanner::hideBanner()
{
    ResultView* banner = resultMessageView_.data();
    if (!banner)
        return;
    resultMessageView_.clear();
    const int x = qRound(yOffset_ > 20 ? yOffset_ - 20 : 0);
    auto* slide = new QPropertyAnimation(banner, "pos", banner);
    slide->setDuration(slideDurationMs);
    slide->setEasingCurve(QEasingCurve::InQuad);
    slide->setEndValue(QPoint(0, -(banner->height() + x)));
    QObject::connect(slide, &QPropertyAnimation::finished, banner, &QObject::deleteLater);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace fleet
