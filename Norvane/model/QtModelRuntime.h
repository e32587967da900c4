#pragma once

#include "ModelRuntime.h"

#include "platform/OperationQueue.h"

#include <QPointer>
#include <QTimer>
#include <unordered_map>

namespace norvane {

/// The runtime of the running application: hops through the Qt event loop of the application
/// object, background jobs on their own std::thread, on the global QThreadPool or on the saving
/// thread, QTimer timers. Make it on the main thread after the QCoreApplication. postToMain() and
/// runInBackground() may be called from any thread; the timer calls only from the main thread.
/// The destructor joins the saving thread after its queued jobs (the model has flushed its saves
/// by then, so they find nothing to do).
class QtModelRuntime final : public ModelRuntime {
public:
    QtModelRuntime() = default;
    ~QtModelRuntime() override;

    void postToMain(std::function<void()> function) override;
    void runInBackground(Lane lane, std::function<void()> function) override;
    TimerID startTimer(std::chrono::milliseconds delay, std::function<void()> function) override;
    void cancelTimer(TimerID id) override;
    Date now() const override;

private:
    std::unordered_map<TimerID, QPointer<QTimer>> m_timers;
    TimerID m_nextTimer = 1;
    OperationQueue m_saving { "norvane-saving", 1 };
};

} // namespace norvane
