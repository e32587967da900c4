#pragma once

#include "ModelRuntime.h"

#include <memory>

namespace norvane {

/// One restartable single-shot timer over a ModelRuntime: start() replaces a pending shot, so the
/// function runs once, the delay after the last start. Stops on destruction. Main thread only.
class SingleShotTimer {
public:
    explicit SingleShotTimer(std::shared_ptr<ModelRuntime> runtime)
        : m_runtime(std::move(runtime))
    {
    }
    ~SingleShotTimer() { cancel(); }
    SingleShotTimer(const SingleShotTimer&) = delete;
    SingleShotTimer& operator=(const SingleShotTimer&) = delete;

    void start(std::chrono::milliseconds delay, std::function<void()> function)
    {
        cancel();
        const uint64_t shot = ++m_shot;
        m_id = m_runtime->startTimer(delay, [this, shot, function = std::move(function)] {
            // A shot that was replaced in the meantime does nothing, even if the runtime could
            // not withdraw it in time.
            if (shot != m_shot || !m_pending)
                return;
            m_pending = false;
            function();
        });
        m_pending = true;
    }

    void cancel()
    {
        if (!m_pending)
            return;
        m_pending = false;
        ++m_shot;
        m_runtime->cancelTimer(m_id);
    }

    bool isPending() const { return m_pending; }

private:
    std::shared_ptr<ModelRuntime> m_runtime;
    ModelRuntime::TimerID m_id = 0;
    uint64_t m_shot = 0;
    bool m_pending = false;
};

} // namespace norvane
