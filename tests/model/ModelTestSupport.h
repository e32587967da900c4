#pragma once

#include "Norvane/model/AppModel.h"
#include "Norvane/model/ModelRuntime.h"
#include "Norvane/model/PlatformServices.h"

#include "TempDir.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "store/LuminanceStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace norvane::test {

/// Tests of the real Qt runtime need an application object; one is made for the process.
inline void ensureCoreApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "model_tests";
        static char* argv[] = { name, nullptr };
        static QCoreApplication app(argc, argv);
    }
}

/// A camera photo's details with every field filled, as the platform's reader gives them.
inline PhotoMetadata fullMetadata()
{
    PhotoMetadata m;
    m.device = "Canon EOS R5";
    m.lens = "RF24-70mm F2.8 L IS USM";
    m.focalLength = "50 mm";
    m.focalLength35mm = "50 mm";
    m.shutterSpeed = "1/250 s";
    m.iso = "400";
    m.aperture = "ƒ/2.8";
    m.resolution = "6000 × 4000";
    m.megapixels = "24.0 MP";
    m.exposureBias = "+0.3 EV";
    m.metering = "矩阵";
    m.format = "JPEG";
    m.fileSize = "24.6 MB";
    return m;
}

/// Runs the event loop until the condition holds; the bound only keeps a broken build from
/// hanging, it is not what a test measures.
inline bool runEventLoopUntil(const std::function<bool()>& condition)
{
    QElapsedTimer bound;
    bound.start();
    while (!condition() && bound.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

/// A runtime the test drives by hand: hops and background jobs wait in queues until the test
/// runs them, timers fire only when the test advances the fake clock. Jobs of the saving lane run
/// at once, on the calling thread, so that a save is on disk when the call returns; with
/// holdSaves they queue like the others.
class ManualRuntime final : public ModelRuntime {
public:
    static constexpr double startSeconds = 700'000'000; ///< the fake clock's start (2023)

    void postToMain(std::function<void()> function) override
    {
        std::lock_guard lock(m_mutex);
        m_main.push_back(std::move(function));
    }

    void runInBackground(Lane lane, std::function<void()> function) override
    {
        if (lane == Lane::saving && !holdSaves) {
            function();
            return;
        }
        std::lock_guard lock(m_mutex);
        m_background.push_back({ lane, std::move(function) });
    }

    TimerID startTimer(std::chrono::milliseconds delay, std::function<void()> function) override
    {
        TimerID id = m_nextTimer++;
        m_timers.push_back({ m_elapsed + delay, id, std::move(function) });
        return id;
    }

    void cancelTimer(TimerID id) override
    {
        std::erase_if(m_timers, [id](const Timer& timer) { return timer.id == id; });
    }

    Date now() const override
    {
        return Date { startSeconds + std::chrono::duration<double>(m_elapsed).count() };
    }

    /// Runs the queued hops, and those they queue, in order.
    void runMain()
    {
        while (runNextMain()) { }
    }

    bool runNextMain()
    {
        std::function<void()> next;
        {
            std::lock_guard lock(m_mutex);
            if (m_main.empty())
                return false;
            next = std::move(m_main.front());
            m_main.pop_front();
        }
        next();
        return true;
    }

    /// Runs the queued background jobs, and those they queue, in order (hops stay queued).
    void runBackground()
    {
        for (;;) {
            Job next;
            {
                std::lock_guard lock(m_mutex);
                if (m_background.empty())
                    return;
                next = std::move(m_background.front());
                m_background.pop_front();
            }
            m_lanes.push_back(next.lane);
            next.function();
        }
    }

    /// Runs the oldest queued background job alone; false when there is none.
    bool runNextBackground()
    {
        Job next;
        {
            std::lock_guard lock(m_mutex);
            if (m_background.empty())
                return false;
            next = std::move(m_background.front());
            m_background.pop_front();
        }
        m_lanes.push_back(next.lane);
        next.function();
        return true;
    }

    /// Background jobs and hops until both queues are empty; the clock stands still.
    void settle()
    {
        while (pendingMain() + pendingBackground() > 0) {
            runBackground();
            runMain();
        }
    }

    /// Moves the clock on, firing each due timer at its time and running the hops it causes.
    /// Background jobs are left queued.
    void advance(std::chrono::milliseconds by)
    {
        const std::chrono::milliseconds target = m_elapsed + by;
        for (;;) {
            runMain();
            auto due = std::min_element(
                m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
                    return a.due < b.due || (a.due == b.due && a.id < b.id);
                });
            if (due == m_timers.end() || due->due > target)
                break;
            Timer timer = std::move(*due);
            m_timers.erase(due);
            m_elapsed = timer.due;
            timer.function();
        }
        m_elapsed = target;
        runMain();
    }

    std::size_t pendingMain() const
    {
        std::lock_guard lock(m_mutex);
        return m_main.size();
    }
    std::size_t pendingBackground() const
    {
        std::lock_guard lock(m_mutex);
        return m_background.size();
    }
    std::size_t pendingTimers() const { return m_timers.size(); }

    /// Drops the hops, jobs and timers a test never ran. They may hold this runtime, so a test
    /// that leaves some behind would otherwise keep both alive.
    void discardPending()
    {
        std::deque<std::function<void()>> main;
        std::deque<Job> background;
        std::vector<Timer> timers;
        {
            std::lock_guard lock(m_mutex);
            main.swap(m_main);
            background.swap(m_background);
        }
        timers.swap(m_timers);
    }

    /// The lanes of the jobs run so far.
    const std::vector<Lane>& lanesRun() const { return m_lanes; }

    /// Jobs of the saving lane wait in the queue instead of running at once.
    bool holdSaves = false;

private:
    struct Job {
        Lane lane = Lane::pool;
        std::function<void()> function;
    };
    struct Timer {
        std::chrono::milliseconds due;
        TimerID id;
        std::function<void()> function;
    };

    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_main;
    std::deque<Job> m_background;
    std::vector<Timer> m_timers;
    std::vector<Lane> m_lanes;
    std::chrono::milliseconds m_elapsed { 0 };
    TimerID m_nextTimer = 1;
};

/// Engine functions with answers set by the test, and counts of what the model asked for. Files
/// are named by their last path component. Thread-safe, so that a real runtime may drive it.
class FakeEngine {
public:
    struct HeldPreview {
        std::string name;
        ModelServices::PreviewCompletion completion;
        std::shared_ptr<std::atomic<bool>> answered;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    /// Installs the fake functions into services (scan, items and files stay as they are).
    void install(ModelServices& services)
    {
        services.averageLuminance = [this](const std::string& path) -> std::optional<double> {
            std::lock_guard lock(mutex);
            ++measurements;
            measured.push_back(files::lastPathComponent(path));
            auto value = luminanceByName.find(files::lastPathComponent(path));
            if (value == luminanceByName.end())
                return std::nullopt;
            return value->second;
        };
        services.loadPreview = [this](const std::string& path, int maxPixelSize,
                                   ModelServices::PreviewCompletion completion) {
            auto answered = std::make_shared<std::atomic<bool>>(false);
            auto cancelled = std::make_shared<std::atomic<bool>>(false);
            const std::string name = files::lastPathComponent(path);
            bool hold;
            {
                std::lock_guard lock(mutex);
                ++previewLoads;
                previewSizes.push_back(maxPixelSize);
                hold = holdPreviews;
                if (hold)
                    held.push_back({ name, completion, answered, cancelled });
            }
            if (!hold) {
                answered->store(true);
                completion(previewFor(name));
            }
            return ModelServices::CancelRequest([this, answered, cancelled, completion] {
                bool later;
                {
                    std::lock_guard lock(mutex);
                    ++previewCancels;
                    later = answerCancelsLater;
                }
                cancelled->store(true);
                // As the loader does: a withdrawn request still answers, with nothing; at once,
                // or (answerCancelsLater) when the test releases it.
                if (!later && !answered->exchange(true))
                    completion(std::nullopt);
            });
        };
        services.metadata = [this](const std::string& path) -> std::optional<PhotoMetadata> {
            std::lock_guard lock(mutex);
            ++metadataReads;
            PhotoMetadata metadata;
            metadata.format = files::lastPathComponent(path);
            return metadata;
        };
        services.renderColor
            = [this](const Image& base, const PhotoEdit& edit) -> std::optional<Image> {
            std::lock_guard lock(mutex);
            ++colorRenders;
            colorEdits.push_back(edit);
            colorBases.push_back(base);
            if (failColor)
                return std::nullopt;
            lastColor = newImage();
            return lastColor;
        };
        services.renderCrop
            = [this](const Image& color, const CropAdjustment& crop) -> std::optional<Image> {
            std::lock_guard lock(mutex);
            ++cropRenders;
            cropInputs.push_back(color);
            crops.push_back(crop);
            if (failCrop)
                return std::nullopt;
            lastCrop = newImage();
            return lastCrop;
        };
        services.exportPhotos
            = [this](const std::vector<ExportRequest>& requests, ExportFormat format,
                  ExportQualityTier tier, int workers, ExportControl& control,
                  const ModelServices::ExportProgress& progress) {
                  {
                      std::lock_guard lock(mutex);
                      exportRequests = requests;
                      exportFormat = format;
                      exportTier = tier;
                      exportWorkers = workers;
                      exportProgress = progress;
                      ++exportRuns;
                  }
                  if (exportBody)
                      return exportBody(requests, control, progress);
                  ExportReport report;
                  for (std::size_t i = 0; i < requests.size(); ++i) {
                      if (!control.waitUntilReady())
                          break;
                      ++report.successes;
                      ++report.processed;
                      report.totalBytes += 1000;
                      progress(static_cast<int>(i + 1), static_cast<int>(requests.size()));
                  }
                  report.cancelled = control.isCancelled();
                  return report;
              };
        services.processorCount = [this] { return processors.load(); };
        services.physicalMemory = [this] { return memory.load(); };
    }

    /// The preview of a file: the same bitmap every time, or nothing when it is undecodable.
    std::optional<Image> previewFor(const std::string& name)
    {
        std::lock_guard lock(mutex);
        if (undecodable.contains(name))
            return std::nullopt;
        auto [entry, inserted] = previews.try_emplace(name);
        if (inserted)
            entry->second = newImage();
        return entry->second;
    }

    /// Answers the oldest held preview request of that file unless it was answered already:
    /// with its image, or with nothing when it was cancelled. False when none is held.
    bool releasePreview(const std::string& name)
    {
        HeldPreview request;
        {
            std::lock_guard lock(mutex);
            auto it = std::find_if(held.begin(), held.end(),
                [&name](const HeldPreview& entry) { return entry.name == name; });
            if (it == held.end())
                return false;
            request = *it;
            held.erase(it);
        }
        if (!request.answered->exchange(true))
            request.completion(request.cancelled->load() ? std::nullopt : previewFor(name));
        return true;
    }

    static Image newImage() { return Image::fromPixels(2, 2, std::vector<uint8_t>(16, 128)); }

    std::mutex mutex;
    // Luminance.
    std::map<std::string, double> luminanceByName;
    int measurements = 0;
    std::vector<std::string> measured;
    // Previews and metadata.
    bool holdPreviews = false;
    bool answerCancelsLater = false;
    std::set<std::string> undecodable;
    std::map<std::string, Image> previews;
    std::vector<HeldPreview> held;
    int previewLoads = 0;
    int previewCancels = 0;
    std::vector<int> previewSizes;
    int metadataReads = 0;
    // Rendering.
    bool failColor = false;
    bool failCrop = false;
    int colorRenders = 0;
    int cropRenders = 0;
    std::vector<PhotoEdit> colorEdits;
    std::vector<Image> colorBases;
    std::vector<Image> cropInputs;
    std::vector<CropAdjustment> crops;
    Image lastColor;
    Image lastCrop;
    // Export.
    std::function<ExportReport(
        const std::vector<ExportRequest>&, ExportControl&, const ModelServices::ExportProgress&)>
        exportBody;
    std::vector<ExportRequest> exportRequests;
    ExportFormat exportFormat = ExportFormat::jpeg;
    ExportQualityTier exportTier = ExportQualityTier::original;
    int exportWorkers = 0;
    int exportRuns = 0;
    ModelServices::ExportProgress exportProgress;
    std::atomic<int> processors { 8 };
    std::atomic<uint64_t> memory { uint64_t(16) << 30 };
};

/// Platform services with answers set by the test.
class FakePlatform final : public PlatformServices {
public:
    std::optional<std::string> chooseFolder(const FolderChooserOptions& options) override
    {
        chooserCalls.push_back(options);
        return chosenFolder;
    }
    void copyTextToClipboard(const std::string& text) override { clipboard = text; }
    void revealInFileManager(const std::vector<std::string>& paths) override { revealed = paths; }
    bool openInFileManager(const std::string& folder) override
    {
        opened = folder;
        return fileManagerAvailable;
    }
    bool hasModalWindow() const override { return modalWindow; }
    bool isTextInputFocused() const override { return textFocused; }
    std::vector<std::string> chooseFilesToOpen(const FileChooserOptions& options) override
    {
        fileChooserCalls.push_back(options);
        return filesToOpen;
    }
    std::optional<std::string> chooseFileToSave(const FileChooserOptions& options) override
    {
        fileChooserCalls.push_back(options);
        return fileToSave;
    }
    bool confirm(const ConfirmationOptions& options) override
    {
        confirmations.push_back(options);
        return confirmAnswer;
    }

    std::vector<std::string> filesToOpen;
    std::optional<std::string> fileToSave;
    std::vector<FileChooserOptions> fileChooserCalls;
    bool confirmAnswer = false;
    std::vector<ConfirmationOptions> confirmations;
    std::optional<std::string> chosenFolder;
    std::vector<FolderChooserOptions> chooserCalls;
    std::string clipboard;
    std::vector<std::string> revealed;
    std::string opened;
    bool fileManagerAvailable = true;
    bool modalWindow = false;
    bool textFocused = false;
};

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A model made over temporary stores and settings, with a manual runtime and fake platform.
class ModelTest : public ::testing::Test {
protected:
    ModelTest()
        : defaults(std::make_unique<UserDefaults>(home.file("config/settings.json")))
    {
        arguments = { "/usr/bin/norvane" };
        engine.install(services);
    }

    ~ModelTest() override
    {
        model.reset();
        runtime->discardPending();
    }

    AppEnvironment environment()
    {
        AppEnvironment env;
        env.runtime = runtime;
        env.platform = platform;
        env.defaults = defaults.get();
        env.stores.catalog = catalogPath();
        env.stores.presets = home.file("data/presets.json");
        env.stores.luminance = home.file("data/luminance.json");
        env.arguments = arguments;
        env.services = services;
        return env;
    }

    /// A new model; the previous one (if any) goes first, as in a restart.
    AppModel& makeModel()
    {
        model.reset();
        model = std::make_unique<AppModel>(environment());
        return *model;
    }

    std::string catalogPath() { return home.file("data/catalog.json"); }
    std::string luminancePath() { return home.file("data/luminance.json"); }

    /// Writes the luminance cache with entries that match these files of the folder, so that a
    /// model made afterwards finds them measured when it opens the folder.
    void storeLuminance(const std::string& folder, const std::map<std::string, double>& values)
    {
        std::unordered_map<std::string, LuminanceEntry> entries;
        for (const auto& [name, value] : values) {
            const std::string path = folder + "/" + name;
            std::optional<files::FileStat> stat = files::stat(path);
            if (!stat) {
                ADD_FAILURE() << "no file " << path;
                continue;
            }
            entries[path]
                = LuminanceEntry { value, stat->size, Date::fromUnixNanoseconds(stat->modifiedNs) };
        }
        LuminanceStore(luminancePath()).save(entries);
    }

    /// A folder under the temporary home holding empty files of these names (the scanner never
    /// opens image data). Returns the folder's path.
    std::string makeFolder(const std::string& name, const std::vector<std::string>& files)
    {
        const std::string folder = home.path() + "/" + name;
        files::createDirectories(folder);
        for (const std::string& file : files)
            writeText(home.file(name + "/" + file), "x");
        return files::standardizedPath(folder);
    }

    /// loadFolder, then the scan's job and hop.
    void open(const std::string& folder)
    {
        model->loadFolder(folder);
        runtime->settle();
    }

    std::vector<std::string> photoNames() const
    {
        std::vector<std::string> names;
        for (const PhotoItem& photo : model->photos())
            names.push_back(photo.name);
        return names;
    }

    std::string idOf(const std::string& name) const
    {
        for (const PhotoItem& photo : model->photos()) {
            if (photo.name == name)
                return photo.id;
        }
        ADD_FAILURE() << "no photo " << name;
        return {};
    }

    std::string currentName() const
    {
        if (std::optional<PhotoItem> photo = model->selectedPhoto())
            return photo->name;
        return {};
    }

    std::vector<std::string> selectedNames() const
    {
        std::vector<std::string> names;
        for (const PhotoItem& photo : model->photos()) {
            if (model->selectedPhotoIDs().contains(photo.id))
                names.push_back(photo.name);
        }
        return names;
    }

    TempDir home;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<ManualRuntime> runtime = std::make_shared<ManualRuntime>();
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::vector<std::string> arguments;
    FakeEngine engine;
    ModelServices services = ModelServices::standard();
    std::unique_ptr<AppModel> model;
};

/// Names "p01.jpg" … in order.
inline std::vector<std::string> photoFileNames(int count, const std::string& extension = "jpg")
{
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        std::string number = std::to_string(i);
        names.push_back(
            "p" + std::string(number.size() < 2 ? 1 : 0, '0') + number + "." + extension);
    }
    return names;
}

} // namespace norvane::test
