// Saving the catalog as it grows: what one mark (key 1/3) costs the main thread with 1,000, 5,000
// and 20,000 stored edits, and how long one full save of such a catalog takes (encode and atomic
// write, the work the background writer does).

#include "Norvane/model/AppModel.h"
#include "Norvane/model/ModelRuntime.h"

#include "platform/Files.h"
#include "platform/OperationQueue.h"
#include "platform/UserDefaults.h"
#include "store/CatalogStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace norvane;

/// The catalog sizes every benchmark here runs at.
void catalogSizes(benchmark::internal::Benchmark* run)
{
    run->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

/// Edits as a user leaves them: every one marked, most with a few sliders, some with the mixer
/// and a crop; about 900 bytes each in the file.
CatalogSnapshot storedEdits(int count)
{
    CatalogSnapshot snapshot;
    snapshot.edits.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        PhotoEdit edit;
        edit.status = i % 3 == 0 ? PhotoStatus::rejected : PhotoStatus::picked;
        edit.exposure = 0.01 * (i % 97);
        edit.contrast = -0.003 * (i % 41);
        edit.temperature = 0.002 * (i % 13);
        if (i % 4 == 0) {
            edit.hsl.hue[i % 8] = 0.1;
            edit.hsl.saturation[(i + 3) % 8] = -0.2;
        }
        if (i % 5 == 0) {
            edit.crop.rotation = 1.5;
            edit.crop.scale = 1.2;
        }
        snapshot.edits["/home/user/Pictures/Shoot " + std::to_string(i / 500) + "/DSC_"
            + std::to_string(10000 + i) + ".JPG"]
            = edit;
    }
    return snapshot;
}

/// A temporary folder for one benchmark, removed afterwards.
struct ScratchFolder {
    ScratchFolder()
    {
        std::string pattern
            = std::filesystem::temp_directory_path().string() + "/norvane-bench-catalog-XXXXXX";
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

/// The model's runtime without an event loop: hops queue until the benchmark runs them; saves
/// run on a thread of their own, as in the application.
class QueuedRuntime final : public ModelRuntime {
public:
    void postToMain(std::function<void()> function) override
    {
        std::lock_guard lock(m_mutex);
        m_main.push_back(std::move(function));
    }
    void runInBackground(Lane lane, std::function<void()> function) override
    {
        if (lane == Lane::saving)
            m_saving.add(std::move(function));
        else
            std::thread(std::move(function)).join();
    }
    TimerID startTimer(std::chrono::milliseconds, std::function<void()>) override
    {
        return ++m_timers;
    }
    void cancelTimer(TimerID) override { }
    Date now() const override { return Date::now(); }

    void runMain()
    {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(m_mutex);
                if (m_main.empty())
                    return;
                next = std::move(m_main.front());
                m_main.pop_front();
            }
            next();
        }
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_main;
    TimerID m_timers = 0;
    OperationQueue m_saving { "bench-saving", 1 };
};

/// One mark of the current photo by its key (1 and 3 in turn: picked, rejected), with this many
/// edits in the catalog and this many photos in the open folder. Only the main thread's share is
/// timed: the key's handling, the undo step and the hand-over of the save.
void BM_CatalogMarkOnMainThread(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int photos = static_cast<int>(state.range(1));
    ScratchFolder scratch;
    const std::string folder = scratch.path + "/Shoot";
    files::createDirectories(folder);
    for (int i = 0; i < photos; ++i)
        files::writeFileAtomically(folder + "/IMG_" + std::to_string(10000 + i) + ".jpg", "x");
    CatalogStore(scratch.path + "/catalog.json").saveSnapshot(storedEdits(count));

    UserDefaults defaults(scratch.path + "/settings.json");
    auto runtime = std::make_shared<QueuedRuntime>();
    AppEnvironment environment;
    environment.runtime = runtime;
    environment.defaults = &defaults;
    environment.stores = { scratch.path + "/catalog.json", scratch.path + "/presets.json",
        scratch.path + "/luminance.json" };
    environment.arguments = { "norvane", folder };
    auto model = std::make_unique<AppModel>(environment);
    runtime->runMain();
    if (model->photos().empty() || model->edits().size() < static_cast<std::size_t>(count)) {
        state.SkipWithError("the model did not open the folder with its catalog");
        return;
    }
    if (!model->selectedPhotoID())
        model->handlePhotoClick(model->photos().front().id, false);
    runtime->runMain();

    bool picked = false;
    for (auto _ : state) {
        picked = !picked;
        KeyPress key;
        key.keyCode = picked ? KeyPress::digit1 : KeyPress::digit3;
        if (!model->handleKeyEvent(key)) {
            state.SkipWithError("the mark's key was not taken");
            break;
        }
        state.PauseTiming();
        runtime->runMain();
        state.ResumeTiming();
    }
    model.reset();
    runtime->runMain();
    state.counters["edits"] = count;
    state.counters["photos"] = photos;
}
BENCHMARK(BM_CatalogMarkOnMainThread)
    ->Args({ 1000, 3 })
    ->Args({ 5000, 3 })
    ->Args({ 20000, 3 })
    ->Args({ 20000, 2000 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// One full save of a catalog of this many edits: encoding and the atomic write.
void BM_CatalogFullSave(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    ScratchFolder scratch;
    const CatalogSnapshot snapshot = storedEdits(count);
    CatalogStore store(scratch.path + "/catalog.json");
    for (auto _ : state)
        store.saveSnapshot(snapshot);
    state.counters["bytes"] = static_cast<double>(
        files::stat(scratch.path + "/catalog.json").value_or(files::FileStat {}).size);
}
BENCHMARK(BM_CatalogFullSave)->Apply(catalogSizes);

} // namespace

namespace {

/// What the main thread pays to hand a save over: one copy of the edits and hidden ids.
void BM_CatalogSnapshotCopy(benchmark::State& state)
{
    const CatalogSnapshot snapshot = storedEdits(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CatalogSnapshot copy = snapshot;
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        copy = CatalogSnapshot(); // freed on the writer thread in the application
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CatalogSnapshotCopy)->Apply(catalogSizes);

} // namespace

namespace {

/// A save as the background writer makes it while marking: one edit changed since the last
/// save, the texts of the others reused.
void BM_CatalogSaveOfOneChange(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    ScratchFolder scratch;
    CatalogSnapshot snapshot = storedEdits(count);
    CatalogStore store(scratch.path + "/catalog.json");
    CatalogStore::EncodedEdits encoded;
    store.saveSnapshot(snapshot, encoded);
    const std::string id = snapshot.edits.begin()->first;
    bool picked = false;
    for (auto _ : state) {
        picked = !picked;
        snapshot.edits[id].status = picked ? PhotoStatus::picked : PhotoStatus::rejected;
        encoded.erase(id);
        store.saveSnapshot(snapshot, encoded);
    }
}
BENCHMARK(BM_CatalogSaveOfOneChange)->Apply(catalogSizes);

} // namespace
