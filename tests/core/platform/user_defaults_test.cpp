/*
 * Exercises a typed key-value store kept in a JSON file. Values go in through set, are read back
 * by type, and are often read again by a second store on the same path, which proves what reached
 * the disk. Other tests damage or block the file, write from several threads or change the locale.
 * Apart from the test of the standard store, they work in temporary directories.
 */
#include "platform/Files.h"
#include "platform/UserDefaults.h"

#include "TempDir.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace norvane;
using norvane::test::TempDir;

namespace {

// What every typed getter returns for one key. Comparing the whole set shows that the right type
// answers and also that the others stay empty.
struct Reads {
    std::optional<bool> flag;
    std::optional<int64_t> integer;
    std::optional<double> real;
    std::optional<std::string> text;
    std::optional<UserDefaults::Bytes> bytes;
    bool operator==(const Reads&) const = default;
};

// The calls must follow the field order of Reads, since the aggregate is filled by position.
Reads readAll(const UserDefaults& store, const std::string& key)
{
    return Reads { store.boolValue(key), store.integer(key), store.real(key), store.string(key),
        store.bytes(key) };
}

} // namespace

TEST(UserDefaults, ReadsAreTypeStrictAndSurviveReload)
{
    TempDir dir;
    const std::string path = dir.path() + "/config/Norvane/settings.json"; // folder made on write
    // 0xFF and 0xFE cannot occur in UTF-8, so these bytes could not be stored as a plain JSON
    // string.
    const UserDefaults::Bytes blob { 0, 1, 2, 0xFF, 0xFE };
    struct Case {
        const char* key;
        UserDefaults::Value value;
        Reads expected;
    };
    // The one conversion allowed is from integer to real: 2 also reads as 2.0, but 2.0 does not
    // read as an integer, nor "2" as a number or "true" as a flag. Empty text and empty bytes
    // count as present and differ from an absent key.
    const std::vector<Case> cases = {
        { "flag", true, { true, {}, {}, {}, {} } },
        { "int", int64_t { 2 }, { {}, 2, 2.0, {}, {} } },
        { "negative", int64_t { -9'000'000'000'000'000'000 },
            { {}, -9'000'000'000'000'000'000, -9e18, {}, {} } },
        { "whole real", 2.0, { {}, {}, 2.0, {}, {} } },
        { "real", 0.6667, { {}, {}, 0.6667, {}, {} } },
        { "text two", std::string("2"), { {}, {}, {}, "2", {} } },
        { "text true", std::string("true"), { {}, {}, {}, "true", {} } },
        { "empty text", std::string(), { {}, {}, {}, "", {} } },
        { "bytes", blob, { {}, {}, {}, {}, blob } },
        { "empty bytes", UserDefaults::Bytes {}, { {}, {}, {}, {}, UserDefaults::Bytes {} } },
    };
    {
        // This store is gone before the next one opens, so the reload has to draw on the file.
        UserDefaults store(path);
        for (const auto& c : cases)
            store.set(c.key, c.value);
        for (const auto& c : cases)
            EXPECT_TRUE(readAll(store, c.key) == c.expected) << c.key;
        EXPECT_TRUE(readAll(store, "absent") == Reads {});
        EXPECT_FALSE(store.contains("absent"));
    }
    UserDefaults reloaded(path);
    for (const auto& c : cases) {
        EXPECT_TRUE(readAll(reloaded, c.key) == c.expected) << c.key;
        EXPECT_EQ(reloaded.value(c.key), c.value) << c.key;
    }
}

TEST(UserDefaults, OverloadsPickTheIntendedType)
{
    TempDir dir;
    UserDefaults store(dir.path() + "/s.json");
    store.set("a", 2); // an int literal is an integer, not a flag or a real
    store.set("b", true);
    // A pointer converts to bool by a built-in conversion, which overload resolution prefers to
    // constructing a std::string. Without a better match for literals this would store true.
    store.set("c", "text");
    store.set("d", 2.5);
    EXPECT_EQ(store.integer("a"), 2);
    EXPECT_EQ(store.boolValue("b"), true);
    EXPECT_EQ(store.integer("b"), std::nullopt);
    EXPECT_EQ(store.string("c"), "text");
    EXPECT_EQ(store.integer("d"), std::nullopt);
}

TEST(UserDefaults, NonFiniteRealsAndRemoval)
{
    TempDir dir;
    const std::string path = dir.path() + "/s.json";
    {
        UserDefaults store(path);
        // JSON has no number for infinity or NaN, so both need another form in the file to survive
        // the reload.
        store.set("inf", INFINITY);
        store.set("nan", NAN);
        store.set("gone", int64_t { 1 });
        store.remove("gone");
        store.remove("never there");
    }
    UserDefaults reloaded(path);
    EXPECT_EQ(reloaded.real("inf"), INFINITY);
    ASSERT_TRUE(reloaded.real("nan"));
    // NaN compares unequal even to itself, so an equality check would fail here.
    EXPECT_TRUE(std::isnan(*reloaded.real("nan")));
    EXPECT_FALSE(reloaded.contains("gone"));
}

TEST(UserDefaults, FileKeepsJsonTypes)
{
    TempDir dir;
    const std::string path = dir.path() + "/s.json";
    UserDefaults store(path);
    store.set("real", 2.0);
    store.set("int", int64_t { 2 });
    store.set("bytes", UserDefaults::Bytes { 'h', 'i' });
    // The store is still open, so each set must have reached the file by the time it returned.
    auto json = nlohmann::json::parse(files::readFile(path));
    // The file must keep 2.0 apart from 2, or the real would come back as an integer.
    EXPECT_TRUE(json["real"].is_number_float());
    EXPECT_TRUE(json["int"].is_number_integer());
    // "aGk=" is base64 for "hi". The object around it tells bytes from ordinary text.
    EXPECT_EQ(json["bytes"], nlohmann::json({ { "base64", "aGk=" } }));
}

TEST(UserDefaults, UnreadableFileIsSetAsideAndStoreStartsEmpty)
{
    // Truncated JSON, two valid documents that are not objects, and an empty file: all are treated
    // alike.
    const char* bad[] = { "{\"a\": tru", "[1, 2]", "\"text\"", "" };
    for (const char* content : bad) {
        // A new directory for each content keeps the count of set-aside files at one per round.
        TempDir dir;
        const std::string path = dir.path() + "/settings.json";
        files::writeFileAtomically(path, content);
        UserDefaults store(path);
        EXPECT_FALSE(store.contains("a")) << content;
        EXPECT_FALSE(files::exists(path)) << content;
        // The original bytes are kept beside it, and the next write does not touch them.
        store.set("b", int64_t { 1 });
        int asides = 0;
        files::walkDirectory(dir.path(), [&](const files::DirectoryEntry& entry) {
            // rfind with position 0 can match just at the start, which makes this a prefix test.
            if (entry.name.rfind("settings.json.unreadable-", 0) == 0) {
                ++asides;
                EXPECT_EQ(files::readFile(entry.path), content);
            }
            return false;
        });
        EXPECT_EQ(asides, 1) << content;
        EXPECT_EQ(UserDefaults(path).integer("b"), 1);
    }
}

TEST(UserDefaults, PartlyUndecodableFileKeepsGoodEntriesAndOriginal)
{
    TempDir dir;
    const std::string path = dir.path() + "/settings.json";
    // Each bad entry fails for its own reason: null has no matching type, "%%%" is not base64, and
    // 18446744073709551615 is 2^64 - 1, beyond int64_t. They are dropped one by one while "good"
    // stays.
    const std::string content
        = R"({"good": 3, "bad": null, "odd": {"base64": "%%%"}, "big": 18446744073709551615})";
    files::writeFileAtomically(path, content);
    UserDefaults store(path);
    EXPECT_EQ(store.integer("good"), 3);
    EXPECT_FALSE(store.contains("bad"));
    EXPECT_FALSE(store.contains("odd"));
    EXPECT_FALSE(store.contains("big"));
    // No set is called in this test, so the copy must be made during loading. The flag gathers
    // over all entries because the name of the copy is not assumed.
    bool keptOriginal = false;
    files::walkDirectory(dir.path(), [&](const files::DirectoryEntry& entry) {
        keptOriginal |= entry.name != "settings.json" && files::readFile(entry.path) == content;
        return false;
    });
    EXPECT_TRUE(keptOriginal);
}

TEST(UserDefaults, FailedWriteKeepsValueInMemory)
{
    TempDir dir;
    // The store's folder cannot be made: a file is in the way.
    files::writeFileAtomically(dir.path() + "/blocker", "x");
    UserDefaults store(dir.path() + "/blocker/settings.json");
    // A failed write is not reported by an exception, and the value stays readable from this
    // store.
    EXPECT_NO_THROW(store.set("k", int64_t { 5 }));
    EXPECT_EQ(store.integer("k"), 5);
}

TEST(UserDefaults, ConcurrentSetsAllLandInFile)
{
    TempDir dir;
    const std::string path = dir.path() + "/settings.json";
    constexpr int threads = 4;
    constexpr int perThread = 20;
    {
        UserDefaults store(path);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&store, t] {
                for (int i = 0; i < perThread; ++i) {
                    std::string key = "k" + std::to_string(t) + "." + std::to_string(i);
                    // Keys and values are unique across threads: thread 2 at step 5 stores 2005
                    // under "k2.5". An update lost between threads therefore shows up as a missing
                    // key after the reload.
                    store.set(key, int64_t { t * 1000 + i });
                    EXPECT_EQ(store.integer(key), t * 1000 + i);
                }
            });
        }
        // The workers use the store by reference, so they must end before the block destroys it.
        for (auto& worker : workers)
            worker.join();
    }
    UserDefaults reloaded(path);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i)
            EXPECT_EQ(
                reloaded.integer("k" + std::to_string(t) + "." + std::to_string(i)), t * 1000 + i);
}

TEST(UserDefaults, StandardLivesUnderConfigHome)
{
    const char* config = getenv("XDG_CONFIG_HOME");
    // An empty value is skipped too, since its first character is NUL and not a slash.
    if (!config || config[0] != '/')
        GTEST_SKIP() << "run through ctest, which points XDG_CONFIG_HOME into the build tree";
    EXPECT_EQ(UserDefaults::standard().filePath(), std::string(config) + "/Norvane/settings.json");
    EXPECT_EQ(&UserDefaults::standard(), &UserDefaults::standard());
}

TEST(UserDefaults, FileWithoutReadPermissionIsSetAside)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores file permissions";
    TempDir dir;
    const std::string path = dir.path() + "/settings.json";
    files::writeFileAtomically(path, R"({"a": 1})");
    // Mode 0 blocks reading the file, but renaming it depends on the directory's permissions, so
    // it can still be moved aside.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    UserDefaults store(path);
    EXPECT_FALSE(store.contains("a"));
    EXPECT_FALSE(files::exists(path));
    store.set("b", true);
    EXPECT_EQ(UserDefaults(path).boolValue("b"), true);
}

TEST(UserDefaults, RealsIgnoreTheProcessLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    bool german = false;
    // The short circuit stops calling setlocale after the first name that works.
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE" })
        german = german || std::setlocale(LC_ALL, name);
    if (!german)
        GTEST_SKIP() << "no de_DE locale installed";
    TempDir dir;
    const std::string path = dir.path() + "/s.json";
    // Each temporary store lasts for one statement, so writing and reading back go through
    // separate objects. A decimal comma in the file would break the JSON.
    UserDefaults(path).set("fraction", 0.6667);
    std::string text = files::readFile(path);
    auto reloaded = UserDefaults(path).real("fraction");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_NE(text.find("0.6667"), std::string::npos) << text;
    EXPECT_EQ(reloaded, 0.6667);
}
