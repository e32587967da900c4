#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

namespace norvane {

class AppModel;

/// Hands the memory that decoding and rendering freed back to the system once a burst of that
/// work is over. glibc keeps a freed block in the heap of the thread that freed it, and large
/// picture buffers stop being mapped on their own after the first ones are freed, so with a
/// decoder per core and a render pool the heaps together keep hundreds of megabytes that the
/// caches have already let go. A trim when the preview has been quiet for a moment (or, while it
/// keeps changing, every few seconds) returns them without slowing the decodes themselves; it runs
/// off the main thread, on a thread this object joins. Main thread.
class MemoryTrimmer : public QObject {
    Q_OBJECT
public:
    /// Quiet time after the last preview change before a trim.
    static constexpr std::chrono::milliseconds quietInterval { 1500 };
    /// The longest a burst of changes waits for its trim.
    static constexpr std::chrono::milliseconds longestWait { 4000 };

    /// Watches the model's preview images; a change (re)starts the quiet time. The intervals
    /// are the constants above unless given.
    explicit MemoryTrimmer(AppModel* model, std::chrono::milliseconds quiet = quietInterval,
        std::chrono::milliseconds longest = longestWait, QObject* parent = nullptr);

    /// (Re)starts the quiet time.
    void poke();

    /// Waits for a trim under way.
    ~MemoryTrimmer() override;

    /// Trims finished so far, and how long the last one took (seconds). Any thread.
    std::size_t trimCount() const { return m_trims.load(); }
    double lastTrimSeconds() const { return m_lastSeconds.load(); }

private:
    void trimInBackground();

    QTimer m_quiet;
    QTimer m_deadline;
    // Shared with the trimming thread.
    std::atomic<bool> m_running { false };
    std::atomic<std::size_t> m_trims { 0 };
    std::atomic<double> m_lastSeconds { 0 };
    /// The last trim's thread; joined before the next starts and by the destructor.
    std::thread m_worker;
};

} // namespace norvane
