// The culling page with a large folder: from opening a folder of 10,000 photos to the first
// painted grid (the real scanner over empty photo files, the real model and page; thumbnails
// come later and are not waited for), and one scroll step of the grid repainted with every
// visible thumbnail already loaded.

#include "BenchApplication.h"
#include "BenchSupport.h"

#include "Norvane/model/AppModel.h"
#include "Norvane/model/QtModelRuntime.h"
#include "Norvane/window/CullingPage.h"
#include "Norvane/window/PhotoGrid.h"

#include "loader/PhotoImageLoader.h"

#include "platform/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace norvane;

constexpr int photoCount = 10'000;

QApplication& application() { return bench::headlessApplication("norvane_bench"); }

/// A temporary folder of empty photo files plus the stores and settings of the run, made once
/// per process and removed at exit.
class GridCorpus {
public:
    GridCorpus()
    {
        m_root = bench::makeTemporaryFolder("norvane-bench-grid");
        m_folder = m_root + "/photos";
        std::filesystem::create_directory(m_folder);
        for (int i = 0; i < photoCount; ++i) {
            const std::string path = m_folder + "/IMG_" + std::to_string(10000 + i) + ".JPG";
            bench::makeEmptyFile(path);
        }
    }
    ~GridCorpus()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    const std::string& root() const { return m_root; }
    const std::string& folder() const { return m_folder; }

private:
    std::string m_root;
    std::string m_folder;
};

GridCorpus& corpus()
{
    static GridCorpus instance;
    return instance;
}

/// A model over the corpus' stores and a page in a window of the application's size.
struct Culling {
    UserDefaults defaults { corpus().root() + "/settings.json" };
    std::unique_ptr<AppModel> model;
    std::unique_ptr<CullingPage> page;

    explicit Culling(PhotoGridThumbnails::Fetch fetch = {})
    {
        application();
        AppEnvironment environment;
        environment.runtime = QtModelRuntime::create();
        environment.defaults = &defaults;
        environment.stores.catalog = corpus().root() + "/catalog.json";
        environment.stores.presets = corpus().root() + "/presets.json";
        environment.stores.luminance = corpus().root() + "/luminance.json";
        environment.arguments = { "norvane_bench" };
        model = std::make_unique<AppModel>(std::move(environment));
        page = std::make_unique<CullingPage>(model.get(), nullptr, std::move(fetch));
        page->resize(1440, 820);
        page->show();
        QCoreApplication::processEvents();
    }

    /// Opens the folder and runs the event loop until the grid holds every photo and has been
    /// painted once.
    bool openAndPaint()
    {
        model->loadFolder(corpus().folder());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (page->content() != CullingPage::Content::grid
            || page->photoGrid()->photos().size() != static_cast<std::size_t>(photoCount)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        page->photoGrid()->viewport()->repaint();
        return true;
    }
};

void BM_OpenFolderToFirstGridPaint(benchmark::State& state)
{
    corpus();
    // A loader of its own without a disk cache: the empty files fail to decode, and nothing is
    // written into the user's caches folder.
    static PhotoImageLoader loader(std::nullopt);
    Culling culling(PhotoGridThumbnails::loaderFetch(loader));
    for (auto _ : state) {
        if (!culling.openAndPaint()) {
            state.SkipWithError("the grid did not show the folder");
            return;
        }
    }
    state.counters["photos"] = photoCount;
}
BENCHMARK(BM_OpenFolderToFirstGridPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollRepaintWithCachedThumbnails(benchmark::State& state)
{
    corpus();
    // Every thumbnail is a memory hit: it answers at once with one shared landscape image.
    std::vector<uint8_t> pixels(360 * 240 * 4, 150);
    const Image thumbnail = Image::fromPixels(360, 240, std::move(pixels));
    Culling culling([thumbnail](const std::string&, int,
                        PhotoImageLoader::Completion completion) -> PhotoGridThumbnails::Cancel {
        completion(thumbnail);
        return {};
    });
    if (!culling.openAndPaint()) {
        state.SkipWithError("the grid did not show the folder");
        return;
    }
    PhotoGrid& grid = *culling.page->photoGrid();
    QScrollBar* bar = grid.verticalScrollBar();
    const int pitch = static_cast<int>(grid.gridLayout().rowPitch());
    // Twelve rows back and forth: all their thumbnails and display copies are made by the end
    // of the first pass.
    constexpr int rows = 12;
    for (int i = 0; i <= rows; ++i) {
        bar->setValue(i * pitch);
        grid.viewport()->repaint();
    }
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % (2 * rows);
        const int row = step < rows ? step : 2 * rows - step;
        // Half a row at a time, so that every step repaints a shifted view.
        bar->setValue(row * pitch + (step % 2) * pitch / 2);
        grid.viewport()->repaint();
    }
    state.counters["requests"] = static_cast<double>(grid.thumbnails().requestCount());
}
BENCHMARK(BM_ScrollRepaintWithCachedThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
