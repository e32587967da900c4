/*
 * Puts the card that asks how photos should go away on top of a model with real files, then checks
 * its texts, its input and its effects. The fixture leaves two rejected photos inside a selection
 * of four, so the card's count can be told apart from the size of the selection. A test makes its
 * delete request on the model before it builds the card, and the model holds the targets from then
 * on. Clicks and keys go to the card's widgets, while results are read from the model and from the
 * disk, because leaving the list and losing the file are separate outcomes.
 */
#include "LightboxTestSupport.h"

#include "Norvane/window/CardActionButton.h"
#include "Norvane/window/DeleteOptionsOverlay.h"
#include "Norvane/window/WrappingLabel.h"

namespace norvane {
namespace {

    // The window owns the card as its child, so overlay is a plain pointer that is valid only
    // while root lives. Both belong to this class and not to its base, so the window and the card
    // are destroyed before the model they were given.
    class DeleteCardTest : public viewtest::ViewModelTest {
    protected:
        /// Five photos, p02 and p04 rejected, p01…p04 selected.
        void SetUp() override
        {
            folder = makeFolder("Shoot", test::photoFileNames(5));
            makeModel();
            open(folder);
            // A click with false replaces the selection, so each photo is rejected on its own and
            // the others stay undecided.
            for (const char* rejected : { "p02.jpg", "p04.jpg" }) {
                model->handlePhotoClick(idOf(rejected), false);
                model->setStatus(PhotoStatus::rejected);
            }
            // Four selected photos with two rejected among them make the counts differ: a card
            // that counted the selection would say 4 instead of 2. p05 stays outside as a photo
            // that no request here may touch.
            model->selectPhotosInMarquee(
                { idOf("p01.jpg"), idOf("p02.jpg"), idOf("p03.jpg"), idOf("p04.jpg") }, false);
        }

        // A second call replaces the window and destroys the previous card with it, so a reference
        // from an earlier call must not be used afterwards.
        DeleteOptionsOverlay& showCard()
        {
            root = viewtest::shownWindow(QSize(900, 600));
            overlay = new DeleteOptionsOverlay(model.get(), root.get());
            // Qt does not show a child that is added to an already visible parent until it is
            // asked to.
            overlay->show();
            QCoreApplication::processEvents();
            return *overlay;
        }

        // Asks the disk and not the model, which is how the tests tell a removed entry from a
        // deleted file.
        bool onDisk(const char* name) const { return files::exists(folder + "/" + name); }

        std::string folder;
        std::unique_ptr<QWidget> root;
        DeleteOptionsOverlay* overlay = nullptr;
    };

    TEST_F(DeleteCardTest, ModeChoosesTitleAndCount)
    {
        model->requestDeleteRejected();
        DeleteOptionsOverlay& card = showCard();
        EXPECT_EQ(card.titleText(), "删除废片");
        EXPECT_EQ(card.messageText(),
            "将从选中的照片中处理 2 张标记为「废片」的照片；其他照片不会被处理。");
        EXPECT_EQ(card.explanationText(),
            "程序删除：只从程序中移除，硬盘上的文件保留。\n"
            "硬盘删除：从程序中移除，并把硬盘上的文件永久删除，无法撤销。");
        EXPECT_EQ(card.removeButton()->title(), "程序删除");
        EXPECT_EQ(card.deleteButton()->title(), "硬盘删除");
        EXPECT_LE(card.cardGeometry().width(), 500);

        // Opened for one photo from the grid, whatever else is selected; the card follows.
        model->setShowDeleteOptions(false);
        // p03 is selected but not rejected, so the expected 1 can come neither from the four
        // selected photos nor from the two rejected ones.
        model->requestDeletePhoto(idOf("p03.jpg"));
        EXPECT_EQ(card.titleText(), "删除照片");
        EXPECT_EQ(card.messageText(), "将处理选中的 1 张照片；其他照片不会被处理。");
    }

    TEST_F(DeleteCardTest, EnglishTextsAndTheSpacedTwoLineExplanation)
    {
        useLanguage(AppLanguage::english);
        model->requestDeletePhoto(idOf("p03.jpg"));
        DeleteOptionsOverlay& card = showCard();
        EXPECT_EQ(card.titleText(), "Delete Photo");
        EXPECT_EQ(card.messageText(), "Will process 1 selected photo; others are unchanged.");
        EXPECT_EQ(card.removeButton()->title(), "Remove from App");
        EXPECT_EQ(card.deleteButton()->title(), "Delete from Disk");
        WrappingLabel* explanation = card.explanationLabel();
        EXPECT_TRUE(explanation->text().startsWith("Remove from app: "));
        EXPECT_EQ(explanation->lineSpacing(), 3);
        // At least the two lines, 3 points apart, and never cut.
        const int lines = explanation->lineCount(explanation->width());
        EXPECT_GE(lines, 2);
        // The line count is taken at the label's real width, so the required height grows when a
        // sentence wraps. The last argument is the spacing checked above; the cast drops a
        // fraction that a whole-pixel height could not meet.
        EXPECT_GE(explanation->height(),
            static_cast<int>(WrappingLabel::paragraphHeight(lines, 12, FontWeight::regular, 3)));
    }

    TEST_F(DeleteCardTest, OnlyTheCloseButtonEscapeAndTheBackdropCloseAndTargetsStay)
    {
        struct Case {
            const char* input;
            std::function<void(DeleteOptionsOverlay&)> send;
            bool shownAfter;
        };
        // Return and Enter are separate key codes in Qt, the main key and the keypad one, so both
        // are tried. Neither may pick one of the two deletions by accident, and neither may close
        // the card.
        const std::vector<Case> cases {
            { "Return", [](DeleteOptionsOverlay& c) { QTest::keyClick(&c, Qt::Key_Return); },
                true },
            { "Enter", [](DeleteOptionsOverlay& c) { QTest::keyClick(&c, Qt::Key_Enter); }, true },
            { "card body",
                [](DeleteOptionsOverlay& c) {
                    // The point is in the card's own coordinates, 12 pixels in from its top right
                    // corner, so the click lands on the card and not on the backdrop around it.
                    viewtest::click(c.card(), QPoint(c.card()->width() - 12, 12));
                },
                true },
            { "Escape", [](DeleteOptionsOverlay& c) { QTest::keyClick(&c, Qt::Key_Escape); },
                false },
            { "backdrop", [](DeleteOptionsOverlay& c) { viewtest::click(&c, QPoint(5, 5)); },
                false },
            { "close button", [](DeleteOptionsOverlay& c) { viewtest::click(c.closeButton()); },
                false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.input);
            // Half of the cases close the card, so the request is repeated to bring every turn to
            // the same start.
            model->requestDeleteRejected();
            DeleteOptionsOverlay& card = showCard();
            c.send(card);
            QCoreApplication::processEvents();
            EXPECT_EQ(model->showDeleteOptions(), c.shownAfter);
            // Closing hides the card but leaves the targets in the model. Carrying out a removal
            // is what empties them, as the next test shows.
            EXPECT_EQ(model->deleteTargetIDs(),
                (std::unordered_set<std::string> { idOf("p02.jpg"), idOf("p04.jpg") }));
            EXPECT_EQ(model->photos().size(), 5u);
            EXPECT_TRUE(onDisk("p02.jpg") && onDisk("p04.jpg"));
        }
    }

    TEST_F(DeleteCardTest, RemoveKeepsTheFilesAndUndoBringsThePhotosBack)
    {
        model->requestDeleteRejected();
        DeleteOptionsOverlay& card = showCard();
        viewtest::click(card.removeButton());
        EXPECT_FALSE(model->showDeleteOptions());
        EXPECT_TRUE(model->deleteTargetIDs().empty());
        EXPECT_EQ(photoNames(), (std::vector<std::string> { "p01.jpg", "p03.jpg", "p05.jpg" }));
        for (const char* name : { "p01.jpg", "p02.jpg", "p03.jpg", "p04.jpg", "p05.jpg" })
            EXPECT_TRUE(onDisk(name)) << name;
        // The photos can come back because their files were left in place.
        model->undoLastChange();
        EXPECT_EQ(photoNames().size(), 5u);
    }

    TEST_F(DeleteCardTest, DeleteFromDiskRemovesOnlyTheTargetsAndCannotBeUndone)
    {
        model->requestDeleteRejected();
        DeleteOptionsOverlay& card = showCard();
        viewtest::click(card.deleteButton());
        EXPECT_FALSE(model->showDeleteOptions());
        // No alert means that the deletion reported no failure.
        EXPECT_FALSE(model->alert().has_value());
        EXPECT_EQ(photoNames(), (std::vector<std::string> { "p01.jpg", "p03.jpg", "p05.jpg" }));
        EXPECT_FALSE(onDisk("p02.jpg"));
        EXPECT_FALSE(onDisk("p04.jpg"));
        for (const char* name : { "p01.jpg", "p03.jpg", "p05.jpg" })
            EXPECT_TRUE(onDisk(name)) << name;
        // The files are gone, so undo must not bring the two entries back: the count stays at 3,
        // where the test before returns to 5.
        model->undoLastChange();
        EXPECT_EQ(photoNames().size(), 3u);
    }

} // namespace
} // namespace norvane
