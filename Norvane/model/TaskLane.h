#pragma once

#include <cstdint>
#include <stop_token>

namespace norvane {

/// One kind of background activity of the model (a folder scan, the pixel-count reading, …):
/// a stop signal for the running job and a generation counter that tells its results apart from
/// those of a newer start. The job receives a Ticket; the result it posts back is applied only
/// while isCurrent(ticket.generation). Main thread only; the stop token is safe anywhere.
class TaskLane {
public:
    struct Ticket {
        uint64_t generation = 0;
        std::stop_token token;
    };

    /// Stops the running job and raises the generation, so its results will be dropped.
    void supersede()
    {
        stop();
        ++m_generation;
    }

    /// supersede(), then a ticket for the new job.
    Ticket begin()
    {
        supersede();
        m_stop = std::stop_source();
        m_running = true;
        return Ticket { m_generation, m_stop.get_token() };
    }

    /// Asks the running job to stop; its results still count until the generation moves on.
    void stop()
    {
        if (m_running)
            m_stop.request_stop();
        m_running = false;
    }

    /// The job has delivered its last result.
    void finish() { m_running = false; }

    bool isCurrent(uint64_t generation) const { return generation == m_generation; }
    uint64_t generation() const { return m_generation; }
    bool isRunning() const { return m_running; }

private:
    std::stop_source m_stop { std::nostopstate };
    uint64_t m_generation = 0;
    bool m_running = false;
};

} // namespace norvane
