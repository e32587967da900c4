/*
 * Checks the card that asks before brightening dark photos and then reports the result. openCard
 * prepares a folder with known luminance, measures it, raises the request in the model and lays
 * the card over a fresh window; it has to run before send, which delivers one input to that card.
 * Results are read from the model's phase and visibility, from the card's texts and from
 * brightened, which counts raised exposures. A table crosses phases with inputs, and the remaining
 * tests cover texts, undo, candidates lost while the card is up, and two stacked cards.
 */
#include "LightboxTestSupport.h"

#include "Norvane/window/AutoBrightenConfirmOverlay.h"
#include "Norvane/window/CardActionButton.h"

namespace norvane {
namespace {

    enum class Input {
        backdrop,
        escape,
        enter,
        cancelButton,
        brightenButton,
        doneButton,
        cardBody
    };

    // Labels a table row in failure output. The switch has no default, so a compiler can warn when
    // a new input lacks a case; the empty string is reached only by a value outside the
    // enumerators.
    const char* name(Input input)
    {
        switch (input) {
        case Input::backdrop:
            return "backdrop";
        case Input::escape:
            return "Escape";
        case Input::enter:
            return "Return";
        case Input::cancelButton:
            return "cancel button";
        case Input::brightenButton:
            return "brighten button";
        case Input::doneButton:
            return "done button";
        case Input::cardBody:
            return "card body";
        }
        return "";
    }

    class AutoBrightenCardTest : public viewtest::ViewModelTest {
    protected:
        /// A folder of five photos, three of them dark, measured, with the card up in its
        /// confirm phase (or already brightened, in its done phase).
        AutoBrightenConfirmOverlay& openCard(AutoBrightenPhase phase)
        {
            // The table calls this once per row. The old card is a child of root and dies with it,
            // so the pointer is cleared first, and the window goes before makeModel is called
            // again.
            overlay = nullptr;
            root.reset();
            // Edits saved by an earlier row must not come back: a photo with an exposure already
            // set is no candidate, and the expected count of 3 would no longer hold.
            files::removeFile(catalogPath());
            // The values 0.1, 0.2 and 0.3 count as dark while 0.8 and 0.9 do not, which is where
            // the 3 in the expected counts and texts comes from.
            engine.luminanceByName = { { "p01.jpg", 0.1 }, { "p02.jpg", 0.2 }, { "p03.jpg", 0.3 },
                { "p04.jpg", 0.8 }, { "p05.jpg", 0.9 } };
            folder = makeFolder("Shoot", test::photoFileNames(5));
            makeModel();
            open(folder);
            model->analyzeLuminance();
            // Runs the queued measuring to its end. The request on the next line needs the results
            // to find its candidates.
            runtime->settle();
            model->requestAutoBrighten();
            EXPECT_TRUE(model->showAutoBrightenConfirm());
            // The done phase is reached through the model before the card exists, so such a card
            // has to take its phase from the model when it is built.
            if (phase == AutoBrightenPhase::done)
                model->autoBrightenDarkPhotos();
            root = viewtest::shownWindow(QSize(900, 600));
            overlay = new AutoBrightenConfirmOverlay(model.get(), root.get());
            overlay->show();
            QCoreApplication::processEvents();
            return *overlay;
        }

        void send(Input input)
        {
            switch (input) {
            case Input::backdrop:
                // The overlay's corner is clear of the card, so the click counts as one on the
                // backdrop.
                viewtest::click(overlay, QPoint(6, 6));
                break;
            case Input::escape:
                QTest::keyClick(overlay, Qt::Key_Escape);
                break;
            case Input::enter:
                QTest::keyClick(overlay, Qt::Key_Return);
                break;
            case Input::cancelButton:
                viewtest::click(overlay->cancelButton());
                break;
            case Input::brightenButton:
                viewtest::click(overlay->brightenButton());
                break;
            case Input::doneButton:
                viewtest::click(overlay->doneButton());
                break;
            case Input::cardBody:
                // The top right corner of the card, away from its buttons, so that the card itself
                // receives the click.
                viewtest::click(overlay->card(), QPoint(overlay->card()->width() - 12, 12));
                break;
            }
            QCoreApplication::processEvents();
        }

        int brightened() const
        {
            int count = 0;
            // Counts just exposures above zero. No test here sets an exposure by hand, so the
            // number equals the photos brightened by the batch.
            for (const PhotoItem& photo : model->photos())
                count += model->edit(photo.id).exposure > 0 ? 1 : 0;
            return count;
        }

        std::string folder;
        std::unique_ptr<QWidget> root;
        AutoBrightenConfirmOverlay* overlay = nullptr;
    };

    TEST_F(AutoBrightenCardTest, PhaseByInput)
    {
        struct Case {
            AutoBrightenPhase phase;
            Input input;
            bool shownAfter;
            // Closing the card puts the phase back to confirm, even from done. Return in the done
            // phase therefore expects hidden, confirm and still 3 brightened photos.
            AutoBrightenPhase phaseAfter;
            int brightenedAfter;
        };
        using P = AutoBrightenPhase;
        // In the confirm phase the backdrop and Escape cancel; in the done phase they do nothing,
        // and only Return or the done button closes. Of the 14 possible pairs, three are left out
        // because their button is hidden in that phase: done with cancel or brighten, and confirm
        // with done.
        const std::vector<Case> cases {
            { P::confirm, Input::backdrop, false, P::confirm, 0 },
            { P::confirm, Input::escape, false, P::confirm, 0 },
            { P::confirm, Input::cancelButton, false, P::confirm, 0 },
            { P::confirm, Input::enter, true, P::done, 3 },
            { P::confirm, Input::brightenButton, true, P::done, 3 },
            { P::confirm, Input::cardBody, true, P::confirm, 0 },
            { P::done, Input::backdrop, true, P::done, 3 },
            { P::done, Input::escape, true, P::done, 3 },
            { P::done, Input::cardBody, true, P::done, 3 },
            { P::done, Input::enter, false, P::confirm, 3 },
            { P::done, Input::doneButton, false, P::confirm, 3 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.phase == P::done ? "done, " : "confirm, ") + name(c.input));
            // A new model and card for each row, since an input may change exposures, phase and
            // visibility.
            openCard(c.phase);
            send(c.input);
            EXPECT_EQ(model->showAutoBrightenConfirm(), c.shownAfter);
            EXPECT_EQ(model->autoBrightenPhase(), c.phaseAfter);
            EXPECT_EQ(brightened(), c.brightenedAfter);
        }
    }

    TEST_F(AutoBrightenCardTest, EachPhaseShowsItsOwnButtonsAndTexts)
    {
        AutoBrightenConfirmOverlay& card = openCard(AutoBrightenPhase::confirm);
        EXPECT_EQ(card.symbolName(), "wand.and.stars");
        EXPECT_EQ(card.titleText(), "提亮暗片");
        EXPECT_EQ(card.messageText(),
            "将为 3 张偏暗照片增加曝光（+0.6 到 +1.0 "
            "EV）。已有曝光设置或已标记为废片的照片不会改动。");
        EXPECT_EQ(card.brightenButton()->title(), "提亮 3 张");
        EXPECT_TRUE(card.cancelButton()->isVisible());
        EXPECT_TRUE(card.brightenButton()->isVisible());
        EXPECT_FALSE(card.doneButton()->isVisible());
        EXPECT_LE(card.cardGeometry().width(), 440);

        // The same card object is read again below, so it has to follow the phase change without
        // being rebuilt.
        send(Input::brightenButton);
        EXPECT_EQ(card.symbolName(), "checkmark.circle.fill");
        EXPECT_EQ(card.titleText(), "提亮完毕");
        EXPECT_EQ(card.messageText(),
            "已为 3 张偏暗照片增加曝光（+0.6 到 +1.0 EV）。可以继续微调；按 Ctrl+Z "
            "可撤销这次批量提亮。");
        EXPECT_FALSE(card.cancelButton()->isVisible());
        EXPECT_FALSE(card.brightenButton()->isVisible());
        EXPECT_TRUE(card.doneButton()->isVisible());
        EXPECT_EQ(card.doneButton()->title(), "搞定");
        // The message is never cut: the card grows with it.
        EXPECT_GE(card.card()->height(), 22 * 2 + 20 + 14 + 2 * 15 + 14 + 30);

        // The batch is one undo step of the model.
        model->undoLastChange();
        // A single undo takes all three exposures back; one step per photo would leave 2.
        EXPECT_EQ(brightened(), 0);
    }

    TEST_F(AutoBrightenCardTest, NoCandidateLeftAtConfirmingReportsThatNothingWasBrightened)
    {
        AutoBrightenConfirmOverlay& card = openCard(AutoBrightenPhase::confirm);
        // The dark photos are rejected while the card is up.
        model->selectPhotosInMarquee({ idOf("p01.jpg"), idOf("p02.jpg"), idOf("p03.jpg") }, false);
        // The status goes to the whole selection, so all three candidates are gone while the card
        // still stands in its confirm phase.
        model->setStatus(PhotoStatus::rejected);
        // Confirming has to look for candidates again and not rely on the 3 found when the card
        // opened. The phase still moves to done, with a text that reports no result.
        send(Input::enter);
        EXPECT_EQ(model->autoBrightenPhase(), AutoBrightenPhase::done);
        EXPECT_EQ(model->pendingAutoBrightenCount(), 0);
        EXPECT_EQ(card.messageText(), "没有找到还需要提亮的照片。");
        EXPECT_TRUE(card.doneButton()->isVisible());
        EXPECT_FALSE(card.brightenButton()->isVisible());
        EXPECT_EQ(brightened(), 0);
    }

    TEST_F(AutoBrightenCardTest, EnglishTextsNameCtrlZ)
    {
        // The language is chosen before openCard makes the model and the card that read it.
        useLanguage(AppLanguage::english);
        AutoBrightenConfirmOverlay& card = openCard(AutoBrightenPhase::done);
        EXPECT_EQ(card.titleText(), "Brightening complete");
        EXPECT_EQ(card.messageText(),
            "Increased exposure for 3 dark photos (+0.6 to +1.0 EV). You can adjust further; "
            "Ctrl+Z undoes the batch.");
        EXPECT_EQ(card.doneButton()->title(), "Done");
    }

    TEST_F(AutoBrightenCardTest, KeysReachOnlyTheTopmostCard)
    {
        openCard(AutoBrightenPhase::confirm);
        // A second card above this one takes Return and Escape.
        struct Above : CardOverlay {
            using CardOverlay::CardOverlay;
            // The comma expression counts the call and returns true, which marks the key as
            // handled and keeps it from the card below.
            bool handleReturn() override { return ++returns, true; }
            int returns = 0;
        };
        auto* above = new Above(root.get());
        above->show();
        // Stacking order among the window's children decides who gets the key, so the new card is
        // raised explicitly.
        above->raise();
        // Dispatched from the window, unlike send, which gives the key straight to one overlay and
        // would bypass the choice between cards.
        EXPECT_TRUE(CardOverlay::dispatchKey(root.get(), Qt::Key_Return));
        EXPECT_EQ(above->returns, 1);
        EXPECT_EQ(model->autoBrightenPhase(), AutoBrightenPhase::confirm);
        EXPECT_EQ(brightened(), 0);
        // Deleted at once and not through deleteLater, so the next Return already finds the first
        // card on top. Qt takes a deleted child off its parent's list, so root will not delete it
        // again.
        delete above;
        EXPECT_TRUE(CardOverlay::dispatchKey(root.get(), Qt::Key_Return));
        EXPECT_EQ(brightened(), 3);
    }

} // namespace
} // namespace norvane
