// Listing a large folder tree: walk, stat of every photo, and the natural sort.

#include "BenchSupport.h"

#include "scan/PhotoScanner.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int folderCount = 100;
constexpr int filesPerFolder = 1000; // 100,000 photos in all

/// A temporary tree of empty photo files, made once per process and removed at exit.
class PhotoTree {
public:
    PhotoTree()
    {
        m_root = norvane::bench::makeTemporaryFolder("norvane-bench-scan");
        const char* extensions[] = { "JPG", "jpg", "CR3", "heic", "png" };
        for (int f = 0; f < folderCount; ++f) {
            std::string folder = m_root + "/Day " + std::to_string(f + 1);
            std::filesystem::create_directory(folder);
            for (int i = 0; i < filesPerFolder; ++i) {
                std::string path = folder + "/IMG_"
                    + std::to_string((i * 7919) % filesPerFolder + f * filesPerFolder) + "."
                    + extensions[i % 5];
                norvane::bench::makeEmptyFile(path);
            }
            // Files the scanner must pass over by name alone.
            for (int i = 0; i < 10; ++i) {
                norvane::bench::makeEmptyFile(folder + "/notes" + std::to_string(i) + ".txt");
            }
        }
    }
    ~PhotoTree()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    const std::string& root() const { return m_root; }

private:
    std::string m_root;
};

const PhotoTree& tree()
{
    static PhotoTree instance;
    return instance;
}

void BM_ScanRecursive100k(benchmark::State& state)
{
    const std::string& root = tree().root();
    norvane::PhotoScanner::scan(root, true); // warm the page cache and the collator
    std::size_t count = 0;
    for (auto _ : state) {
        auto items = norvane::PhotoScanner::scan(root, true);
        count = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["photos"] = static_cast<double>(count);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ScanRecursive100k)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
