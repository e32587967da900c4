/*
 * Tests the two-language text table and what is built on it: key lookup, placeholder filling,
 * counts, byte sizes and error messages. The Chinese text is itself the key, so Chinese output is
 * the key with its arguments filled in, while English comes from a table row. The language is one
 * setting shared by the whole process and read at each call; tests that switch it use a fixture
 * that saves and restores it. Some tests walk every table row to check rules that a new row must
 * also meet, others compare fixed inputs with exact expected strings.
 */
#include "l10n/ErrorText.h"
#include "l10n/L10n.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace norvane {
namespace {

    // Sets the language for one test and puts back the one before.
    class L10nTest : public testing::Test {
    protected:
        // Runs before each test body, so the value saved is the language that was in force before
        // the test switched anything.
        void SetUp() override { m_saved = L10n::language(); }
        // GoogleTest calls this even after a failed ASSERT has left the body early, so a failing
        // test does not pass its language on to the next one.
        void TearDown() override { L10n::setLanguage(m_saved); }

        static void useEnglish() { L10n::setLanguage(AppLanguage::english); }
        static void useChinese() { L10n::setLanguage(AppLanguage::chinese); }

    private:
        // The initial value is only a placeholder; SetUp overwrites it before a test body runs.
        AppLanguage m_saved = AppLanguage::chinese;
    };

    // Counts the "%@" marks in a text. The search resumes two characters on, just past the mark
    // found, so "%@：%@" gives 2 and a text without marks gives 0.
    std::size_t countPlaceholders(std::string_view text)
    {
        std::size_t count = 0;
        for (auto at = text.find("%@"); at != std::string_view::npos; at = text.find("%@", at + 2))
            ++count;
        return count;
    }

    // Every "%" with the characters of its printf conversion ("%02d", "%d"); "%@" and a "%" that
    // starts no conversion ("100% /") are skipped.
    std::vector<std::string> printfConversions(std::string_view text)
    {
        std::vector<std::string> conversions;
        // The search resumes one character after each "%", whether or not it began a conversion.
        // For "%02d.%d月" this collects "%02d" and then "%d", in text order.
        for (std::size_t at = text.find('%'); at != std::string_view::npos;
             at = text.find('%', at + 1)) {
            std::size_t end = at + 1;
            // Skips the width digits, if there are any. The bounds check comes first because a
            // text may end in "%" or in digits.
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
            // Only a lowercase letter right after the digits makes a conversion, and just that one
            // letter is taken. In "100% /" a space follows the "%" and in "%@" an "@", so neither
            // is collected.
            if (end < text.size() && text[end] >= 'a' && text[end] <= 'z')
                conversions.emplace_back(text.substr(at, end - at + 1));
        }
        return conversions;
    }

    // Checks the rules for the whole table, so a new or edited row is covered without a test of
    // its own.
    TEST(L10nTable, RowsAreUniqueAndKeepTheirPlaceholders)
    {
        const auto rows = L10n::rows();
        // An exact count: adding or removing a row means changing this number too.
        EXPECT_EQ(rows.size(), 385u);
        // The lookup table keeps one row per key, so a repeated key would shrink it.
        EXPECT_EQ(L10n::tableSize(), rows.size());
        for (const L10n::Row& row : rows) {
            SCOPED_TRACE(std::string(row.key));
            EXPECT_FALSE(row.key.empty());
            EXPECT_FALSE(row.english.empty());
            // The arguments are the same in both languages, so a row whose sides differ in the
            // number of "%@" would show a bare mark or lose an argument in one of them.
            EXPECT_EQ(countPlaceholders(row.key), countPlaceholders(row.english));
            // Compares the lists in order as well as in content, since printf arguments are
            // matched by position and a swapped or changed conversion would read the wrong one.
            EXPECT_EQ(printfConversions(row.key), printfConversions(row.english));
            // Shortcuts and the file browser are named as on this desktop.
            for (std::string_view foreign : { "⌘", "访达", "Finder" }) {
                EXPECT_EQ(row.key.find(foreign), std::string_view::npos) << foreign;
                EXPECT_EQ(row.english.find(foreign), std::string_view::npos) << foreign;
            }
        }
    }

    TEST(AppLanguage, RawValuesAndTitles)
    {
        // Fatal on a mismatch, because the next lines index the first two entries.
        ASSERT_EQ(allAppLanguages.size(), 2u);
        EXPECT_EQ(allAppLanguages[0], AppLanguage::chinese);
        EXPECT_EQ(allAppLanguages[1], AppLanguage::english);
        EXPECT_EQ(rawValue(AppLanguage::chinese), "zh-Hans");
        EXPECT_EQ(rawValue(AppLanguage::english), "en");
        EXPECT_EQ(title(AppLanguage::chinese), "中文");
        EXPECT_EQ(title(AppLanguage::english), "English");
        // Round trip: each language must be found again from its own raw value.
        for (AppLanguage language : allAppLanguages)
            EXPECT_EQ(appLanguageFromRawValue(rawValue(language)), language);
        // Raw values match exactly: case counts, blanks are not trimmed, and neither a region
        // ("en-US") nor a shortened tag ("zh") is accepted.
        for (std::string_view other : { "EN", "en-US", "zh", "zh-hans", "", " en" })
            EXPECT_EQ(appLanguageFromRawValue(other), std::nullopt) << other;
    }

    // Switches back and forth within one test, so a text remembered from an earlier call in the
    // other language would show up as a wrong result.
    TEST_F(L10nTest, LanguageIsReadAtEveryCall)
    {
        useEnglish();
        EXPECT_EQ(L10n::language(), AppLanguage::english);
        EXPECT_EQ(L10n::t("导出完成"), "Export Complete");
        EXPECT_EQ(L10n::folderCount(2), "2 folders");
        useChinese();
        EXPECT_EQ(L10n::language(), AppLanguage::chinese);
        EXPECT_EQ(L10n::t("导出完成"), "导出完成");
        EXPECT_EQ(L10n::folderCount(2), "2 个文件夹");
        useEnglish();
        EXPECT_EQ(L10n::t("导出完成"), "Export Complete");
    }

    TEST_F(L10nTest, EnglishRows)
    {
        useEnglish();
        const std::pair<std::string_view, std::string_view> cases[] = {
            { "取消", "Cancel" },
            { "好", "OK" },
            { "确定", "OK" },
            { "色温", "Temp" },
            { "未打开文件夹", "No Folder Open" },
            { "导出全部…", "Export All…" },
            { "在文件管理器中显示", "Reveal in File Manager" },
            { "删除选中的废片（Backspace）", "Delete selected rejected photos (Backspace)" },
            { "点击循环切换 100% / 150% / 200%", "Click to cycle 100% / 150% / 200%" },
            { "%02d.%d月", "%02d.%d" },
            { L10n::makerLineKey, "Maker: Lin Ye" },
            { "程序删除：只从程序中移除，硬盘上的文件保留。\n"
              "硬盘删除：从程序中移除，并把硬盘上的文件永久删除，无法撤销。",
                "Remove from app: removes it from the app only; the file stays on disk.\n"
                "Delete from disk: removes it from the app and permanently deletes the file; this "
                "cannot be undone." },
        };
        for (const auto& [key, english] : cases)
            EXPECT_EQ(L10n::t(key), english) << key;
    }

    // A missing row is no error: the key itself is the answer, also in English, and an empty key
    // gives an empty text.
    TEST_F(L10nTest, KeyWithoutRowComesBackUnchanged)
    {
        for (bool english : { false, true }) {
            english ? useEnglish() : useChinese();
            EXPECT_EQ(L10n::t("没有这一行"), "没有这一行");
            EXPECT_EQ(L10n::t(""), "");
            // Near misses are other keys: a half-width colon, a dropped ellipsis.
            EXPECT_EQ(L10n::t("筛选:%@"), "筛选:%@");
            EXPECT_EQ(L10n::t("导出全部"), "导出全部");
        }
    }

    TEST_F(L10nTest, FormatFillsPlaceholdersLeftToRight)
    {
        struct Case {
            std::string_view key;
            // The list only points at its strings. They live as long as the local array of cases,
            // so a Case copied out of this test would be left with a dangling list.
            std::initializer_list<std::string_view> args;
            std::string_view chinese;
            std::string_view english;
        };
        // Filling is a single pass over the text: an argument put in is not searched again, so
        // "a%@b" followed by "c" gives "a%@b：c" and the "c" does not land inside the name.
        const Case cases[] = {
            { "%@：%@", { "a", "b" }, "a：b", "a: b" },
            // A placeholder without an argument stays; a surplus argument is dropped.
            { "%@：%@", { "a" }, "a：%@", "a: %@" },
            { "已应用「%@」", { "x", "y" }, "已应用「x」", "Applied “x”" },
            { "%@ 张", {}, "%@ 张", "%@ photos" },
            // English counts of one photo are singular; Chinese has no plural.
            { "%@ 张", { "1" }, "1 张", "1 photo" },
            { "共 %@ 张", { "1" }, "共 1 张", "1 photo" },
            { "共 %@ 张", { "12" }, "共 12 张", "12 photos" },
            { "导出 %@ 张", { "1" }, "导出 1 张", "Export 1" },
            // A name that itself contains "%@" is shown as typed.
            { "%@：%@", { "a%@b", "c" }, "a%@b：c", "a%@b: c" },
            { "已应用「%@」", { "%@" }, "已应用「%@」", "Applied “%@”" },
            { "%@ 副本", { "" }, " 副本", " copy" },
            { "确定要取消这次导出吗？已经完成的 %@ 张会保留在「%@」中，剩余照片不会再导出。",
                { "3", "Out" },
                "确定要取消这次导出吗？已经完成的 3 张会保留在「Out」中，剩余照片不会再导出。",
                "Cancel this export? The 3 completed photos will remain in “Out”; remaining photos "
                "will "
                "not be exported." },
            // Only "%@" is a placeholder.
            { "%02d.%d月", { "x" }, "%02d.%d月", "%02d.%d" },
            { "没有这一行 %@", { "x" }, "没有这一行 x", "没有这一行 x" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.key));
            useChinese();
            EXPECT_EQ(L10n::format(c.key, c.args), c.chinese);
            useEnglish();
            EXPECT_EQ(L10n::format(c.key, c.args), c.english);
        }
    }

    TEST_F(L10nTest, EveryEnglishCountOfOneIsSingular)
    {
        // Only English has singular and plural wording, so the table is walked in that language.
        useEnglish();
        // Every row, each count filled with 1: no "1 photos", "1 dark photos", "1 presets".
        const std::regex plural(R"((^|\D)1 (\w+ )?(photos|presets|folders)\b)");
        // The key tells how many arguments a row takes. The switch is needed because the length of
        // a braced argument list is fixed when the test is compiled.
        for (const L10n::Row& row : L10n::rows()) {
            std::string text;
            switch (countPlaceholders(row.key)) {
            case 1:
                text = L10n::format(row.key, { "1" });
                break;
            case 2:
                text = L10n::format(row.key, { "1", "1" });
                break;
            case 3:
                text = L10n::format(row.key, { "1", "1", "1" });
                break;
            // Rows without a placeholder hold no count to check. A row with more than three would
            // also end up here and needs a case of its own to be covered.
            default:
                continue;
            }
            // The pattern wants a non-digit or the start of the text before the 1, so "11 photos"
            // is not taken for a wrong plural; the optional word in between catches "1 dark
            // photos".
            EXPECT_FALSE(std::regex_search(text, plural)) << text;
        }

        struct Case {
            std::string_view key;
            std::initializer_list<std::string_view> args;
            std::string_view english;
        };
        // The search above only finds wrong plurals; these cases pin the full wording, including
        // the verb in "The failed photo remains" and the mix of one singular and one plural count
        // in a text.
        const Case cases[] = {
            { "%@/共%@张", { "1", "1" }, "1 / 1 photo" },
            { "%@/共%@张", { "1", "12" }, "1 / 12 photos" },
            { "将从选中的照片中处理 %@ 张标记为「废片」的照片；其他照片不会被处理。", { "1" },
                "Will process 1 photo marked Rejected among the selection; others are unchanged." },
            // Each count of a text decides its own wording.
            { "已从硬盘删除 %@ 张，%@ 张失败。失败的照片仍保留在程序中。", { "1", "1" },
                "Deleted 1 photo from disk; 1 failed. The failed photo remains in the app." },
            { "已从硬盘删除 %@ 张，%@ 张失败。失败的照片仍保留在程序中。", { "1", "2" },
                "Deleted 1 photo from disk; 2 failed. Failed photos remain in the app." },
            { "已从硬盘删除 %@ 张，%@ 张失败。失败的照片仍保留在程序中。", { "11", "1" },
                "Deleted 11 photos from disk; 1 failed. The failed photo remains in the app." },
            // Only the count argument counts; a name "1" changes nothing.
            { "确定要取消这次导出吗？已经完成的 %@ 张会保留在「%@」中，剩余照片不会再导出。",
                { "2", "1" },
                "Cancel this export? The 2 completed photos will remain in “1”; remaining photos "
                "will not be exported." },
        };
        for (const Case& c : cases)
            EXPECT_EQ(L10n::format(c.key, c.args), c.english) << c.key;
        useChinese();
        EXPECT_EQ(L10n::format("%@/共%@张", { "1", "1" }), "1/共1张");
    }

    TEST_F(L10nTest, CommonSystemErrorsHaveATextInBothLanguages)
    {
        for (int code : { ENOENT, EACCES, EPERM, EROFS, ENOSPC, ENOTDIR, EISDIR, EEXIST, ENOMEM }) {
            SCOPED_TRACE(code);
            // The key is also the Chinese text of the cause, which is why the Chinese result is
            // compared with it directly.
            const std::string_view key = errorCauseKey(code);
            ASSERT_FALSE(key.empty());
            useChinese();
            EXPECT_EQ(errorCause(code), key);
            useEnglish();
            // A key without a row would come back unchanged in English as well, so a differing
            // text shows that the row exists.
            EXPECT_NE(errorCause(code), key) << "a row in the table";
        }
        // A rare cause keeps the system's own text.
        EXPECT_TRUE(errorCauseKey(EBUSY).empty());
        useChinese();
        EXPECT_EQ(errorCause(EBUSY), systemErrorText(EBUSY));
    }

    TEST_F(L10nTest, FileErrorsAreShownWithTheFilesNameAndTheirCauseInTheLanguageOfTheMoment)
    {
        // The process id keeps test programs running at the same time out of each other's folders.
        const std::filesystem::path root
            = std::filesystem::temp_directory_path() / ("l10n-errors-" + std::to_string(getpid()));
        // Creates the root along with the subfolder, so it must come before the file is written;
        // both are what the failing calls below run into.
        std::filesystem::create_directories(root / "folder");
        files::writeFileAtomically((root / "plain.jpg").string(), "x");
        struct Case {
            const char* what;
            // Runs only inside the loop, after the language is set, and uses the root folder by
            // reference.
            std::function<void()> fail;
            std::string_view chinese;
            std::string_view english;
            // The cause alone, without the part that names the action and file. For errors that
            // have no such part it equals the whole message.
            std::string_view chineseReason;
        };
        const Case cases[] = {
            { "a folder under a file",
                [&] { files::createDirectories((root / "plain.jpg" / "sub").string()); },
                "无法创建文件夹「sub」：不是文件夹", "Could not create folder “sub”: Not a folder",
                "不是文件夹" },
            { "a write into a folder that is not there",
                [&] {
                    files::writeFileAtomically((root / "gone" / "catalog.json").string(), "{}");
                },
                "无法写入「catalog.json」：没有这个文件或文件夹",
                "Could not write “catalog.json”: No such file or folder", "没有这个文件或文件夹" },
            { "a name that is taken",
                [&] { files::writeFileExclusively((root / "plain.jpg").string(), "y"); },
                "无法写入「plain.jpg」：已有同名的文件",
                "Could not write “plain.jpg”: A file with that name already exists",
                "已有同名的文件" },
            { "a folder where a photo was", [&] { files::removeFile((root / "folder").string()); },
                "无法删除「folder」：是一个文件夹", "Could not remove “folder”: Is a folder",
                "是一个文件夹" },
            { "no memory", [] { throw std::bad_alloc(); }, "内存不足", "Out of memory",
                "内存不足" },
            { "an error of its own words", [] { throw FileError("not a regular file"); },
                "not a regular file", "not a regular file", "not a regular file" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            useChinese();
            try {
                c.fail();
                // Reached only when the call did not throw. It marks the test as failed but lets
                // the remaining cases run.
                ADD_FAILURE() << "no error";
            } catch (const std::exception& error) {
                EXPECT_EQ(errorMessage(error), c.chinese);
                EXPECT_EQ(errorReason(error), c.chineseReason);
                // Made in one language, shown in the other.
                useEnglish();
                // The same exception object is asked again after the switch, so a message fixed in
                // Chinese at the throw would fail here.
                EXPECT_EQ(errorMessage(error), c.english);
            }
        }
        // With an error code the cleanup reports trouble there instead of throwing, so a leftover
        // folder does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // In English only 1 takes the singular, so 0 reads "0 folders".
    TEST_F(L10nTest, FolderCount)
    {
        useEnglish();
        EXPECT_EQ(L10n::folderCount(0), "0 folders");
        EXPECT_EQ(L10n::folderCount(1), "1 folder");
        EXPECT_EQ(L10n::folderCount(12), "12 folders");
        useChinese();
        EXPECT_EQ(L10n::folderCount(0), "0 个文件夹");
        EXPECT_EQ(L10n::folderCount(1), "1 个文件夹");
        EXPECT_EQ(L10n::folderCount(12), "12 个文件夹");
    }

    TEST_F(L10nTest, ByteCountIsTheSameInBothLanguages)
    {
        // Units step by 1000, not 1024. KB is shown without decimals, MB with at most one and
        // larger units with at most two, trailing zeros dropped; halves round away from zero, so
        // 1'500 gives "2 KB" and 1'205'000'000 gives "1.21 GB". Negative sizes follow the same
        // rules, and INT64_MIN is included because its magnitude does not fit in int64_t.
        const std::pair<int64_t, std::string_view> cases[] = {
            { 0, "Zero KB" },
            { 1, "1 byte" },
            { 2, "2 bytes" },
            { 999, "999 bytes" },
            { 1000, "1 KB" },
            { 1499, "1 KB" },
            { 1500, "2 KB" },
            { 10'500, "11 KB" },
            { 999'499, "999 KB" },
            // Rounding up to 1000 of a unit moves to the next unit.
            { 999'500, "1 MB" },
            { 1'000'000, "1 MB" },
            { 1'050'000, "1.1 MB" },
            { 1'500'000, "1.5 MB" },
            { 123'456'789, "123.5 MB" },
            { 999'950'000, "1 GB" },
            { 1'000'000'000, "1 GB" },
            { 1'205'000'000, "1.21 GB" },
            { 1'250'000'000, "1.25 GB" },
            { 1'500'000'000, "1.5 GB" },
            { 1'050'000'000, "1.05 GB" },
            { 12'345'678'987, "12.35 GB" },
            { 1'000'000'000'000, "1 TB" },
            { 2'340'000'000'000'000, "2.34 PB" },
            { INT64_MAX, "9.22 EB" },
            { -1, "-1 byte" },
            { -2, "-2 bytes" },
            { -1'023, "-1 KB" },
            { -12'345'678'987, "-12.35 GB" },
            { INT64_MIN, "-9.22 EB" },
        };
        for (bool english : { false, true }) {
            english ? useEnglish() : useChinese();
            for (const auto& [bytes, text] : cases)
                EXPECT_EQ(L10n::byteCount(bytes), text) << bytes;
        }
    }

    TEST_F(L10nTest, ConcurrentFirstEnglishLookups)
    {
        // Set before the threads start and left alone until they are joined, so every lookup runs
        // in English.
        useEnglish();
        // Sized up front and not resized afterwards: each thread writes only its own element, so
        // the writes need no lock.
        std::vector<std::string> results(8);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < results.size(); ++i)
            threads.emplace_back(
                [&results, i] { results[i] = L10n::format("已导入 %@ 个预设", { "4" }); });
        // All threads must be finished before the results are read, and a thread still joinable
        // when destroyed would end the program.
        for (std::thread& thread : threads)
            thread.join();
        for (const std::string& result : results)
            EXPECT_EQ(result, "Imported 4 presets");
    }

} // namespace
} // namespace norvane
