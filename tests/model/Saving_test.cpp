#include "ModelTestSupport.h"

#include "Norvane/model/SettingsKeys.h"

#include "l10n/L10n.h"
#include "store/CatalogStore.h"

#include <thread>
#include <unistd.h>

namespace norvane::test {
namespace {

    class SavingTest : public ModelTest {
    protected:
        /// A model over a folder of three photos with the first one current.
        AppModel& openShoot()
        {
            AppModel& m = makeModel();
            open(makeFolder("Shoot", { "a.jpg", "b.jpg", "c.jpg" }));
            m.handlePhotoClick(idOf("a.jpg"), false);
            runtime->settle();
            return m;
        }

        PhotoStatus storedStatus(const std::string& name)
        {
            const auto edits = CatalogStore(catalogPath()).loadSnapshot().edits;
            auto entry = edits.find(idOf(name));
            return entry == edits.end() ? PhotoStatus::undecided : entry->second.status;
        }

        /// Runs the queued saves on a thread of their own, as the saving thread does.
        void runSavesElsewhere()
        {
            std::thread([this] { runtime->runBackground(); }).join();
        }
    };

    TEST_F(SavingTest, aMarkIsWrittenOffTheMainThreadNewestFirstAndAFailureComesBack)
    {
        AppModel& m = openShoot();
        runtime->holdSaves = true;
        m.setStatus(PhotoStatus::picked);
        m.setStatus(PhotoStatus::rejected);
        EXPECT_EQ(runtime->pendingBackground(), 1u) << "one write serves both marks";
        EXPECT_EQ(storedStatus("a.jpg"), PhotoStatus::undecided) << "the main thread only copies";

        runSavesElsewhere();
        EXPECT_EQ(storedStatus("a.jpg"), PhotoStatus::rejected);

        // A failed write reaches the status line through a hop to the main thread, and the next
        // good one clears it.
        files::removeFile(catalogPath());
        files::createDirectories(catalogPath()); // a folder under the name cannot be replaced
        m.setStatus(PhotoStatus::picked);
        runSavesElsewhere();
        EXPECT_FALSE(m.catalogErrorMessage()) << "not before the hop";
        runtime->runMain();
        ASSERT_TRUE(m.catalogErrorMessage());
        EXPECT_EQ(
            m.catalogErrorMessage()->rfind(L10n::format("保存编辑记录失败：%@", { "" }), 0), 0u);

        ::rmdir(catalogPath().c_str());
        m.setStatus(PhotoStatus::rejected);
        runSavesElsewhere();
        runtime->runMain();
        EXPECT_FALSE(m.catalogErrorMessage());
        EXPECT_EQ(storedStatus("a.jpg"), PhotoStatus::rejected);
    }

    TEST_F(SavingTest, quittingWritesTheLastStateWhileASaveWaits)
    {
        AppModel& m = openShoot();
        runtime->holdSaves = true;
        m.setStatus(PhotoStatus::picked);
        m.flushPendingSave();
        EXPECT_EQ(storedStatus("a.jpg"), PhotoStatus::picked) << "aboutToQuit";

        m.handlePhotoClick(idOf("b.jpg"), false);
        m.setStatus(PhotoStatus::rejected);
        model.reset();
        EXPECT_EQ(CatalogStore(catalogPath()).loadSnapshot().edits.size(), 2u) << "destruction";
        // The saving lane's jobs that are still queued find nothing left to do.
        files::removeFile(catalogPath());
        runSavesElsewhere();
        EXPECT_FALSE(files::exists(catalogPath()));
    }

    TEST_F(SavingTest, anUnreadableCatalogIsAnnouncedOnceWithWhereItWasKept)
    {
        const std::string bad = R"({"version":2,"edits":{"/a.jpg":{"status":7}}})";
        const std::vector<std::pair<AppLanguage, std::string>> languages
            = { { AppLanguage::chinese, "无法读取编辑记录" },
                  { AppLanguage::english, "Could not read the edits" } };
        for (const auto& [language, title] : languages) {
            SCOPED_TRACE(title);
            // The interface language is read from the standard settings.
            UserDefaults::standard().set(settingskeys::language, std::string(rawValue(language)));
            files::createDirectories(files::deletingLastPathComponent(catalogPath()));
            writeText(catalogPath(), bad);
            AppModel& m = makeModel();
            EXPECT_TRUE(m.edits().empty());
            ASSERT_TRUE(m.alert());
            EXPECT_EQ(m.alert()->title, title);
            // The message names the file the bytes were kept in.
            const std::string message = m.alert()->message;
            const std::size_t start = message.find(catalogPath() + ".unreadable-");
            ASSERT_NE(start, std::string::npos) << message;
            std::size_t end = start;
            while (end < message.size() && message[end] != '"' && message.compare(end, 3, "”")
                && message.compare(end, 3, "」"))
                ++end;
            EXPECT_EQ(readText(message.substr(start, end - start)), bad);
            EXPECT_FALSE(files::exists(catalogPath()));

            // Once: the next start finds nothing to tell.
            EXPECT_FALSE(makeModel().alert());
            files::removeFile(message.substr(start, end - start));
        }
        UserDefaults::standard().remove(settingskeys::language);
    }

} // namespace
} // namespace norvane::test
