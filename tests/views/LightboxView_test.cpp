/*
 * Tests the lightbox page from its static text and grouping helpers up to clicks and drops in a
 * shown window. The helper tests pass dates and languages straight in. The fixture tests store a
 * recent list, build a model and a page over it, send input to the page and then check both the
 * widgets and the model. Opening a folder finishes in the background, so those tests settle the
 * runtime before they look at the folder, and they ask for the cards again after a change because
 * the list is rebuilt.
 */
#include "LightboxTestSupport.h"

#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/controls/TopBarButton.h"
#include "Norvane/window/LightboxView.h"
#include "Norvane/window/RecentFolderCard.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QUrl>

#include <cmath>
#include <limits>

namespace norvane {
namespace {

    using viewtest::localDate;
    using viewtest::recent;

    // Reduces a group to its paths, so a failed comparison prints a short list that also shows the
    // order.
    std::vector<std::string> paths(const RecentMonthGroup& group)
    {
        std::vector<std::string> out;
        for (const RecentFolder& folder : group.folders)
            out.push_back(folder.path);
        return out;
    }

    // Groups appear in the order in which their month first occurs in the list, and folders keep
    // list order inside a group. The input is not sorted by date: /p/c is from March but follows a
    // February folder, and still lands beside /p/a in the first group.
    TEST(LightboxMonthGroups, InterleavedMonthsJoinTheirFirstGroupInListOrder)
    {
        // The group titles follow the current interface language, so it is fixed here and does not
        // depend on a default.
        viewtest::ScopedLanguage chinese(AppLanguage::chinese);
        const std::vector<RecentFolder> folders {
            recent("/p/a", localDate(2025, 3, 20)),
            recent("/p/b", localDate(2025, 2, 28)),
            recent("/p/c", localDate(2025, 3, 1)),
            recent("/p/d", localDate(2024, 3, 9)), // same month, other year
            recent("/p/e", localDate(2025, 2, 1, 0, 1)),
        };
        const std::vector<RecentMonthGroup> groups = LightboxView::monthGroups(folders);
        ASSERT_EQ(groups.size(), 3u);
        EXPECT_EQ(groups[0].title, "25.3月");
        EXPECT_EQ(paths(groups[0]), (std::vector<std::string> { "/p/a", "/p/c" }));
        EXPECT_EQ(groups[1].title, "25.2月");
        EXPECT_EQ(paths(groups[1]), (std::vector<std::string> { "/p/b", "/p/e" }));
        EXPECT_EQ(groups[2].title, "24.3月");
        EXPECT_EQ(paths(groups[2]), (std::vector<std::string> { "/p/d" }));
        // The id is the title followed by the path of the first folder, and the title alone when
        // the group is empty.
        EXPECT_EQ(groups[0].id(), "25.3月/p/a");
        EXPECT_EQ((RecentMonthGroup { "25.3月", {} }).id(), "25.3月");
        EXPECT_TRUE(LightboxView::monthGroups({}).empty());
    }

    // Dates that cannot be turned into a calendar day must neither crash the grouping nor drop the
    // folder. They share the pair (0, 1), so the NaN and the infinite date end up in one group
    // although a valid date stands between them.
    TEST(LightboxMonthGroups, ADateWithoutCalendarFieldsCountsAsYearZeroJanuary)
    {
        viewtest::ScopedLanguage chinese(AppLanguage::chinese);
        const Date broken { std::numeric_limits<double>::quiet_NaN() };
        EXPECT_EQ(LightboxView::yearMonth(broken), std::make_pair(0, 1));
        const std::vector<RecentMonthGroup> groups = LightboxView::monthGroups(
            { recent("/p/x", broken), recent("/p/y", localDate(2025, 3, 2)),
                recent("/p/z", Date { std::numeric_limits<double>::infinity() }) });
        ASSERT_EQ(groups.size(), 2u);
        // Year 0 is written with two digits, giving 00.
        EXPECT_EQ(groups[0].title, "00.1月");
        EXPECT_EQ(paths(groups[0]), (std::vector<std::string> { "/p/x", "/p/z" }));
    }

    TEST(LightboxMonthGroups, TitlesAndCardDatesInBothLanguages)
    {
        struct Case {
            int year, month;
            const char* chinese;
            const char* english;
        };
        // The Chinese title keeps the last two digits of the year, padded with a zero: 2009 gives
        // 09 and 2100 gives 00. The month is not padded. English spells out the full year.
        for (const Case& c : std::vector<Case> {
                 { 2025, 3, "25.3月", "Mar 2025" },
                 { 2025, 2, "25.2月", "Feb 2025" },
                 { 2009, 12, "09.12月", "Dec 2009" },
                 { 2100, 1, "00.1月", "Jan 2100" },
             }) {
            EXPECT_EQ(LightboxView::monthTitle(c.year, c.month, AppLanguage::chinese), c.chinese);
            EXPECT_EQ(LightboxView::monthTitle(c.year, c.month, AppLanguage::english), c.english);
        }
        // No calendar date for year 0: English falls back to the current month.
        EXPECT_EQ(LightboxView::monthTitle(0, 1, AppLanguage::english),
            QLocale(QLocale::English, QLocale::UnitedStates)
                .toString(QDate::currentDate(), QStringLiteral("MMM yyyy"))
                .toStdString());
        {
            // Covers the overload without a language argument, which follows the current language.
            // The inner scope ends before the next check, and its destructor sets Chinese, so the
            // same call then gives the Chinese title.
            viewtest::ScopedLanguage english(AppLanguage::english);
            EXPECT_EQ(LightboxView::monthTitle(2025, 3), "Mar 2025");
        }
        EXPECT_EQ(LightboxView::monthTitle(2025, 3), "25.3月");

        // One time after noon and one before ten show the difference in clocks. English uses
        // twelve hours without a leading zero, 3:07 PM and 9:30 AM; Chinese uses twenty-four hours
        // with one, 15:07 and 09:30.
        const Date afternoon = localDate(2025, 3, 5, 15, 7);
        const Date morning = localDate(2024, 11, 23, 9, 30);
        EXPECT_EQ(LightboxView::cardDateText(afternoon, AppLanguage::english), "Mar 5, 3:07 PM");
        EXPECT_EQ(LightboxView::cardDateText(afternoon, AppLanguage::chinese), "3月5日 15:07");
        EXPECT_EQ(LightboxView::cardDateText(morning, AppLanguage::english), "Nov 23, 9:30 AM");
        EXPECT_EQ(LightboxView::cardDateText(morning, AppLanguage::chinese), "11月23日 09:30");
        // Unlike a month title, which falls back to a substitute date, the card text is left empty
        // when there is no valid date.
        EXPECT_EQ(LightboxView::cardDateText(
                      Date { std::numeric_limits<double>::quiet_NaN() }, AppLanguage::english),
            "");
    }

    // Puts a real page over a temporary model and offers helpers that send it drags as events, so
    // no drag from the desktop is needed.
    class LightboxViewTest : public viewtest::ViewModelTest {
    protected:
        /// The page in a shown window, over a model that starts with these recent folders.
        LightboxView& page(const std::vector<RecentFolder>& folders, QSize size = QSize(1100, 720))
        {
            // Must come before makeModel(), which reads the stored list when the model starts.
            storeRecentFolders(folders);
            makeModel();
            window = viewtest::shownWindow(size);
            // The window owns the page. The raw pointer is for convenience and is valid just as
            // long as that window.
            view = new LightboxView(model.get(), window.get());
            view->resize(size);
            view->show();
            QCoreApplication::processEvents();
            return *view;
        }

        /// Mime data of a drag of these file locations.
        static std::unique_ptr<QMimeData> fileDrag(const std::vector<std::string>& files)
        {
            auto mime = std::make_unique<QMimeData>();
            QList<QUrl> urls;
            // The paths are turned into file URLs without looking at the disk, so a test may name
            // a file that does not exist.
            for (const std::string& file : files)
                urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
            mime->setUrls(urls);
            return mime;
        }

        /// Sends a drag over the page and drops it; returns the action the page settled on.
        Qt::DropAction dragAndDrop(const QMimeData& mime, Qt::DropActions offered)
        {
            const QPointF at(200, 300);
            // Events are sent directly and handled before sendEvent() returns, so the state can be
            // checked on the next line. The mime data is held by pointer and must outlive both
            // events.
            QDragEnterEvent enter(at.toPoint(), offered, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(view, &enter);
            EXPECT_TRUE(enter.isAccepted());
            EXPECT_TRUE(view->isDropTargeted());
            QDropEvent drop(at, offered, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(view, &drop);
            EXPECT_TRUE(drop.isAccepted());
            // The highlight has to go with the drop itself, so it is checked before the runtime
            // settles and not after the folder has loaded.
            EXPECT_FALSE(view->isDropTargeted());
            runtime->settle();
            // Read from the drop event, where the page records its choice among the offered
            // actions.
            return drop.dropAction();
        }

        // Owns the page through Qt's parent relation; resetting it deletes the page and its cards.
        std::unique_ptr<QWidget> window;
        LightboxView* view = nullptr;
    };

    // At the default height of 720 the footer's last pixel row is 720 - 26 - 1 = 693. The final 1
    // is there because QRect::bottom() is y + height - 1, the last row inside the rectangle.
    TEST_F(LightboxViewTest, EmptyListShowsTheDashedCardAndPushesTheFooterDown)
    {
        LightboxView& v = page({});
        EXPECT_TRUE(v.emptyStateView()->isVisible());
        EXPECT_FALSE(v.recentListView()->isVisible());
        EXPECT_GE(v.emptyStateView()->height(), 260);
        // The footer sits at the bottom padding, below a gap the spacer fills.
        EXPECT_EQ(v.footerView()->geometry().bottom(), v.height() - 26 - 1);
        // A gap above 100 shows that spare height goes between the card and the footer, and that
        // the footer does not simply follow the card.
        EXPECT_GT(v.footerView()->y() - v.emptyStateView()->geometry().bottom(), 100);
    }

    // The list is given as March, February, March, so the page has to regroup it: two sections,
    // and cards in the order a, c, b.
    TEST_F(LightboxViewTest, SectionsCardsAndCountsFollowTheRecentList)
    {
        const std::string a = makeFolder("Trip", {});
        const std::string b = makeFolder("Studio", {});
        const std::string c = makeFolder("Garden", {});
        LightboxView& v = page({ recent(a, localDate(2025, 3, 20, 18, 45), 42),
            recent(b, localDate(2025, 2, 10)), recent(c, localDate(2025, 3, 2)) });
        EXPECT_FALSE(v.emptyStateView()->isVisible());
        EXPECT_TRUE(v.recentListView()->isVisible());
        EXPECT_EQ(v.sectionTitles(), (std::vector<std::string> { "25.3月", "25.2月" }));

        const std::vector<RecentFolderCard*> cards = v.folderCards();
        ASSERT_EQ(cards.size(), 3u);
        EXPECT_EQ(cards[0]->folder().path, a);
        EXPECT_EQ(cards[1]->folder().path, c);
        EXPECT_EQ(cards[2]->folder().path, b);
        EXPECT_EQ(cards[0]->photoCountText(), "共 42 张");
        EXPECT_EQ(cards[0]->dateText(), "3月20日 18:45");
        EXPECT_EQ(cards[0]->toolTip().toStdString(), "打开 " + a);
        // The tooltip tells the user that removal affects the list and not the files on disk.
        EXPECT_EQ(cards[0]->trashButton()->toolTip(), "从灯箱移除（不删除硬盘文件）");

        // Three equal columns, whatever a section holds; the footer stays below the list.
        const int columnWidth = (v.scrollArea()->viewport()->width() - 2 * 10) / 3;
        for (RecentFolderCard* card : cards) {
            // The viewport's width less two gaps of 10 rarely divides evenly by three, so a card
            // may be one pixel off. The lone February card is measured too, which shows that it
            // does not stretch across its row.
            EXPECT_NEAR(card->width(), columnWidth, 1);
            EXPECT_EQ(card->height(), RecentFolderCard::minimumCardHeight);
        }
        // Cards 0 and 1 share the March section and stand side by side, so their left edges differ
        // by one column and one gap.
        EXPECT_NEAR(cards[1]->x() - cards[0]->x(), columnWidth + 10, 1);
        EXPECT_GT(v.footerView()->y(), v.recentListView()->geometry().bottom());
        // With the bar always off the viewport keeps its full width, so a long list cannot narrow
        // the columns.
        EXPECT_EQ(v.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    // One March and two February folders give section counts of 1 and 2 and a total of 3. The
    // paths need not exist, as the page shows entries without opening them. In English the pair
    // also covers singular and plural.
    TEST_F(LightboxViewTest, SectionFolderCountsInBothLanguages)
    {
        const std::vector<RecentFolder> folders { recent("/p/a", localDate(2025, 3, 1)),
            recent("/p/b", localDate(2025, 2, 1)), recent("/p/c", localDate(2025, 2, 3)) };
        {
            LightboxView& v = page(folders);
            // Labels are searched through the whole widget tree, so the test does not depend on
            // where a count is placed.
            const QList<ThemedLabel*> labels = v.findChildren<ThemedLabel*>();
            std::vector<std::string> texts;
            for (ThemedLabel* label : labels)
                texts.push_back(label->text().toStdString());
            for (const char* expected : { "1 个文件夹", "2 个文件夹", "3 个" })
                EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
            // Deletes the Chinese page before the language and the model change. The label
            // pointers and view are dead from here until page() sets view again.
            window.reset();
        }
        useLanguage(AppLanguage::english);
        LightboxView& v = page(folders);
        EXPECT_EQ(v.sectionTitles(), (std::vector<std::string> { "Mar 2025", "Feb 2025" }));
        std::vector<std::string> texts;
        for (ThemedLabel* label : v.findChildren<ThemedLabel*>())
            texts.push_back(label->text().toStdString());
        for (const char* expected : { "1 folder", "2 folders", "Recent", "Lightbox" })
            EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
        // The count of 12 and the time 12:00 PM are the defaults of recent() and localDate(),
        // which these folders do not override.
        EXPECT_EQ(v.folderCards().front()->photoCountText(), "12 photos");
        EXPECT_EQ(v.folderCards().front()->dateText(), "Mar 1, 12:00 PM");
    }

    TEST_F(LightboxViewTest, ClickOnACardReopensItsFolder)
    {
        const std::string trip = makeFolder("Trip", { "a.jpg", "b.jpg" });
        LightboxView& v = page({ recent(trip, localDate(2025, 3, 20)) });
        ASSERT_TRUE(model->isLightboxOpen());
        // A point on the body of the card, not on its trash button, which has an action of its
        // own.
        viewtest::click(v.folderCards().front(), QPoint(40, 60));
        // Waits for the folder to load, without which the photo names below could still be
        // missing.
        runtime->settle();
        EXPECT_EQ(model->folderURL(), trip);
        EXPECT_FALSE(model->isLightboxOpen());
        EXPECT_EQ(photoNames(), (std::vector<std::string> { "a.jpg", "b.jpg" }));
    }

    // The first path is never created, so the click finds no folder. Besides the alert, the entry
    // has to leave the list.
    TEST_F(LightboxViewTest, ACardOfAVanishedFolderIsForgottenWithAnAlert)
    {
        const std::string gone = home.path() + "/Gone";
        LightboxView& v = page(
            { recent(gone, localDate(2025, 3, 20)), recent("/p/other", localDate(2025, 3, 2)) });
        viewtest::click(v.folderCards().front(), QPoint(40, 60));
        QCoreApplication::processEvents();
        ASSERT_TRUE(model->alert().has_value());
        EXPECT_EQ(model->alert()->title, "文件夹不存在");
        ASSERT_EQ(v.folderCards().size(), 1u);
        // The other entry does not exist on disk either, yet it stays, because the check is made
        // for the clicked entry and not for the whole list.
        EXPECT_EQ(v.folderCards().front()->folder().path, "/p/other");
    }

    // The same path is listed twice, in March and in January. Removal goes by path, so one click
    // takes out two of the three cards, and the January section goes with them.
    TEST_F(LightboxViewTest, TrashRemovesEveryEntryOfThePathButKeepsTheFolder)
    {
        const std::string trip = makeFolder("Trip", { "a.jpg" });
        LightboxView& v = page({ recent(trip, localDate(2025, 3, 20)),
            recent("/p/b", localDate(2025, 3, 2)), recent(trip, localDate(2025, 1, 2)) });
        ASSERT_EQ(v.folderCards().size(), 3u);
        viewtest::click(v.folderCards().front()->trashButton());
        QCoreApplication::processEvents();
        // The cards are asked for again, because the ones fetched before the click may have been
        // deleted with the old list.
        ASSERT_EQ(v.folderCards().size(), 1u);
        EXPECT_EQ(v.sectionTitles(), (std::vector<std::string> { "25.3月" }));
        EXPECT_EQ(model->toastMessage(), "已从灯箱移除");
        // Removal changes the list alone; the directory itself has to survive it.
        EXPECT_TRUE(files::isDirectory(trip));
        EXPECT_TRUE(model->isLightboxOpen()) << "the trash button opens nothing";
        // The header button still opens it.
        platform->chosenFolder = trip;
        // The platform's chosenFolder, set just above, is the answer this button gets in place of
        // a folder dialog.
        viewtest::click(static_cast<QWidget*>(v.openFolderButton()));
        runtime->settle();
        EXPECT_EQ(model->folderURL(), trip);
    }

    TEST_F(LightboxViewTest, ADroppedFolderOpensAsACopy)
    {
        const std::string trip = makeFolder("Trip", { "a.jpg" });
        page({});
        const auto mime = fileDrag({ trip });
        // Both actions are offered and the page has to settle on copy. A drag source may delete
        // its originals after a move, so accepting a move could cost the user the folder.
        EXPECT_EQ(dragAndDrop(*mime, Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
        EXPECT_EQ(model->folderURL(), trip);
        EXPECT_FALSE(model->alert().has_value());
    }

    // The page accepts the photo while it hovers, since it is a local file, and dragAndDrop()
    // checks that. The refusal comes at the drop, as an alert that points to the other page.
    TEST_F(LightboxViewTest, ADroppedPhotoRaisesTheFoldersOnlyAlertAndOpensNothing)
    {
        const std::string trip = makeFolder("Trip", { "a.jpg" });
        page({});
        const auto mime = fileDrag({ trip + "/a.jpg" });
        EXPECT_EQ(dragAndDrop(*mime, Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
        ASSERT_TRUE(model->alert().has_value());
        EXPECT_EQ(model->alert()->title, "灯箱只接受文件夹");
        EXPECT_EQ(model->alert()->message, "这里只能拖入文件夹来打开；照片请拖到选片页。");
        EXPECT_FALSE(model->folderURL().has_value());
        // A folder among photos is refused as a whole.
        const auto mixed = fileDrag({ trip, trip + "/a.jpg" });
        // Just the folder is checked after this drop, because the alert of the first one has not
        // been dismissed and would prove nothing.
        dragAndDrop(*mixed, Qt::CopyAction);
        EXPECT_FALSE(model->folderURL().has_value());
    }

    TEST_F(LightboxViewTest, DragsWithoutFileLocationsAreRefusedAndTheHighlightFollowsTheDrag)
    {
        // A web address is a URL but not a local file, and the bare image carries no URLs at all.
        // Either way there is no path to open, so the drag is turned down on entry and the
        // highlight stays off.
        LightboxView& v = page({});
        QMimeData web;
        web.setUrls({ QUrl("https://example.com/a.jpg") });
        QMimeData image;
        image.setImageData(QImage(4, 4, QImage::Format_RGB32));
        for (const QMimeData* mime : { &web, &image }) {
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(&v, &enter);
            EXPECT_FALSE(enter.isAccepted());
            EXPECT_FALSE(v.isDropTargeted());
        }

        const auto mime = fileDrag({ "/tmp" });
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(&v, &enter);
        EXPECT_TRUE(v.isDropTargeted());
        // Leaving without a drop clears the highlight and raises no alert, even though the drag
        // had been accepted.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&v, &leave);
        EXPECT_FALSE(v.isDropTargeted());
        EXPECT_FALSE(model->alert().has_value());
    }

    // The two texts are cut in different places. The path loses its middle, so the start and the
    // last folder stay readable, while the name loses its end.
    TEST_F(LightboxViewTest, LongNamesAndPathsAreCutOnOneLine)
    {
        const std::string longPath
            = "/home/someone/Pictures/2025/" + std::string(80, 'x') + "/Final Selection";
        const std::string longName(120, 'N');
        // Built directly, because recent() would take the name from the last part of the path, and
        // this test needs a long one.
        LightboxView& v = page({ RecentFolder { longPath, longName, 3, localDate(2025, 3, 1) } });
        RecentFolderCard* card = v.folderCards().front();
        const QString path = card->displayedPath();
        EXPECT_TRUE(path.startsWith("/home/")) << path.toStdString();
        EXPECT_TRUE(path.endsWith("Selection")) << path.toStdString();
        // 0x2026 is the single ellipsis character, so three separate dots would not pass.
        EXPECT_TRUE(path.contains(QChar(0x2026)));
        EXPECT_TRUE(card->displayedName().endsWith(QChar(0x2026)));
    }

} // namespace
} // namespace norvane
