#include "CropLiveSession.h"

#include "imageio/AreaResampler.h"
#include "render/PhotoPipeline.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace norvane {

namespace {

    QThreadPool& renderPool()
    {
        // Two threads: a job of a replaced session may still be finishing while the new
        // session's first job starts. Owned by the application object, whose end waits for a job
        // still rendering (the render pool it uses outlives it). Main thread.
        static QPointer<QThreadPool> pool;
        if (!pool) {
            pool = new QThreadPool(QCoreApplication::instance());
            pool->setMaxThreadCount(2);
            pool->setExpiryTimeout(5000);
        }
        return *pool;
    }

    /// The base reduced by area averaging to fit `limit`; the base itself when it fits already.
    Image reducedToFit(const Image& base, QSize limit)
    {
        if (limit.isEmpty() || base.isNull())
            return base;
        const double scale = std::min(
            double(limit.width()) / base.width(), double(limit.height()) / base.height());
        if (scale >= 1)
            return base;
        const int w = std::max(1, int(std::lround(base.width() * scale)));
        const int h = std::max(1, int(std::lround(base.height() * scale)));
        std::vector<uint8_t> pixels(std::size_t(w) * h * 4);
        imageio::AreaResampler::resample(
            base.bits(), base.width(), base.height(), base.stride(), pixels.data(), w, h, 0);
        return Image::fromPixels(w, h, std::move(pixels));
    }

} // namespace

CropLiveSession::Engine CropLiveSession::Engine::standard()
{
    Engine engine;
    engine.render = [](const Image& colorBase, const CropAdjustment& crop) {
        return PhotoPipeline::renderCropPreview(colorBase, crop);
    };
    engine.now = [] { return Clock::now(); };
    engine.run = [](std::function<void()> job) { renderPool().start(std::move(job)); };
    engine.wait = [](QObject* context, Clock::duration delay, std::function<void()> step) {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay);
        QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(step));
    };
    return engine;
}

CropLiveSession::CropLiveSession(QObject* parent)
    : CropLiveSession(Engine {}, parent)
{
}

CropLiveSession::CropLiveSession(Engine engine, QObject* parent)
    : QObject(parent)
    , m_engine(std::move(engine))
{
    Engine standard = Engine::standard();
    if (!m_engine.render)
        m_engine.render = std::move(standard.render);
    if (!m_engine.now)
        m_engine.now = std::move(standard.now);
    if (!m_engine.run)
        m_engine.run = std::move(standard.run);
    if (!m_engine.wait)
        m_engine.wait = std::move(standard.wait);
}

CropLiveSession::~CropLiveSession() = default;

void CropLiveSession::setImage(const Image& image)
{
    if (m_image.isSameAs(image))
        return;
    m_image = image;
    emit imageChanged();
}

void CropLiveSession::begin(const Image& colorBase, const CropAdjustment& crop)
{
    // The old loop is left to run out: its generation no longer matches, so it can neither
    // publish nor touch the registration.
    m_renderTask.reset();
    m_requested = false;
    ++m_generation;
    m_colorBase = colorBase;
    m_frameBase = Image();
    m_currentCrop = crop;
    setImage(Image());
    m_requested = true;
    startRenderTaskIfNeeded();
    emit stateChanged();
}

void CropLiveSession::invalidate()
{
    ++m_generation;
    m_renderTask.reset();
    m_requested = false;
    m_colorBase = Image();
    m_frameBase = Image();
    m_currentCrop = CropAdjustment();
    setImage(Image());
    emit stateChanged();
}

void CropLiveSession::keepAlive()
{
    if (!isActive())
        return;
    ++m_generation;
    // A frame under way carries the old generation and is dropped; the current crop is asked
    // for again under the new one.
    m_renderTask.reset();
    m_requested = true;
    startRenderTaskIfNeeded();
}

void CropLiveSession::setFrameLimit(QSize pixels)
{
    if (pixels == m_frameLimit)
        return;
    m_frameLimit = pixels;
    // The next frame reduces the base anew for the new size.
    m_frameBase = Image();
}

void CropLiveSession::update(const CropAdjustment& crop)
{
    if (!isActive())
        return;
    m_currentCrop = crop;
    m_requested = true;
    startRenderTaskIfNeeded();
}

void CropLiveSession::startRenderTaskIfNeeded()
{
    if (m_renderTask || !m_requested || m_colorBase.isNull())
        return;
    m_renderTask = m_generation;
    renderNext(m_generation);
}

void CropLiveSession::renderNext(int64_t taskGeneration)
{
    if (taskGeneration != m_generation)
        return;
    if (!m_requested || m_colorBase.isNull()) {
        endLoop(taskGeneration);
        return;
    }
    m_requested = false;
    // Everything the worker touches is its own copy; the base's pixels are shared read-only.
    const bool reduced = !m_frameBase.isNull();
    m_engine.run(
        [self = QPointer<CropLiveSession>(this), render = m_engine.render, now = m_engine.now,
            base = reduced ? m_frameBase : m_colorBase, limit = reduced ? QSize() : m_frameLimit,
            crop = m_currentCrop, taskGeneration]() mutable {
            const Clock::time_point start = now();
            std::optional<Image> frame;
            Image frameBase;
            try {
                frameBase = reducedToFit(base, limit);
                frame = render(frameBase, crop);
            } catch (...) {
                frame.reset();
            }
            if (frame && frame->isNull())
                frame.reset();
            // Posted to the application, not to the session, which may be gone by now; the weak
            // reference is read on the main thread only.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self = std::move(self), frame = std::move(frame), frameBase = std::move(frameBase),
                    limit, start, taskGeneration] {
                    if (CropLiveSession* session = self.data())
                        session->finishFrame(taskGeneration, frame, frameBase, limit, start);
                },
                Qt::QueuedConnection);
        });
}

void CropLiveSession::finishFrame(int64_t taskGeneration, const std::optional<Image>& frame,
    const Image& reducedBase, QSize limit, Clock::time_point start)
{
    if (taskGeneration != m_generation)
        return;
    // Kept for the following frames unless the limit has changed since.
    if (m_frameBase.isNull() && limit == m_frameLimit && !reducedBase.isSameAs(m_colorBase))
        m_frameBase = reducedBase;
    if (!frame) {
        // Nothing to show; the previous frame stays and the next crop is tried at once.
        renderNext(taskGeneration);
        return;
    }
    ++m_publishedFrames;
    setImage(*frame);
    const Clock::duration remaining = frameInterval - (m_engine.now() - start);
    if (remaining <= Clock::duration::zero()) {
        renderNext(taskGeneration);
        return;
    }
    m_engine.wait(this, remaining, [this, taskGeneration] { renderNext(taskGeneration); });
}

void CropLiveSession::endLoop(int64_t taskGeneration)
{
    if (taskGeneration != m_generation)
        return;
    m_renderTask.reset();
    // A crop that came in after the last look finds no loop; start one for it.
    if (m_requested)
        startRenderTaskIfNeeded();
}

} // namespace norvane
