#include "QtModelRuntime.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace norvane {

namespace {

    /// Carries a runtime to the main thread, which deletes it with the event: after delivery, or
    /// when the application object discards its unhandled events at its end.
    class RuntimeDisposal final : public QEvent {
    public:
        explicit RuntimeDisposal(QtModelRuntime* runtime)
            : QEvent(QEvent::None)
            , m_runtime(runtime)
        {
        }
        ~RuntimeDisposal() override { delete m_runtime; }

    private:
        QtModelRuntime* m_runtime;
    };

} // namespace

std::shared_ptr<QtModelRuntime> QtModelRuntime::create()
{
    return std::shared_ptr<QtModelRuntime>(new QtModelRuntime, &QtModelRuntime::dispose);
}

QtModelRuntime::QtModelRuntime() { m_pool.setObjectName(QStringLiteral("norvane-jobs")); }

void QtModelRuntime::dispose(QtModelRuntime* runtime)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QCoreApplication::postEvent(app, new RuntimeDisposal(runtime));
        return;
    }
    delete runtime;
}

QtModelRuntime::~QtModelRuntime()
{
    // Nobody can give a job any more, so once the count is zero every thread is idle or leaving.
    waitForBackgroundJobs();
    {
        std::lock_guard lock(m_jobsMutex);
        for (DedicatedThread& dedicated : m_dedicated)
            dedicated.thread.join();
        m_dedicated.clear();
    }
    m_pool.waitForDone();
    // m_saving joins its thread as it goes.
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

void QtModelRuntime::runJob(std::function<void()>& function, DedicatedThread* thread)
{
    // Also when the job throws (the saving thread reports and survives that).
    struct Finish {
        QtModelRuntime& runtime;
        std::function<void()>& function;
        DedicatedThread* thread;
        ~Finish()
        {
            // What the job captured may hold the last owner of the runtime; releasing it hands
            // the destruction to the main thread, whose destructor then waits for the count.
            function = nullptr;
            std::lock_guard lock(runtime.m_jobsMutex);
            if (thread)
                thread->finished = true;
            if (--runtime.m_unfinishedJobs == 0)
                runtime.m_jobsDone.notify_all();
        }
    } finish { *this, function, thread };
    function();
}

void QtModelRuntime::runInBackground(Lane lane, std::function<void()> function)
{
    std::unique_lock lock(m_jobsMutex);
    if (lane == Lane::dedicatedThread) {
        // A thread of its own: a long job (a scan of a large tree, a whole export) must not
        // occupy the pool. Threads whose jobs are over are joined here, so they do not pile up.
        reapFinishedThreadsLocked();
        DedicatedThread& dedicated = m_dedicated.emplace_back();
        try {
            dedicated.thread
                = std::thread([this, &dedicated, function = std::move(function)]() mutable {
                      runJob(function, &dedicated);
                  });
        } catch (...) {
            m_dedicated.pop_back();
            throw;
        }
        ++m_unfinishedJobs;
        return;
    }
    ++m_unfinishedJobs;
    lock.unlock();
    auto job = [this, function = std::move(function)]() mutable { runJob(function, nullptr); };
    try {
        if (lane == Lane::saving)
            m_saving.add(std::move(job));
        else
            m_pool.start(std::move(job));
    } catch (...) {
        // No thread for it (the caller may report that): a job that never runs must not be
        // waited for at the end.
        std::lock_guard relock(m_jobsMutex);
        if (--m_unfinishedJobs == 0)
            m_jobsDone.notify_all();
        throw;
    }
}

void QtModelRuntime::reapFinishedThreadsLocked()
{
    for (auto it = m_dedicated.begin(); it != m_dedicated.end();) {
        if (it->finished) {
            it->thread.join();
            it = m_dedicated.erase(it);
        } else {
            ++it;
        }
    }
}

void QtModelRuntime::waitForBackgroundJobs()
{
    std::unique_lock lock(m_jobsMutex);
    m_jobsDone.wait(lock, [this] { return m_unfinishedJobs == 0; });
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
