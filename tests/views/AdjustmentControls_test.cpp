/*
 * Checks the editor's adjustment controls from typed text and mouse input through to the stored
 * edit. The fixture tests open a folder, act through the commit functions, the widgets or the
 * model, and compare the edit with what is shown; settle() lets pending updates reach the widgets
 * before they are read. Percent fields are stored as fractions, so +12 on screen is 0.12 in the
 * edit, while exposure is stored in EV as displayed.
 */
#include "EditorTestSupport.h"

#include "Norvane/controls/DividerLine.h"
#include "Norvane/controls/MiniActionButton.h"
#include "Norvane/editor/ValueText.h"

#include <clocale>

namespace norvane::editortest {
namespace {

    TEST(ValueTextTest, SignedTextsNeverShowNegativeZero)
    {
        // Zero carries a plus sign here but none in percentText. -0.04 rounds to zero at one
        // decimal, so its minus sign must go as well.
        EXPECT_EQ(valuetext::signedOneDecimal(0), QStringLiteral("+0.0"));
        EXPECT_EQ(valuetext::signedOneDecimal(-0.0), QStringLiteral("+0.0"));
        EXPECT_EQ(valuetext::signedOneDecimal(-0.04), QStringLiteral("+0.0"));
        EXPECT_EQ(valuetext::signedOneDecimal(-0.6), QStringLiteral("-0.6"));
        EXPECT_EQ(valuetext::signedOneDecimal(3), QStringLiteral("+3.0"));
        EXPECT_EQ(valuetext::percentText(-0.004), QStringLiteral("0"));
        // 0.125 is exactly 12.5 percent, so this pins halves as rounding away from zero: rounding
        // to even would give +12.
        EXPECT_EQ(valuetext::percentText(0.125), QStringLiteral("+13"));
        EXPECT_EQ(valuetext::percentText(-0.12), QStringLiteral("-12"));
        EXPECT_EQ(valuetext::signedNumber(1), QStringLiteral("+1"));
    }

    // German writes a decimal comma, so formatting or parsing that followed the C locale would
    // show "+0,5" and accept "0,25".
    TEST(ValueTextTest, ReadingAndWritingIgnoreTheProcessLocale)
    {
        // Copied into a string because a later setlocale call may overwrite the text behind the
        // returned pointer.
        const std::string saved = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.utf8"))
            GTEST_SKIP() << "no de_DE locale installed";
        const QString shown = valuetext::signedOneDecimal(0.5);
        const std::optional<double> point = valuetext::parseNumber(QStringLiteral("0.25"));
        const std::optional<double> comma = valuetext::parseNumber(QStringLiteral("0,25"));
        // Restored before the expectations, so a failing one cannot leave the German locale to
        // later tests.
        std::setlocale(LC_ALL, saved.c_str());
        EXPECT_EQ(shown, QStringLiteral("+0.5"));
        EXPECT_EQ(point, 0.25);
        EXPECT_EQ(comma, std::nullopt);
    }

    // One typed text with the text the field shows after the commit and the value the edit then
    // holds.
    struct CommitCase {
        EditField field;
        const char* typed;
        const char* shown;
        std::optional<double> stored; ///< none: refused, the edit is unchanged
    };

    TEST_F(EditorTest, TypedValuesAreParsedRoundedClampedAndSavedAtOnce)
    {
        openFolder(1);
        const std::string id = currentID();
        // Percent input is rounded to whole percents and then stored as a fraction: "12.5" becomes
        // 13 and 0.13, and "0.4" means 0.4 percent, not 40, so it becomes 0. Out-of-range input is
        // clamped: "150" ends at 1.0 and 5 EV at 3.0. The escapes are the Unicode minus and the
        // full-width plus, both accepted as signs. "1e400" is refused because it does not fit a
        // double.
        const CommitCase cases[] = {
            { EditField::contrast, "12%", "+12", 0.12 },
            { EditField::exposure, "\u22120.55 EV", "-0.6", -0.6 },
            { EditField::exposure, "5", "+3.0", 3.0 },
            { EditField::exposure, "-0.04", "+0.0", 0.0 },
            { EditField::exposure, " +1.2ev ", "+1.2", 1.2 },
            { EditField::saturation, "150", "+100", 1.0 },
            { EditField::saturation, "0.4", "0", 0.0 },
            { EditField::contrast, "12.5", "+13", 0.13 },
            { EditField::contrast, "1e2", "+100", 1.0 },
            { EditField::shadows, "\uFF0B7", "+7", 0.07 },
            { EditField::temperature, "20 暖", "+20", 0.2 },
            { EditField::temperature, "-30°", "-30", -0.3 },
            { EditField::vibrance, "abc", "0", std::nullopt },
            { EditField::vibrance, "+", "0", std::nullopt },
            { EditField::vibrance, "-", "0", std::nullopt },
            { EditField::vibrance, "1 2", "0", std::nullopt },
            { EditField::vibrance, "", "0", std::nullopt },
            { EditField::vibrance, "1e400", "0", std::nullopt },
            { EditField::vibrance, "nan", "0", std::nullopt },
            { EditField::vibrance, "0x10", "0", std::nullopt },
            { EditField::vibrance, "++5", "0", std::nullopt },
            { EditField::vibrance, "5\n%", "0", std::nullopt },
            { EditField::tint, "20 品", "0", std::nullopt }, // the tint words are not removed
        };
        for (const CommitCase& c : cases) {
            SCOPED_TRACE(c.typed);
            // Back to a neutral edit, so no case builds on the one before and a refused text has 0
            // as its unchanged value.
            model->updateEdit(PhotoEdit(), id, false, true);
            const bool exposure = c.field == EditField::exposure;
            const QString typed = QString::fromUtf8(c.typed);
            // The commit functions return the text the field should show, which for refused input
            // is the value still stored.
            const QString shown = exposure
                ? AdjustmentControls::commitEV(model.get(), id, c.field, typed)
                : AdjustmentControls::commitPercent(model.get(), id, c.field, typed);
            EXPECT_EQ(shown, QString::fromUtf8(c.shown));
            const double value = editFieldValue(model->edit(id), c.field);
            // The tolerance absorbs floating-point error from turning percents into fractions.
            EXPECT_NEAR(value, c.stored.value_or(0.0), 1e-12);
            if (c.stored && *c.stored != 0) {
                // Saved at once: the catalog holds it before any delay has run.
                EXPECT_NE(test::readText(catalogPath()).find(id), std::string::npos);
            }
        }
    }

    TEST_F(EditorTest, InEnglishOnlyTheWarmAndCoolWordsAsWrittenAreRemoved)
    {
        english();
        openFolder(1);
        const std::string id = currentID();
        EXPECT_EQ(AdjustmentControls::commitPercent(
                      model.get(), id, EditField::temperature, QStringLiteral("20 Warm")),
            QStringLiteral("+20"));
        EXPECT_DOUBLE_EQ(model->edit(id).temperature, 0.2);
        // The order matters. The first two texts are refused and leave the 20 stored above, so +20
        // is still shown; the last one is accepted despite the loop variable's name and changes
        // the value to -5.
        for (const char* refused : { "20 warm", "20 品", "-5 Cool " }) {
            SCOPED_TRACE(refused);
            const QString shown = AdjustmentControls::commitPercent(
                model.get(), id, EditField::temperature, QString::fromUtf8(refused));
            if (std::string(refused) == "-5 Cool ") {
                EXPECT_EQ(shown, QStringLiteral("-5")); // trimmed after the word goes
                continue;
            }
            EXPECT_EQ(shown, QStringLiteral("+20"));
        }
        // The temperature is now -0.05, so the unit label has to show the word for the negative
        // side.
        showPane();
        EXPECT_EQ(controls().row(EditField::temperature)->field()->unitLabel()->text(),
            QStringLiteral("Cool"));
    }

    // The unit word depends on the sign of the value, and its width on the language. Neither may
    // move or resize the slider, or it would shift under the pointer during a drag.
    TEST_F(EditorTest, WarmthAndTintSlidersStayPutAsTheValueCrossesZero)
    {
        openFolder(1);
        const std::string id = currentID();
        for (AppLanguage language : allAppLanguages) {
            SCOPED_TRACE(std::string(rawValue(language)));
            model->setLanguage(language);
            showPane();
            // Both rows are on the colour tab, which must be open for their geometry to be
            // meaningful.
            uitest::click(controls().tabButton(AdjustmentCategory::color));
            settle();
            for (EditField field : { EditField::temperature, EditField::tint }) {
                OrangeSlider* slider = controls().row(field)->slider();
                std::optional<QRect> neutral;
                for (double value : { -0.05, 0.0, 0.05 }) {
                    SCOPED_TRACE(value);
                    model->setAdjustmentValue(value, id, field);
                    settle();
                    // The reference is the geometry at the first value, -0.05; the positions at 0
                    // and 0.05 must equal it.
                    if (!neutral)
                        neutral = slider->geometry();
                    EXPECT_EQ(slider->geometry(), *neutral);
                }
            }
        }
    }

    // The text is still uncommitted when the selection moves. Whether it is saved at that moment
    // or when focus leaves, it must reach the first photo.
    TEST_F(EditorTest, ATypedValueLandsOnThePhotoItWasTypedFor)
    {
        openFolder(2);
        showPane();
        // A line edit gets keyboard focus only in an active window, and the later clearFocus means
        // nothing without it.
        pane->activateWindow();
        (void)QTest::qWaitForWindowActive(pane.get());
        const std::string first = currentID();
        EditableValueField* field = controls().row(EditField::contrast)->field();
        field->lineEdit()->setFocus();
        QCoreApplication::processEvents();
        field->lineEdit()->setText(QStringLiteral("25"));
        model->moveSelection(1);
        settle();
        // By now the second photo is current, so a commit that looked up the current photo here
        // would write 25 to the wrong one.
        field->lineEdit()->clearFocus();
        settle();
        EXPECT_DOUBLE_EQ(model->edit(first).contrast, 0.25);
        EXPECT_DOUBLE_EQ(model->edit(currentID()).contrast, 0);
        // The field has to show the second photo's own value, not the text left from the first.
        EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("0"));
    }

    TEST_F(EditorTest, RightClickResetsToNeutralAsOneStepAndNothingAtNeutral)
    {
        openFolder(1);
        showPane();
        const std::string id = currentID();
        // Gives contrast a value to reset, while shadows stays neutral for the click that must do
        // nothing.
        model->setAdjustmentValue(0.4, id, EditField::contrast);
        settle();
        OrangeSlider* contrast = controls().row(EditField::contrast)->slider();
        OrangeSlider* shadows = controls().row(EditField::shadows)->slider();

        // Comparing the whole catalog text shows that a right click at neutral writes nothing at
        // all.
        const std::string before = test::readText(catalogPath());
        uitest::click(shadows, shadows->rect().center(), Qt::RightButton);
        EXPECT_EQ(test::readText(catalogPath()), before);
        // x = 10 is near the left end, so a result of 0 shows that the reset does not depend on
        // where the click lands.
        uitest::click(contrast, QPoint(10, contrast->height() / 2), Qt::RightButton);
        settle();
        EXPECT_DOUBLE_EQ(model->edit(id).contrast, 0);
        EXPECT_EQ(
            controls().row(EditField::contrast)->field()->lineEdit()->text(), QStringLiteral("0"));
        // The reset is one step, and the click at neutral made none: one undo brings 0.4 back,
        // the next removes it.
        model->undoLastChange();
        EXPECT_DOUBLE_EQ(model->edit(id).contrast, 0.4);
        model->undoLastChange();
        EXPECT_DOUBLE_EQ(model->edit(id).contrast, 0);
    }

    TEST_F(EditorTest, ADragIsOneUndoStepAndRefreshesOnlyItsRow)
    {
        openFolder(1);
        showPane();
        const std::string id = currentID();
        AdjustmentRow* exposure = controls().row(EditField::exposure);
        OrangeSlider* slider = exposure->slider();
        // Kept to show that dragging exposure leaves the text of another row alone.
        const QString contrastText
            = controls().row(EditField::contrast)->field()->lineEdit()->text();
        const int y = slider->height() / 2;
        uitest::press(slider, QPoint(slider->width() / 2, y));
        // Twelve moves of 5 pixels each, all of which must merge into the single undo step checked
        // below.
        for (int dx = 5; dx <= 60; dx += 5)
            uitest::move(slider, QPoint(slider->width() / 2 + dx, y));
        uitest::release(slider, QPoint(slider->width() / 2 + 60, y));
        settle();
        const double dragged = model->edit(id).exposure;
        // A lower bound rather than an exact value, because the EV per pixel depends on the
        // slider's width.
        EXPECT_GT(dragged, 0.2);
        EXPECT_EQ(exposure->field()->lineEdit()->text(), valuetext::signedOneDecimal(dragged));
        EXPECT_EQ(controls().row(EditField::contrast)->field()->lineEdit()->text(), contrastText);
        // The same pointer means the row was updated in place and not rebuilt, which would have
        // destroyed the slider in mid-drag.
        EXPECT_EQ(controls().row(EditField::exposure), exposure);

        model->undoLastChange();
        EXPECT_DOUBLE_EQ(model->edit(id).exposure, 0);
    }

    // The button stays down across the selection change, so the slider must remember which photo
    // the drag began on.
    TEST_F(EditorTest, ADragHeldWhileThePhotoChangesStaysWithItsPhoto)
    {
        openFolder(2);
        showPane();
        const std::string first = currentID();
        OrangeSlider* slider = controls().row(EditField::exposure)->slider();
        const int x = slider->width() / 2;
        const int y = slider->height() / 2;
        uitest::press(slider, QPoint(x, y));
        uitest::move(slider, QPoint(x + 40, y));
        model->moveSelection(1);
        settle();
        const std::string second = currentID();
        ASSERT_NE(second, first);
        // The drag goes on from 45 to 80 pixels with the second photo selected; none of these
        // moves may reach that photo.
        for (int dx = 45; dx <= 80; dx += 5)
            uitest::move(slider, QPoint(x + dx, y));
        uitest::release(slider, QPoint(x + 80, y));
        settle();
        EXPECT_DOUBLE_EQ(model->edit(second).exposure, 0);
        EXPECT_GT(model->edit(first).exposure, 0.2);
        // One undo returns the first photo to 0, so the change of selection did not split the drag
        // into two steps.
        model->undoLastChange();
        EXPECT_DOUBLE_EQ(model->edit(first).exposure, 0);
        EXPECT_DOUBLE_EQ(model->edit(second).exposure, 0);
    }

    TEST_F(EditorTest, ActionEnablementFollowsTheModel)
    {
        // Set before the folder opens, but it takes effect only when analyzeLuminance runs: the
        // "fresh" check still expects auto to be off.
        engine.luminanceByName["p01.jpg"] = 0.1; // dark: +1.0 EV suggested
        openFolder(2);
        showPane();
        // The order of the buttons is auto, reset, copy, paste, sync, and the indexes below depend
        // on it.
        const auto& actions = controls().actionButtons();
        struct Expect {
            const char* what;
            bool autoOn, resetOn, pasteOn, syncOn;
        };
        // The checks build on one another: every step keeps the state left by the earlier ones and
        // changes one condition. Copy is expected to be enabled throughout.
        auto check = [&](const Expect& e) {
            settle();
            SCOPED_TRACE(e.what);
            EXPECT_EQ(actions[0]->isEnabled(), e.autoOn);
            EXPECT_EQ(actions[1]->isEnabled(), e.resetOn);
            EXPECT_TRUE(actions[2]->isEnabled());
            EXPECT_EQ(actions[3]->isEnabled(), e.pasteOn);
            EXPECT_EQ(actions[4]->isEnabled(), e.syncOn);
        };
        check({ "fresh", false, false, false, false });
        model->analyzeLuminance();
        check({ "measured dark", true, false, false, false });
        EXPECT_TRUE(content().header()->darkLabel()->isVisible());
        model->setAdjustmentValue(0.3, currentID(), EditField::contrast);
        check({ "adjusted", true, true, false, false });
        uitest::click(actions[2]);
        check({ "copied", true, true, true, false });
        // Sync becomes available here, once a photo is picked and an edit has been copied.
        model->setStatus(PhotoStatus::picked);
        check({ "picked", true, true, true, true });
        model->moveSelection(1);
        // Auto and reset follow the current photo, and this one is neither measured dark nor
        // adjusted. Paste and sync stay on because the copied edit and the picked photo outlast
        // the move.
        check({ "the bright photo", false, false, true, true });
    }

    TEST_F(EditorTest, AtTheNarrowestWidthTheActionsKeepTheirTitles)
    {
        openFolder(1);
        // Title lengths differ between languages, so the narrow width is tried in all of them.
        for (AppLanguage language : allAppLanguages) {
            SCOPED_TRACE(std::string(rawValue(language)));
            model->setLanguage(language);
            showPane(QSize(300, 900));
            EXPECT_LE(controls().width(), 300) << "the row clips; the panel does not grow";
            for (LabelButton* button : controls().actionButtons()) {
                SCOPED_TRACE(button->text().toStdString());
                // The displayed title differs from the full text as soon as it is shortened to
                // fit, so equality means nothing was cut.
                EXPECT_EQ(button->displayedTitle(), button->text());
            }
        }
    }

    TEST_F(EditorTest, TabsShowTheirContentAndThePresetTabHasNoActions)
    {
        openFolder(1);
        showPane();
        for (AdjustmentCategory category : allAdjustmentCategories) {
            SCOPED_TRACE(std::string(rawValue(category)));
            uitest::click(controls().tabButton(category));
            settle();
            EXPECT_EQ(controls().category(), category);
            // Exactly one page may be visible: the one whose tab was clicked.
            for (AdjustmentCategory other : allAdjustmentCategories)
                EXPECT_EQ(controls().page(other)->isVisible(), other == category);
            // The action row and its divider go together and are hidden on the preset tab alone.
            const bool actions = category != AdjustmentCategory::preset;
            EXPECT_EQ(controls().actionRow()->isVisible(), actions);
            EXPECT_EQ(controls().actionDivider()->isVisible(), actions);
        }
        // Raw values are matched case-sensitively, and an unknown one gives no category instead of
        // a default.
        EXPECT_EQ(adjustmentCategoryFromRawValue("color"), AdjustmentCategory::color);
        EXPECT_EQ(adjustmentCategoryFromRawValue("Color"), std::nullopt);
    }

} // namespace
} // namespace norvane::editortest
