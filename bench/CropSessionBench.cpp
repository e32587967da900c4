// The live crop session timed as the editor drives it: frames are rendered on the session's
// worker and published on this thread's event loop, so each frame's time runs from the start of
// its render to its publication.

#include "CropSessionBench.h"

#include "Norvane/editor/CropLiveSession.h"
#include "render/PhotoPipeline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace norvane::bench {

namespace {

    using Clock = std::chrono::steady_clock;

    /// The editor's preview size, as the model asks the loader for it.
    constexpr int previewSize = 2400;
    constexpr double dragSeconds = 2.0;

    double milliseconds(Clock::duration d)
    {
        return std::chrono::duration<double, std::milli>(d).count();
    }

    double percentile(std::vector<double> values, double p)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        const std::size_t index
            = std::min(values.size() - 1, std::size_t(std::ceil(p * double(values.size())) - 1));
        return values[index];
    }

    /// A light-and-colour look, so the colour base is real work as in the editor.
    PhotoEdit look()
    {
        PhotoEdit edit;
        edit.exposure = 0.4;
        edit.contrast = 0.15;
        edit.saturation = 0.1;
        edit.temperature = -0.1;
        return edit;
    }

    struct DragResult {
        std::vector<double> frames; ///< render start to publication, ms
        double coldMs = 0; ///< drag start to the first frame shown, colour base included
        double colorBaseMs = 0;
    };

    bool drag(const Image& base, QSize frameLimit, DragResult& result)
    {
        // Starts of renders by frame, filled on the worker, read on publication.
        auto mutex = std::make_shared<std::mutex>();
        auto starts = std::make_shared<std::map<const void*, Clock::time_point>>();
        CropLiveSession::Engine engine;
        engine.render = [mutex, starts](const Image& colorBase, const CropAdjustment& crop) {
            const Clock::time_point start = Clock::now();
            std::optional<Image> frame = PhotoPipeline::renderCropPreview(colorBase, crop);
            if (frame) {
                std::lock_guard lock(*mutex);
                (*starts)[frame->data().get()] = start;
            }
            return frame;
        };
        CropLiveSession session(engine);
        session.setFrameLimit(frameLimit);
        std::optional<Clock::time_point> dragStart;
        bool firstShown = false;
        QObject::connect(&session, &CropLiveSession::imageChanged, [&] {
            if (session.image().isNull())
                return;
            const Clock::time_point now = Clock::now();
            std::lock_guard lock(*mutex);
            auto start = starts->find(session.image().data().get());
            if (start == starts->end())
                return;
            if (!firstShown) {
                firstShown = true;
                result.coldMs = milliseconds(now - *dragStart);
            } else {
                result.frames.push_back(milliseconds(now - start->second));
            }
            starts->erase(start);
        });

        // The cold start: the drag's first movement renders the colour base on the main thread
        // (the model's cache is empty), then the session's first frame.
        PhotoPipeline::clearRenderCaches();
        dragStart = Clock::now();
        const std::optional<Image> color = PhotoPipeline::renderColorPreview(base, look());
        if (!color)
            return false;
        result.colorBaseMs = milliseconds(Clock::now() - *dragStart);
        CropAdjustment crop;
        crop.scale = 1.2;
        session.begin(*color, crop);

        // The drag: a new crop every 4 ms (pointer events come faster than frames), rotation
        // and scale moving all the time.
        QElapsedTimer elapsed;
        elapsed.start();
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const double t = elapsed.elapsed() / 1000.0;
            CropAdjustment next;
            next.rotation = 12 * std::sin(t * 3.1);
            next.scale = 1.25 + 0.2 * std::sin(t * 2.3);
            next.vertical = 0.1 * std::sin(t * 1.7);
            session.update(next);
        });
        ticks.start(4);
        while (elapsed.elapsed() < dragSeconds * 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        ticks.stop();
        // Let the last frame land, so that no render outlives the session's engine.
        QElapsedTimer tail;
        tail.start();
        while (tail.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        return firstShown;
    }

} // namespace

bool runCropSession(const std::vector<std::string>& photos, std::size_t limit)
{
    std::unique_ptr<QCoreApplication> application;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "norvane_bench_run";
        static char* argv[] = { name, nullptr };
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    std::vector<Image> bases;
    std::vector<std::string> names;
    for (const std::string& path : photos) {
        if (bases.size() >= limit)
            break;
        if (std::optional<Image> base
            = PhotoPipeline::renderPreview(path, PhotoEdit(), previewSize)) {
            bases.push_back(*base);
            names.push_back(path);
        }
    }
    if (bases.empty()) {
        std::printf("editor crop drag: no photo could be decoded\n");
        return false;
    }
    // At the base's own size, and at the size the editor shows it in a 1440 x 900 window on a
    // 2x screen (live frames are rendered no larger than shown).
    const std::pair<QSize, const char*> sizes[]
        = { { QSize(), "at the preview size" }, { QSize(1840, 940), "shown at 1840x940 px" } };
    bool ran = false;
    for (const auto& [frameLimit, label] : sizes) {
        std::vector<double> all;
        std::vector<double> colds;
        for (std::size_t i = 0; i < bases.size(); ++i) {
            DragResult result;
            if (!drag(bases[i], frameLimit, result))
                continue;
            std::printf("editor crop drag %s: %s %dx%d: %zu frames in %.1f s, p95 %.2f ms, "
                        "median %.2f ms; cold first frame %.1f ms (colour base %.1f ms)\n",
                label, names[i].c_str(), bases[i].width(), bases[i].height(), result.frames.size(),
                dragSeconds, percentile(result.frames, 0.95), percentile(result.frames, 0.5),
                result.coldMs, result.colorBaseMs);
            all.insert(all.end(), result.frames.begin(), result.frames.end());
            colds.push_back(result.coldMs);
        }
        if (all.empty())
            continue;
        ran = true;
        std::printf("editor crop drag %s: p95 %.2f ms over %zu frames of %zu photos (budget "
                    "16.7 ms); cold first crop frame median %.1f ms, worst %.1f ms\n",
            label, percentile(all, 0.95), all.size(), colds.size(), percentile(colds, 0.5),
            *std::max_element(colds.begin(), colds.end()));
    }
    return ran;
}

} // namespace norvane::bench
