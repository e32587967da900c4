#pragma once

#include "model/CropAdjustment.h"
#include "platform/Image.h"

#include <QObject>
#include <QSize>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace norvane {

/// The live crop renderer of one editor: while a crop is dragged it draws the crop being dragged
/// over a colour base (the preview with its light and colour already applied), so that a frame
/// recomputes only the geometry. At most one frame per frameInterval, and only the latest crop:
/// crops that arrive while a frame renders replace one another, and the next frame renders the
/// last. The session never writes the edit; the caller commits the final crop.
///
/// Threads: every member is called, and imageChanged() emitted, on the main thread. The main
/// thread drives the loop: it hands one job (the base and a copy of the crop) to a worker, the
/// worker renders and posts the frame back, and the main thread publishes it and waits out the
/// rest of the frame. No worker ever waits for the main thread. A job outliving its session, or
/// started before the latest begin() or invalidate(), is dropped on its way back: the generation
/// it started with no longer matches.
class CropLiveSession : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    /// The geometry of one frame over the base; nothing on failure. Any thread, concurrently.
    using Renderer
        = std::function<std::optional<Image>(const Image& colorBase, const CropAdjustment& crop)>;
    /// Runs a job away from the main thread.
    using Worker = std::function<void(std::function<void()> job)>;
    /// Calls `step` on the main thread after `delay`, unless `context` is gone by then.
    using Waiter
        = std::function<void(QObject* context, Clock::duration delay, std::function<void()> step)>;

    struct Engine {
        Renderer render;
        std::function<Clock::time_point()> now;
        Worker run;
        Waiter wait;
        /// The core's crop render, the steady clock, a pool of two threads and a precise timer.
        static Engine standard();
    };

    /// The shortest time from the start of one frame's render to the start of the next.
    static constexpr Clock::duration frameInterval = std::chrono::nanoseconds(16'666'667);

    explicit CropLiveSession(QObject* parent = nullptr);
    /// A session over other engine parts; missing ones are the standard ones.
    explicit CropLiveSession(Engine engine, QObject* parent = nullptr);
    /// A job still rendering finishes on its own and is dropped.
    ~CropLiveSession() override;

    /// The last frame of the running session; null before its first frame and when idle.
    const Image& image() const { return m_image; }
    /// The crop being dragged: what the next frame renders and what the caller commits. Neutral
    /// while idle.
    const CropAdjustment& currentCrop() const { return m_currentCrop; }
    /// Raised by every begin() and invalidate(); delayed ends compare it with what they saw.
    int64_t generation() const { return m_generation; }
    /// Whether a session holds a colour base.
    bool isActive() const { return !m_colorBase.isNull(); }

    /// Starts a session over the base at `crop`: a running job's frame is dropped, the image is
    /// null until the first frame, and a frame is requested.
    void begin(const Image& colorBase, const CropAdjustment& crop);
    /// Ends the session: no base, the neutral crop, no image. Safe when idle.
    void invalidate();
    /// Hands the next crop to an active session; nothing at all while idle.
    void update(const CropAdjustment& crop);
    /// Keeps an active session for a drag that starts on it: the generation moves on, so a
    /// delayed end noted for an earlier drag does nothing, while base, crop and frame stay and the
    /// current crop is rendered again. Nothing while idle.
    void keepAlive();

    /// The largest frame worth rendering, in pixels: the picture's size on screen. A larger
    /// colour base is reduced to fit it once per session, on the worker, and every frame is
    /// rendered from the reduced copy; empty (the default) renders at the base's own size.
    void setFrameLimit(QSize pixels);
    QSize frameLimit() const { return m_frameLimit; }

    /// Frames published since the session object was made (for tests and benchmarks).
    int64_t publishedFrames() const { return m_publishedFrames; }

signals:
    void imageChanged();
    /// A session began or ended (begin(), invalidate()).
    void stateChanged();

private:
    struct Job;

    void setImage(const Image& image);
    void startRenderTaskIfNeeded();
    /// Starts a turn of the loop: takes the latest crop and hands it to the worker, or ends the
    /// loop.
    void renderNext(int64_t taskGeneration);
    void finishFrame(int64_t taskGeneration, const std::optional<Image>& frame,
        const Image& reducedBase, QSize limit, Clock::time_point start);
    void endLoop(int64_t taskGeneration);

    Engine m_engine;
    Image m_image;
    CropAdjustment m_currentCrop;
    int64_t m_generation = 0;
    Image m_colorBase;
    /// The colour base reduced to the frame limit, once the worker has made it.
    Image m_frameBase;
    QSize m_frameLimit;
    /// The generation of the registered loop; none when no loop runs.
    std::optional<int64_t> m_renderTask;
    bool m_requested = false;
    int64_t m_publishedFrames = 0;
};

} // namespace norvane
