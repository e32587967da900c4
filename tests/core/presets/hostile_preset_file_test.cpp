#include "TempDir.h"

#include "presets/PresetStore.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace norvane;

namespace {

void write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// Each hostile file gives the empty library at once, within bounded memory, and is moved aside
// whole so that the next save cannot destroy what it might hold.
TEST(HostilePresetFiles, GiveTheEmptyLibraryAndAreKeptAside)
{
    struct Case {
        const char* label;
        std::function<void(const std::string& path)> make;
    };
    const std::vector<Case> cases {
        { "a 1 GiB file, refused before it is read",
            [](const std::string& path) {
                write(path, "{");
                ASSERT_EQ(::truncate(path.c_str(), off_t(1) << 30), 0);
            } },
        { "a million nested arrays",
            [](const std::string& path) {
                write(path, std::string(1'000'000, '[') + std::string(1'000'000, ']'));
            } },
        { "a pipe, which would block a read",
            [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const std::string path = dir.file(PresetStore::fileName);
        c.make(path);
        EXPECT_EQ(PresetStore(path).load(), PresetLibrary {});
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind("presets.json.unreadable-", 0), 0u) << names[0];
    }
}
