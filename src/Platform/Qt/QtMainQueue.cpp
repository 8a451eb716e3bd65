#include "QtMainQueue.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace fleet {

QtMainQueue::QtMainQueue() : context_(new QObject(QCoreApplication::instance())) {}

QtMainQueue::~QtMainQueue()
{
    delete context_.data();
}

void QtMainQueue::async(Task task)
{
    // Work posted after the application object is gone has nowhere to run.
    if (QObject* context = context_.data())
        QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
}

void QtMainQueue::asyncAfter(Clock::duration delay, Task task)
{
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Clock::duration::zero()));
    QPointer<QObject> context = context_;
    // QTimer needs the event loop of its own thread, so the timer is started on main.
    async([context, milliseconds, task = std::move(task)]() mutable {
        if (context)
            QTimer::singleShot(milliseconds, Qt::PreciseTimer, context.data(), std::move(task));
    });
}

bool QtMainQueue::isCurrent() const
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace fleet
