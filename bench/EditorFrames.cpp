// The "editor" part of norvane_bench_run: editor preview frames through the application model's
// own render loop (AppModel with the Qt runtime and the core's services), on the first JPEG of the
// folder decoded at the preview size.
//
// A frame is timed from the request (an edit stored with a frame asked for, on the main thread)
// to the publication of the frame that shows it (previewImageChanged). Each request is made once
// the loop has ended its pause, so a figure is one frame's render and hop, not the pacing of the
// loop. The renders use a fixed 8 cores; the renders inside the frames are also given alone.
//
//   colour drag: exposure moving every frame over a full colour chain (tone, vibrance,
//                saturation, the mixer), 120 frames (2 seconds at 60 per second), crop neutral
//   crop drag:   rotation and scale changing every frame, on the colour base kept by the model
//   crop base:   the model's colour base for the crop editor right after a colour change (the
//                cold case, rendered on the main thread) and once the frame has been drawn

#include "BenchSupport.h"

#include "Norvane/model/AppModel.h"
#include "Norvane/model/QtModelRuntime.h"
#include "platform/UserDefaults.h"
#include "render/PhotoPipeline.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace norvane::bench {

namespace {

    using Clock = std::chrono::steady_clock;
    constexpr int frameThreads = 8;
    constexpr int dragFrames = 120;

    double millisecondsSince(Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    /// Runs the event loop until the condition holds or ten seconds have passed.
    bool spinUntil(const std::function<bool()>& condition)
    {
        QElapsedTimer bound;
        bound.start();
        while (!condition() && bound.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return condition();
    }

    void spinFor(double milliseconds)
    {
        const auto start = Clock::now();
        spinUntil([&] { return millisecondsSince(start) >= milliseconds; });
    }

    void printFrames(const char* name, std::vector<double> frames)
    {
        if (frames.empty()) {
            std::printf("editor %s: no frames\n", name);
            return;
        }
        std::sort(frames.begin(), frames.end());
        const auto at = [&](double q) {
            return frames[std::min(frames.size() - 1, std::size_t(q * (frames.size() - 1) + 0.5))];
        };
        std::printf("editor %s: %zu frames, median %.2f ms, p95 %.2f ms, max %.2f ms\n", name,
            frames.size(), at(0.5), at(0.95), frames.back());
    }

    PhotoEdit colourEdit(int frame) { return colourChainEdit(-0.6 + 1.2 * frame / dragFrames); }

} // namespace

void runEditor(const std::vector<std::string>& jpegs, const std::string& work)
{
    if (jpegs.empty()) {
        std::printf("editor: no JPEG to edit\n");
        return;
    }
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "norvane_bench_run";
        static char* argv[] = { name, nullptr };
        static QCoreApplication app(argc, argv);
    }
    // A folder of one photo, so that opening it starts no other work worth speaking of.
    const std::string home = work + "/editor";
    const std::string folder = home + "/photos";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(folder);
    const std::string photo
        = folder + "/" + std::filesystem::path(jpegs.front()).filename().string();
    std::filesystem::copy_file(jpegs.front(), photo);

    UserDefaults defaults(home + "/settings.json");
    AppEnvironment environment;
    environment.runtime = QtModelRuntime::create();
    environment.defaults = &defaults;
    environment.stores.catalog = home + "/catalog.json";
    environment.stores.presets = home + "/presets.json";
    environment.stores.luminance = home + "/luminance.json";
    environment.arguments = { "norvane_bench_run" };
    // The core's renders at a fixed core count, each timed: what of a frame is rendering.
    auto renders = std::make_shared<std::vector<double>>();
    auto rendersLock = std::make_shared<std::mutex>();
    const auto timed = [renders, rendersLock](auto&& render) {
        const auto start = Clock::now();
        std::optional<Image> image = render();
        const double ms = millisecondsSince(start);
        std::lock_guard lock(*rendersLock);
        renders->push_back(ms);
        return image;
    };
    ModelServices services = ModelServices::standard();
    services.renderColor = [timed](const Image& base, const PhotoEdit& edit) {
        return timed([&] {
            return PhotoPipeline::render(
                PhotoPipeline::applyNonCrop(edit, RenderImage(base)), frameThreads);
        });
    };
    services.renderCrop = [timed](const Image& colorBase, const CropAdjustment& crop) {
        if (crop.isNeutral())
            return std::optional<Image>(colorBase);
        return timed([&] {
            return PhotoPipeline::render(
                PhotoPipeline::applyCrop(crop, RenderImage(colorBase)), frameThreads);
        });
    };
    const auto takeRenders = [renders, rendersLock] {
        std::lock_guard lock(*rendersLock);
        return std::exchange(*renders, {});
    };
    environment.services = services;

    auto model = std::make_unique<AppModel>(environment);
    int published = 0;
    QObject::connect(model.get(), &AppModel::previewImageChanged, [&] { ++published; });
    model->loadFolder(folder);
    if (!spinUntil([&] { return !model->previewImage().isNull(); })) {
        std::printf("editor: the preview of %s never came\n", photo.c_str());
        return;
    }
    const std::string id = *model->selectedPhotoID();
    const Image& base = model->previewBaseImage();
    std::printf("editor: %s, preview %d x %d, %d cores\n",
        std::filesystem::path(photo).filename().c_str(), base.width(), base.height(), frameThreads);

    const auto frame = [&](const PhotoEdit& edit) {
        const int before = published;
        const auto start = Clock::now();
        model->updateEdit(edit, id, true, false);
        const bool came = spinUntil([&] { return published > before; });
        const double elapsed = millisecondsSince(start);
        // The loop's pause after the frame runs out before the next request.
        spinFor(std::max(0.0, 20 - elapsed));
        return came ? elapsed : -1.0;
    };

    std::vector<double> colour;
    for (int i = 0; i <= dragFrames; ++i) {
        const double ms = frame(colourEdit(i));
        if (i > 0 && ms >= 0) // the first frame brings the base into the caches
            colour.push_back(ms);
        if (i == 0)
            takeRenders();
    }
    printFrames("colour drag", colour);
    printFrames("  its renders", takeRenders());

    std::vector<double> crop;
    const PhotoEdit still = colourEdit(dragFrames);
    for (int i = 0; i <= dragFrames; ++i) {
        PhotoEdit edit = still;
        edit.crop.rotation = -8 + 16.0 * i / dragFrames;
        edit.crop.scale = 1 + 0.5 * i / dragFrames;
        const double ms = frame(edit);
        if (i > 0 && ms >= 0)
            crop.push_back(ms);
        if (i == 0)
            takeRenders();
    }
    printFrames("crop drag", crop);
    printFrames("  its renders", takeRenders());

    std::vector<double> cold, warm;
    for (int i = 0; i < 20; ++i) {
        PhotoEdit edit = colourEdit(i * 5);
        const int before = published;
        model->updateEdit(edit, id, true, false);
        auto start = Clock::now();
        const bool got = !model->currentCropColorBase().isNull();
        cold.push_back(millisecondsSince(start));
        spinUntil([&] { return published > before; });
        spinFor(20);
        start = Clock::now();
        const bool again = !model->currentCropColorBase().isNull();
        warm.push_back(millisecondsSince(start));
        if (!got || !again)
            std::printf("editor: no crop base\n");
    }
    printFrames("crop base right after a colour change (main thread)", cold);
    printFrames("crop base once drawn (main thread)", warm);

    model.reset();
    std::filesystem::remove_all(home);
}

} // namespace norvane::bench
