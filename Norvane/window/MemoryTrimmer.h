#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

namespace norvane {

class AppModel;

/// Hands the memory that decoding and rendering freed back to the system once a burst of that
/// work is over. glibc keeps a freed block in the heap of the thread that freed it, and large
/// picture buffers stop being mapped on their own after the first ones are freed, so with a
/// decoder per core and a render pool the heaps together keep hundreds of megabytes that the
/// caches have already let go. A trim when the preview has been quiet for a moment (or, while it
/// keeps changing, every few seconds) returns them without slowing the decodes themselves; it runs
/// off the main thread. Main thread.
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
    /// Gives every heap's free pages back now, on the calling thread.
    static void trimNow();

    /// Trims finished so far, and how long the last one took (seconds). Any thread.
    std::size_t trimCount() const { return m_state->trims.load(); }
    double lastTrimSeconds() const { return m_state->lastSeconds.load(); }

private:
    /// Shared with the trimming thread, which may outlive this object.
    struct State {
        std::atomic<bool> running { false };
        std::atomic<std::size_t> trims { 0 };
        std::atomic<double> lastSeconds { 0 };
    };

    void trimInBackground();

    QTimer m_quiet;
    QTimer m_deadline;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace norvane
