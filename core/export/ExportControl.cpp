#include "export/ExportControl.h"

namespace norvane {

bool ExportControl::isPaused() const
{
    std::lock_guard lock(m_mutex);
    return m_paused;
}

bool ExportControl::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void ExportControl::pause()
{
    std::lock_guard lock(m_mutex);
    m_paused = true;
}

void ExportControl::resume()
{
    {
        std::lock_guard lock(m_mutex);
        m_paused = false;
    }
    m_condition.notify_all();
}

void ExportControl::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_paused = false;
        m_cancelled = true;
    }
    m_condition.notify_all();
}

bool ExportControl::waitUntilReady()
{
    std::unique_lock lock(m_mutex);
    // The cancelled flag is checked first, so a cancelled batch never starts another job even
    // when someone pauses it again.
    while (m_paused && !m_cancelled)
        m_condition.wait(lock);
    return !m_cancelled;
}

} // namespace norvane
