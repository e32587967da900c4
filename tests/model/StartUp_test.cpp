/*
 * Checks what a new AppModel takes from its surroundings, namely stored settings, launch
 * arguments, remembered folders and the catalog, and what it writes back. Most tests first put
 * values into the defaults or into files and then make the model, because the reading happens
 * while it is being made. Calling makeModel again within a test stands for another start over the
 * same stored state. The last tests turn to a running model: the period of a toast, and the
 * message that a failed save leaves until a later one succeeds.
 */
#include "ModelTestSupport.h"

#include "Norvane/model/SettingsKeys.h"

#include "l10n/L10n.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace norvane::test {
namespace {

    namespace keys = settingskeys;

    // The list of recent folders is stored as raw bytes, a type the defaults keep apart from
    // strings. The same JSON stored as a string is refused further down, so the conversion here is
    // part of the test data.
    UserDefaults::Bytes bytes(const std::string& text)
    {
        return UserDefaults::Bytes(text.begin(), text.end());
    }

    std::string text(const UserDefaults::Bytes& data)
    {
        return std::string(data.begin(), data.end());
    }

    /// Sets an environment variable for one scope.
    class ScopedEnv {
    public:
        ScopedEnv(const char* name, const std::string& value)
            : m_name(name)
        {
            // The old value is copied into a string before setenv runs, since the memory getenv
            // points to may change with the environment.
            if (const char* old = std::getenv(name))
                m_old = old;
            ::setenv(name, value.c_str(), 1);
        }
        ~ScopedEnv()
        {
            // A variable that did not exist before is removed and not left empty, because a
            // program can tell the two apart.
            if (m_old)
                ::setenv(m_name, m_old->c_str(), 1);
            else
                ::unsetenv(m_name);
        }

    private:
        // Only the pointer is kept, so the name must outlive the object; a string literal does.
        const char* m_name;
        // Empty when the variable was not set at all, which differs from holding an empty string.
        std::optional<std::string> m_old;
    };

    using StartUpTest = ModelTest;

    TEST_F(StartUpTest, withNothingStoredTheDefaultsHoldAndNothingIsWritten)
    {
        AppModel& m = makeModel();
        EXPECT_EQ(m.language(), AppLanguage::chinese);
        EXPECT_EQ(m.appearance(), AppAppearance::dark);
        EXPECT_TRUE(m.reopenLastFolderOnLaunch());
        EXPECT_EQ(m.exportFormat(), ExportFormat::jpeg);
        EXPECT_EQ(m.exportTier(), ExportQualityTier::ultra);
        EXPECT_TRUE(m.isLightboxOpen());
        EXPECT_FALSE(m.folderURL());
        EXPECT_EQ(m.folderName(), L10n::t("未打开文件夹"));
        // Asking for the key and not for the value is what shows that nothing was written: a model
        // that stored its own defaults at the start would give the same values above but fail
        // here.
        for (const char* key : { keys::language, keys::appearance, keys::reopenLastFolder,
                 keys::exportFormat, keys::exportTier, keys::lastFolder, keys::recentFolders })
            EXPECT_FALSE(defaults->contains(key)) << key;
    }

    struct SettingCase {
        const char* key;
        // The value carries its type with it, so the integer 2, the floating-point 2.0 and the
        // text "2" are three different inputs.
        UserDefaults::Value stored;
        std::function<bool(const AppModel&)> holds;
    };

    /// The model and every text looked up speak the language.
    bool speaks(const AppModel& m, AppLanguage language)
    {
        // One text is looked up in addition to comparing the two language values, so a text table
        // that lagged behind the setting would be caught.
        return m.language() == language && L10n::language() == language
            && L10n::t("取消") == (language == AppLanguage::english ? "Cancel" : "取消");
    }

    // Strict goes for the type as well as the range. For the export tier the integer 2 is
    // accepted, while 2.0 and the text "2" leave the default of ultra, and so do the integers 4
    // and -1, which name no tier.
    TEST_F(StartUpTest, storedSettingsAreReadTypeStrictly)
    {
        const auto english = [](const AppModel& m) { return speaks(m, AppLanguage::english); };
        const auto chinese = [](const AppModel& m) { return speaks(m, AppLanguage::chinese); };
        // The rows run in order and share the language in L10n, which outlives each model. Rows
        // with "en" are repeated between refused values so that Chinese has to be brought back and
        // is not simply left over; dropping or reordering them would weaken the rows that follow.
        const std::vector<SettingCase> cases = {
            // Only exactly "en" is English; the texts are looked up in the model's language,
            // also when nothing is stored after a model that spoke English.
            { keys::language, std::string("en"), english },
            { keys::appearance, std::string("dark"), chinese },
            { keys::language, std::string("en"), english },
            { keys::language, std::string("EN"), chinese },
            { keys::language, std::string("en"), english },
            { keys::language, std::string("en-US"), chinese },
            { keys::language, std::string("en"), english },
            { keys::language, std::string(), chinese },
            { keys::language, std::string("zh-Hans"), chinese },
            { keys::language, std::string("en"), english },
            { keys::language, true, chinese },
            { keys::language, std::string("en"), english },
            { keys::language, int64_t(5), chinese },
            { keys::appearance, std::string("light"),
                [](const AppModel& m) { return m.appearance() == AppAppearance::light; } },
            { keys::appearance, std::string("Light"),
                [](const AppModel& m) { return m.appearance() == AppAppearance::dark; } },
            { keys::reopenLastFolder, false,
                [](const AppModel& m) { return !m.reopenLastFolderOnLaunch(); } },
            { keys::reopenLastFolder, std::string("yes"),
                [](const AppModel& m) { return m.reopenLastFolderOnLaunch(); } },
            { keys::reopenLastFolder, int64_t(0),
                [](const AppModel& m) { return m.reopenLastFolderOnLaunch(); } },
            { keys::exportFormat, std::string("png"),
                [](const AppModel& m) { return m.exportFormat() == ExportFormat::png; } },
            { keys::exportFormat, std::string("jpg"),
                [](const AppModel& m) { return m.exportFormat() == ExportFormat::jpeg; } },
            { keys::exportTier, int64_t(2),
                [](const AppModel& m) { return m.exportTier() == ExportQualityTier::standard; } },
            { keys::exportTier, int64_t(0),
                [](const AppModel& m) { return m.exportTier() == ExportQualityTier::original; } },
            { keys::exportTier, int64_t(4),
                [](const AppModel& m) { return m.exportTier() == ExportQualityTier::ultra; } },
            { keys::exportTier, int64_t(-1),
                [](const AppModel& m) { return m.exportTier() == ExportQualityTier::ultra; } },
            { keys::exportTier, std::string("2"),
                [](const AppModel& m) { return m.exportTier() == ExportQualityTier::ultra; } },
            { keys::exportTier, 2.0,
                [](const AppModel& m) { return m.exportTier() == ExportQualityTier::ultra; } },
        };
        for (const SettingCase& c : cases) {
            // Each row gets a settings file of its own, so no key reaches the next row. The
            // directory and the settings are declared before the model and therefore outlive it,
            // which matters because the environment holds only a pointer to the settings.
            TempDir settingsHome;
            UserDefaults settings(settingsHome.file("settings.json"));
            settings.set(c.key, c.stored);
            AppEnvironment env = environment();
            env.defaults = &settings;
            AppModel m(env);
            EXPECT_TRUE(c.holds(m)) << c.key << " case " << (&c - cases.data());
            // An accepted value is written back as it was; a refused one is left alone, not
            // replaced by the default.
            EXPECT_EQ(settings.value(c.key), c.stored) << c.key;
        }
    }

    TEST_F(StartUpTest, settingsAreWrittenOnEveryAssignment)
    {
        AppModel& m = makeModel();
        int changes = 0;
        QObject::connect(&m, &AppModel::exportTierChanged, [&] { ++changes; });
        m.setExportTier(ExportQualityTier::original);
        // Assigning the same tier again must not emit the signal a second time, so the count below
        // stays at 1.
        m.setExportTier(ExportQualityTier::original);
        EXPECT_EQ(defaults->integer(keys::exportTier), 0);
        EXPECT_EQ(changes, 1);
        m.setLanguage(AppLanguage::english);
        EXPECT_EQ(defaults->string(keys::language), "en");
        m.setAppearance(AppAppearance::system);
        EXPECT_EQ(defaults->string(keys::appearance), "system");
        m.setReopenLastFolderOnLaunch(false);
        EXPECT_EQ(defaults->boolValue(keys::reopenLastFolder), false);
        m.setExportFormat(ExportFormat::png);
        EXPECT_EQ(defaults->string(keys::exportFormat), "png");
        EXPECT_EQ(L10n::language(), AppLanguage::english) << "the texts follow at once";
        // The folder name keeps the language of the moment the model was made.
        EXPECT_EQ(m.folderName(), "未打开文件夹");
        // L10n keeps its language after the model is gone, and other tests compare against Chinese
        // texts, so it has to be put back.
        m.setLanguage(AppLanguage::chinese);
    }

    TEST_F(StartUpTest, launchArgumentsChooseTheStartFolder)
    {
        const std::string p = makeFolder("P", {});
        const std::string last = makeFolder("Last", {});
        // This folder is never created, so the rows that use it show what happens when an argument
        // names something that does not exist.
        const std::string q = home.path() + "/Q";
        struct Case {
            std::vector<std::string> arguments;
            std::optional<std::string> opened;
        };
        // The value after --folder is used wherever the flag stands; otherwise the first argument
        // counts if it is a folder. In { p, "--folder" } the flag has no value, so p is taken,
        // while in { "-x", p } the option comes first and p is passed over. A missing folder or an
        // empty argument falls back to the last folder. A trailing slash is dropped from the path.
        const std::vector<Case> cases = {
            { { "--folder", p }, p },
            { { p }, p },
            { { p + "/" }, p },
            { { "-x", p }, last },
            { { p, "--folder" }, p },
            { { "--folder" }, last },
            { { "--folder", q }, last },
            { { q }, last },
            { { "--verbose", "--folder", p }, p },
            { { "" }, last },
        };
        for (const Case& c : cases) {
            // Set again for each row, because opening a folder records it as the last one and p
            // would otherwise carry over into the next row.
            defaults->set(keys::lastFolder, last);
            // The first argument is the program's own name, as in argv, and must not be taken for
            // a folder.
            arguments = { "/usr/bin/norvane" };
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            AppModel& m = makeModel();
            EXPECT_EQ(m.folderURL(), c.opened) << testing::PrintToString(c.arguments);
            EXPECT_FALSE(m.isLightboxOpen());
        }
    }

    TEST_F(StartUpTest, aRelativeArgumentIsTakenFromTheWorkingDirectory)
    {
        const std::string p = makeFolder("Relative/P", {});
        char previous[4096];
        ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
        // The working directory belongs to the whole process, so it is changed only around the
        // making of the model and restored before the expectation.
        ASSERT_EQ(::chdir((home.path() + "/Relative").c_str()), 0);
        // Taken from the Relative folder, "./P/../P" goes into P, back out and into P again, so it
        // must come out as the plain absolute path of P.
        arguments = { "norvane", "./P/../P" };
        AppModel& m = makeModel();
        ASSERT_EQ(::chdir(previous), 0);
        EXPECT_EQ(m.folderURL(), p);
    }

    TEST_F(StartUpTest, aVanishedLastFolderIsForgottenAndTheChooserDirectoryWaitsForTheNextStart)
    {
        // The chooser directory is stored as "~/x" and its tilde stands for HOME, so HOME has to
        // point to the temporary home in which x was made.
        ScopedEnv homeEnv("HOME", home.path());
        const std::string nav = makeFolder("x", {});
        defaults->set(keys::lastFolder, home.path() + "/gone");
        defaults->set(keys::lastChooserDirectory, "~/x");

        AppModel& first = makeModel();
        EXPECT_FALSE(first.folderURL());
        EXPECT_TRUE(first.isLightboxOpen());
        EXPECT_FALSE(defaults->contains(keys::lastFolder));

        // The first start removed the key of the vanished folder. With no last folder stored, this
        // start falls back to the chooser directory, and "~/x" comes out as the full path.
        AppModel& second = makeModel();
        EXPECT_EQ(second.folderURL(), nav);
        runtime->settle();
        // Opening it records it as the last folder.
        EXPECT_EQ(defaults->string(keys::lastFolder), nav);
    }

    TEST_F(StartUpTest, withReopeningOffOnlyAnArgumentOpensAFolder)
    {
        const std::string last = makeFolder("Last", {});
        const std::string p = makeFolder("P", {});
        defaults->set(keys::reopenLastFolder, false);
        defaults->set(keys::lastFolder, last);
        // Both remembered places hold an existing folder, so a model that used either of them in
        // spite of the setting would show it.
        defaults->set(keys::lastChooserDirectory, last);
        EXPECT_FALSE(makeModel().folderURL());
        // The last folder is ignored but not forgotten, so turning the setting on again can still
        // find it.
        EXPECT_EQ(defaults->string(keys::lastFolder), last);

        arguments = { "norvane", p };
        EXPECT_EQ(makeModel().folderURL(), p);
    }

    TEST_F(StartUpTest, recentFoldersKeepEveryGoodEntry)
    {
        nlohmann::json list = nlohmann::json::array();
        // Ten entries more than the list keeps: /f0 to /f29 remain in their order. Each also has a
        // key the reader does not know, which must not make the entry bad.
        for (int i = 0; i < 40; ++i)
            list.push_back({ { "path", "/f" + std::to_string(i) },
                { "name", "f" + std::to_string(i) }, { "photoCount", i },
                { "lastOpenedAt", i == 0 ? 0.0 : 1000.5 * i }, { "extra", true } });
        defaults->set(keys::recentFolders, bytes(list.dump()));
        AppModel& m = makeModel();
        ASSERT_EQ(m.recentFolders().size(), 30u);
        EXPECT_EQ(m.recentFolders()[29].path, "/f29");
        EXPECT_EQ(m.recentFolders()[1].photoCount, 1);
        // Dates count from 2001-01-01 UTC.
        EXPECT_EQ(m.recentFolders()[0].lastOpenedAt.timeIntervalSince1970(), 978307200.0);
        EXPECT_EQ(m.recentFolders()[1].lastOpenedAt.timeIntervalSinceReferenceDate, 1000.5);

        // A bad entry is skipped alone.
        const std::string good = R"({"path":"/a","name":"a","photoCount":1,"lastOpenedAt":0})";
        const std::string last = R"({"path":"/z","name":"z","photoCount":3,"lastOpenedAt":5})";
        // An element with a missing or wrongly typed field is dropped while its neighbours stay; a
        // count of 1.5 or "2" is as bad as none, and so are the bare 7 and null. If the text as a
        // whole is no array or no valid JSON, the list is simply empty.
        const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
            { "[" + good + R"(,{"path":"/b","name":"b","lastOpenedAt":0},)" + last + "]",
                { "/a", "/z" } }, // no photoCount
            { "[" + good + R"(,{"path":"/b","name":"b","photoCount":"2","lastOpenedAt":0}])",
                { "/a" } },
            { R"([{"path":"/b","name":"b","photoCount":1.5,"lastOpenedAt":0},)" + last + "]",
                { "/z" } },
            { "[" + good + R"(,{"path":"/b","name":"b","photoCount":2,"lastOpenedAt":"x"},7,null,)"
                    + last + "]",
                { "/a", "/z" } },
            { R"([{"path":"/a","name":"a","lastOpenedAt":0}])", {} },
            { R"({"path":"/a"})", {} },
            { "[", {} },
        };
        for (const auto& [json, paths] : cases) {
            defaults->set(keys::recentFolders, bytes(json));
            std::vector<std::string> loaded;
            // makeModel returns a reference to a model the fixture holds, so the list being walked
            // stays alive for the whole loop.
            for (const RecentFolder& folder : makeModel().recentFolders())
                loaded.push_back(folder.path);
            EXPECT_EQ(loaded, paths) << json;
            // Nothing is rewritten until the list changes.
            EXPECT_EQ(text(*defaults->bytes(keys::recentFolders)), json);
        }
        defaults->set(keys::recentFolders, std::string(list.dump()));
        EXPECT_TRUE(makeModel().recentFolders().empty()) << "a text instead of data";

        // The next save keeps the good entries of a list with a bad one.
        defaults->set(keys::recentFolders, bytes(cases[0].first));
        // Loading alone leaves the stored bytes as they were. Opening a folder changes the list
        // and so causes a save, which puts the new folder first and writes only the entries that
        // could be read: /a and /z, without /b.
        makeModel();
        const std::string opened = makeFolder("New", { "x.jpg" });
        open(opened);
        const std::optional<std::vector<RecentFolder>> stored
            = RecentFolder::decodeList(text(*defaults->bytes(keys::recentFolders)));
        ASSERT_TRUE(stored);
        std::vector<std::string> saved;
        for (const RecentFolder& folder : *stored)
            saved.push_back(folder.path);
        EXPECT_EQ(saved, (std::vector<std::string> { opened, "/a", "/z" }));
    }

    TEST_F(StartUpTest, theCatalogAndPresetsAreLoaded)
    {
        writeText(catalogPath(),
            R"({"version":2,"edits":{"/a.jpg":{"exposure":0.5,"status":"picked"}},"hiddenPhotoIDs":["/b.jpg"]})");
        AppModel& m = makeModel();
        ASSERT_TRUE(m.edits().contains("/a.jpg")) << readText(catalogPath());
        EXPECT_EQ(m.edit("/a.jpg").status, PhotoStatus::picked);
        // Asking for a photo without an entry gives a neutral edit and does not fail, so callers
        // need not check first.
        EXPECT_EQ(m.edit("/none.jpg"), PhotoEdit());
        EXPECT_FALSE(m.preferredPresetFolderID());
    }

    TEST_F(StartUpTest, aNewerToastRestartsThePeriod)
    {
        AppModel& m = makeModel();
        m.showToast("a");
        runtime->advance(std::chrono::milliseconds(1000));
        EXPECT_EQ(m.toastMessage(), "a");
        m.showToast("b");
        // The first toast was 1000 ms old when the second replaced it, so its own period would
        // have ended 600 ms into this step. The text must last 1600 ms from the second call: still
        // there at 1599, gone one millisecond later.
        runtime->advance(std::chrono::milliseconds(1599));
        EXPECT_EQ(m.toastMessage(), "b");
        runtime->advance(std::chrono::milliseconds(1));
        EXPECT_FALSE(m.toastMessage());
        // The first toast's timer must not be left behind either, or it could cut short a toast
        // shown later.
        EXPECT_EQ(runtime->pendingTimers(), 0u);
    }

    TEST_F(StartUpTest, aFailedSaveLeavesAMessageUntilTheNextGoodOne)
    {
        const std::string folder = home.path() + "/missing";
        AppEnvironment env = environment();
        env.stores.catalog = folder + "/catalog.json";
        AppModel m(env);
        // The folder above the file does not exist, so the write fails. saveNow does its work
        // before it returns, which is why the message can be read without running the runtime.
        m.saveNow();
        ASSERT_TRUE(m.catalogErrorMessage());
        const std::string prefix = L10n::format("保存编辑记录失败：%@", { "" });
        EXPECT_EQ(m.catalogErrorMessage()->substr(0, prefix.size()), prefix);
        EXPECT_GT(m.catalogErrorMessage()->size(), prefix.size()) << "the error's own text follows";
        // The whole text is fixed here: the prefix, the file's name without its folder, and the
        // cause. It holds only while L10n speaks Chinese.
        EXPECT_EQ(*m.catalogErrorMessage(),
            "保存编辑记录失败：无法写入「catalog.json」：没有这个文件或文件夹");

        files::createDirectories(folder);
        m.saveNow();
        EXPECT_FALSE(m.catalogErrorMessage());
        EXPECT_TRUE(files::exists(folder + "/catalog.json"));
    }

    // Nothing changes after a failed save, then the folder comes back: quitting still writes.
    TEST_F(StartUpTest, quittingAfterAFailedSaveTriesOnceMore)
    {
        const std::string folder = home.path() + "/missing";
        AppEnvironment env = environment();
        env.stores.catalog = folder + "/catalog.json";
        AppModel m(env);
        m.saveNow();
        ASSERT_TRUE(m.catalogErrorMessage());
        files::createDirectories(folder);
        // No edit has changed since the failure, so a flush that looked only for new changes would
        // write nothing. The failed save has to go on counting as unsaved.
        m.flushPendingSave();
        EXPECT_FALSE(m.catalogErrorMessage());
        EXPECT_TRUE(files::exists(folder + "/catalog.json"));
    }

} // namespace
} // namespace norvane::test
