// A save killed at any moment leaves the old file or the new one, whole, and the next start clears
// what it left beside it: the catalog and the preset library are written in a child process that
// is killed with SIGKILL at random times.

#include "TempDir.h"
#include "platform/Files.h"
#include "presets/PresetStore.h"
#include "store/CatalogStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace norvane {
namespace {

    using Clock = std::chrono::steady_clock;

    // Small content: a save then spends most of its time writing and syncing the file, which is
    // where a kill does harm, rather than encoding.
    CatalogSnapshot catalogContent(int generation)
    {
        CatalogSnapshot snapshot;
        for (int i = 0; i < 40; ++i) {
            PhotoEdit edit;
            edit.exposure = 0.01 * (i % 200) + generation;
            edit.hsl.hue[i % 8] = generation ? 0.5 : -0.5;
            edit.status = generation ? PhotoStatus::picked : PhotoStatus::rejected;
            snapshot.edits["/photos/generation " + std::to_string(generation) + "/IMG_"
                + std::to_string(i) + ".jpg"]
                = edit;
        }
        snapshot.hiddenPhotoIDs = { "/photos/hidden-" + std::to_string(generation) + ".jpg" };
        return snapshot;
    }

    PresetLibrary presetContent(int generation)
    {
        std::vector<PhotoPreset> presets;
        for (int i = 0; i < 30; ++i) {
            PhotoEdit edit;
            edit.contrast = 0.001 * i;
            edit.tint = generation ? 0.25 : -0.25;
            presets.push_back(PhotoPreset { Uuid::random(),
                "Look " + std::to_string(i) + " of generation " + std::to_string(generation), edit,
                Date { 700000000.0 + i } });
        }
        return PresetLibrary { { PresetFolder { Uuid::random(), "Folder", std::move(presets) } } };
    }

    struct StoreUnderTest {
        std::string fileName;
        /// Saves generation 0 or 1 of the content; throws on failure.
        std::function<void(const std::string& path, int generation)> save;
        /// Which generation the file reads back as, or -1 for neither; loads as a start does.
        std::function<int(const std::string& path)> generationOf;
    };

    StoreUnderTest catalogStore()
    {
        auto content = std::make_shared<std::vector<CatalogSnapshot>>(
            std::vector<CatalogSnapshot> { catalogContent(0), catalogContent(1) });
        return { "catalog.json",
            [content](const std::string& path, int generation) {
                CatalogStore(path).saveSnapshot((*content)[generation]);
            },
            [content](const std::string& path) {
                CatalogSnapshot loaded = CatalogStore(path).loadSnapshot();
                return loaded == (*content)[0] ? 0 : loaded == (*content)[1] ? 1 : -1;
            } };
    }

    StoreUnderTest presetStore()
    {
        auto content = std::make_shared<std::vector<PresetLibrary>>(
            std::vector<PresetLibrary> { presetContent(0), presetContent(1) });
        return { PresetStore::fileName,
            [content](const std::string& path, int generation) {
                PresetStore(path).save((*content)[generation]);
            },
            [content](const std::string& path) {
                PresetLibrary loaded = PresetStore(path).load();
                return loaded == (*content)[0] ? 0 : loaded == (*content)[1] ? 1 : -1;
            } };
    }

    std::vector<std::string> entriesOf(const std::string& folder)
    {
        std::vector<std::string> names;
        files::walkDirectory(folder, [&](const files::DirectoryEntry& entry) {
            names.push_back(entry.name);
            return false;
        });
        return names;
    }

    uint64_t seedForThisRun()
    {
        // NORVANE_KILL_SEED replays a failed run.
        if (const char* text = std::getenv("NORVANE_KILL_SEED"))
            return std::strtoull(text, nullptr, 10);
        return std::random_device {}();
    }

    struct KillStatistics {
        int kills = 0;
        int leftTemporary = 0; ///< the kill came while a temporary file was being written
        int readOld = 0;
        int readNew = 0;
    };

    KillStatistics killSavesAtRandom(const StoreUnderTest& store, uint64_t seed)
    {
        test::TempDir dir;
        const std::string path = dir.path() + "/" + store.fileName;
        store.save(path, 0);

        // Kills are spread over about three saves, whatever this machine's speed.
        auto started = Clock::now();
        store.save(path, 1);
        store.save(path, 0);
        const auto saveTime
            = std::chrono::duration_cast<std::chrono::microseconds>((Clock::now() - started) / 2);
        std::mt19937_64 random(seed);
        std::uniform_int_distribution<int64_t> delay(0, 3 * saveTime.count() + 200);

        KillStatistics statistics;
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (statistics.kills < 300 && (statistics.kills < 100 || Clock::now() < deadline)) {
            const pid_t child = ::fork();
            if (child < 0) {
                ADD_FAILURE() << "fork failed";
                break;
            }
            if (child == 0) {
                try {
                    for (int generation = 1;; generation ^= 1)
                        store.save(path, generation);
                } catch (...) {
                    ::_exit(3);
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            if (!WIFSIGNALED(status)) {
                ADD_FAILURE() << "the saving child stopped by itself (status " << status << ")";
                break;
            }
            ++statistics.kills;

            for (const std::string& name : entriesOf(dir.path())) {
                if (name.rfind("." + store.fileName + ".tmp-", 0) == 0)
                    ++statistics.leftTemporary;
            }

            // The file reads whole, and the load that a restart makes clears the rest.
            const int generation = store.generationOf(path);
            if (generation < 0) {
                ADD_FAILURE() << "after kill " << statistics.kills
                              << " the file reads as neither the old nor the new content ("
                              << files::readFile(path).size() << " bytes)";
                return statistics;
            }
            ++(generation ? statistics.readNew : statistics.readOld);

            for (const std::string& name : entriesOf(dir.path())) {
                if (name == store.fileName)
                    continue;
                ADD_FAILURE() << "after kill " << statistics.kills
                              << " and a restart a stray file is there: " << name;
                return statistics;
            }
        }
        return statistics;
    }

    TEST(CrashSafeSaving, AKilledSaveLeavesTheOldOrTheNewFileWhole)
    {
        const std::pair<const char*, StoreUnderTest> stores[]
            = { { "catalog", catalogStore() }, { "preset library", presetStore() } };
        for (const auto& [label, store] : stores) {
            const uint64_t seed = seedForThisRun();
            SCOPED_TRACE(std::string(label) + ", NORVANE_KILL_SEED=" + std::to_string(seed));
            const KillStatistics statistics = killSavesAtRandom(store, seed);
            EXPECT_GE(statistics.kills, 100);
            std::cout << label << ": " << statistics.kills << " kills, " << statistics.readOld
                      << " read the older and " << statistics.readNew << " the newer content, "
                      << statistics.leftTemporary << " left a temporary file\n";
        }
    }

} // namespace
} // namespace norvane
