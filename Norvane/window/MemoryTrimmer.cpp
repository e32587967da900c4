#include "MemoryTrimmer.h"

#include "Norvane/model/AppModel.h"

#include "platform/MemoryTrim.h"

#include <thread>

namespace norvane {

MemoryTrimmer::MemoryTrimmer(AppModel* model, std::chrono::milliseconds quiet,
    std::chrono::milliseconds longest, QObject* parent)
    : QObject(parent)
{
    for (QTimer* timer : { &m_quiet, &m_deadline }) {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &MemoryTrimmer::trimInBackground);
    }
    m_quiet.setInterval(quiet);
    m_deadline.setInterval(longest);
    if (model) {
        connect(model, &AppModel::previewImageChanged, this, &MemoryTrimmer::poke);
        connect(model, &AppModel::previewBaseImageChanged, this, &MemoryTrimmer::poke);
    }
}

void MemoryTrimmer::poke()
{
    m_quiet.start();
    if (!m_deadline.isActive())
        m_deadline.start();
}

MemoryTrimmer::~MemoryTrimmer()
{
    if (m_worker.joinable())
        m_worker.join();
}

void MemoryTrimmer::trimInBackground()
{
    m_quiet.stop();
    m_deadline.stop();
    // One trim at a time; a burst that ends while one runs is covered by it or by the next.
    if (m_running.exchange(true))
        return;
    // The previous trim is over (it cleared the flag last), so this join is immediate.
    if (m_worker.joinable())
        m_worker.join();
    try {
        // Tens of milliseconds for a few hundred megabytes: not on the main thread.
        m_worker = std::thread([this] {
            const auto begin = std::chrono::steady_clock::now();
            // Every arena's free pages, not only the top of the main heap.
            memory::returnFreedPages();
            m_lastSeconds
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            ++m_trims;
            m_running = false;
        });
    } catch (...) {
        m_running = false; // no thread to be had: the memory stays until the next trim
    }
}

} // namespace norvane
