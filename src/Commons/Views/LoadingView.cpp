#include "LoadingView.hpp"

#include "ActivityIndicatorView.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"
#include "Theme.hpp"
#include "ViewHelpers.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace fleet {

namespace {
constexpr int spacing = 25;
} // namespace

LoadingView::LoadingView(const Localization& texts, QWidget* parent)
    : View(parent), activityView(new ActivityIndicatorView(texts, ActivityIndicatorView::Style::large)),
      titleLabel(new QLabel), contentView(new QWidget(this))
{
    setObjectName(QStringLiteral("LoadingView"));
    setBackgroundColor(namedQColor("white_with_alpha_50"));
    activityView->setParent(contentView);
    followTheme(*activityView, [view = activityView] { view->setColor(baseColor(*view)); });
    titleLabel->setParent(contentView);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(systemFont(15));
    QPalette palette = titleLabel->palette();
    palette.setColor(QPalette::WindowText, namedQColor("dark_gray_5"));
    titleLabel->setPalette(palette);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->installEventFilter(this);
    hide();
}

bool LoadingView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == titleLabel && event->type() == QEvent::LayoutRequest)
        layoutContent();
    return View::eventFilter(watched, event);
}

void LoadingView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutContent();
}

void LoadingView::layoutContent()
{
    // The stack of spinner, spacing and title; an empty title takes no height.
    const QSize spinner = activityView->sizeHint();
    const QSize title = titleLabel->text().isEmpty() ? QSize(0, 0) : titleLabel->sizeHint();
    const int w = std::max(spinner.width(), title.width());
    const int h = spinner.height() + spacing + title.height();
    contentView->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    activityView->move((w - spinner.width()) / 2, 0);
    titleLabel->setGeometry(0, spinner.height() + spacing, w, title.height());
}

LoadingView* ViewLoaderContainer::installLoadingView(QWidget& root, const Localization& texts)
{
    auto* view = new LoadingView(texts, &root);
    // The root has its final size only once laid out, and the window may be resized after.
    fillParent(view);
    view->raise();
    loadingView = view;
    loadingTouchTarget = &root;
    return view;
}

void ViewLoaderContainer::showLoading()
{
    setLoading(true, Touches::blocked, Thread::mainQueue);
}

void ViewLoaderContainer::hideLoading()
{
    setLoading(false, Touches::blocked, Thread::mainQueue);
}

void ViewLoaderContainer::setLoading(bool loading, Touches touches, Thread thread)
{
    // Only widget pointers cross to the main queue: a screen gone by then changes nothing.
    auto apply = [loading, touches, view = loadingView, target = loadingTouchTarget] {
        if (target && touches == Touches::blocked)
            target->setAttribute(Qt::WA_TransparentForMouseEvents, loading);
        if (!view)
            return;
        view->setVisible(loading);
        if (loading) {
            view->raise();
            view->activityView->startAnimating();
        } else {
            view->activityView->stopAnimating();
        }
    };
    // The widgets live on the application's thread: there the change is made at once, from
    // any other thread it is posted to the event loop.
    QCoreApplication* app = QCoreApplication::instance();
    if (thread == Thread::caller || !app || QThread::currentThread() == app->thread())
        apply();
    else
        QMetaObject::invokeMethod(app, std::move(apply), Qt::QueuedConnection);
}

} // namespace fleet
