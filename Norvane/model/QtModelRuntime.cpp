#include "QtModelRuntime.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <thread>

namespace norvane {

QtModelRuntime::~QtModelRuntime()
{
    for (auto& [id, timer] : m_timers) {
        if (timer)
            delete timer.data();
    }
}

void QtModelRuntime::postToMain(std::function<void()> function)
{
    // The application object lives as long as the event loop that runs the hop; without one
    // (the process is ending) the result has nobody to go to.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(function), Qt::QueuedConnection);
}

void QtModelRuntime::runInBackground(Lane lane, std::function<void()> function)
{
    if (lane == Lane::dedicatedThread) {
        // A detached thread: a long job (a scan of a large tree) must neither occupy the shared
        // pool nor hold up the end of the process. It touches only its own copies.
        std::thread(std::move(function)).detach();
        return;
    }
    if (lane == Lane::saving) {
        m_saving.add(std::move(function));
        return;
    }
    QThreadPool::globalInstance()->start(std::move(function));
}

ModelRuntime::TimerID QtModelRuntime::startTimer(
    std::chrono::milliseconds delay, std::function<void()> function)
{
    const TimerID id = m_nextTimer++;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(
        timer, &QTimer::timeout, timer, [this, id, timer, function = std::move(function)] {
            m_timers.erase(id);
            timer->deleteLater();
            function();
        });
    m_timers.emplace(id, timer);
    timer->start(delay);
    return id;
}

void QtModelRuntime::cancelTimer(TimerID id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    if (QTimer* timer = it->second.data()) {
        timer->stop();
        timer->deleteLater();
    }
    m_timers.erase(it);
}

Date QtModelRuntime::now() const { return Date::now(); }

} // namespace norvane
