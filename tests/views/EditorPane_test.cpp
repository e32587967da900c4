/*
 * Checks the editor pane from its size arithmetic up to its painting. The layout functions are
 * tested alone with plain numbers; the other tests open a folder, show the pane in a window of
 * known size and act through the model or through mouse drags. Work runs on a manual runtime, so a
 * test settles it before reading widgets that depend on it, or leaves it pending to see a state in
 * between. Pane sizes live in the settings as raw values, and the pane limits them when it lays
 * itself out, so several tests compare the stored value with the shown one.
 */
#include "EditorTestSupport.h"

#include "Norvane/controls/PaneResizeHandle.h"
#include "Norvane/controls/StatusButton.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/editor/EditorBadge.h"

namespace norvane::editortest {
namespace {

    /// Drags a handle by `delta` in window coordinates (the handle moves with its pane).
    void dragBy(QWidget* handle, QPoint delta)
    {
        // The events go to the native window, which exists once the widget has been shown; before
        // that the handle is null.
        QWindow* window = handle->window()->windowHandle();
        const QPoint start = handle->mapTo(handle->window(), handle->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        // Both moves are measured from the press point, so a delta of -100 passes through -50 and
        // ends at -100, not at -150.
        QTest::mouseMove(window, start + delta / 2);
        QTest::mouseMove(window, start + delta);
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + delta);
    }

    TEST(EditorLayoutTest, PanelHeightAndSplitFollowTheirBounds)
    {
        struct HeightCase {
            double height, stored, maximum, shown;
        };
        // The maximum is the height less 280 but at least 230, and the stored value is held
        // between 230 and that maximum. For 900 the limit is 620, so 100 becomes 230, 5000 becomes
        // 620 and 370 stays. For 400 the difference is 120, so both bounds meet at 230.
        const HeightCase heights[] = {
            { 400, 370, 230, 230 }, // H − 280 below 230: the panel cannot move
            { 900, 100, 620, 230 },
            { 900, 5000, 620, 620 },
            { 900, 370, 620, 370 },
        };
        for (const HeightCase& c : heights) {
            const EditorLayout::PanelHeight panel = EditorLayout::panelHeight(c.height, c.stored);
            EXPECT_DOUBLE_EQ(panel.maximum, c.maximum) << c.height << " " << c.stored;
            EXPECT_DOUBLE_EQ(panel.height, c.shown) << c.height << " " << c.stored;
        }
        struct SplitCase {
            double width, controls, info;
        };
        // The splitter takes 7, so a width of 1000 leaves 993 to share. At 466 the fraction would
        // give the controls 306 of the 459 left, yet they get 300 and the information 159. At 300
        // just 293 are left and the controls still get 300, so the two parts can add up to more
        // than the space there is.
        const SplitCase splits[] = {
            { 1000, 0.6667 * 993, 993 - 0.6667 * 993 }, // 662.03 / 330.97
            { 466, 300, 159 }, // below 467 the controls keep 300
            { 300, 300, 0 }, // below 307 the information gets nothing
        };
        for (const SplitCase& c : splits) {
            const EditorLayout::Split split = EditorLayout::split(c.width, 0.6667);
            EXPECT_NEAR(split.controls, c.controls, 1e-9) << c.width;
            EXPECT_NEAR(split.info, c.info, 1e-9) << c.width;
        }
    }

    TEST_F(EditorTest, EmptyStatesWhileScanningAndWithoutAPhoto)
    {
        makeModel();
        EditorPane& shown = showPane();
        EXPECT_EQ(shown.content(), nullptr);
        EXPECT_FALSE(shown.showsScanning());

        model->loadFolder(makeFolder("Shoot", test::photoFileNames(2)));
        // Events are delivered but the runtime is not settled, so the scan is still pending and
        // its state can be seen. Calling settle() here would finish it.
        QCoreApplication::processEvents();
        EXPECT_TRUE(model->isScanningFolder());
        EXPECT_TRUE(shown.showsScanning());

        settle();
        ASSERT_NE(shown.content(), nullptr);
        EXPECT_EQ(shown.content()->photo().name, "p01.jpg");
        EXPECT_FALSE(shown.emptyState()->isVisible());
    }

    TEST_F(EditorTest, StoredSizesAreClampedForDisplayOnly)
    {
        defaults->set(settingskeys::editorBottomPanelHeight, 100.0);
        openFolder(1);
        showPane(QSize(1000, 900));
        EXPECT_EQ(content().bottomPanel()->height(), 230);
        // The limit applies to the display alone; the stored 100 is not rewritten as 230.
        EXPECT_EQ(defaults->real(settingskeys::editorBottomPanelHeight), 100.0);

        defaults->set(settingskeys::editorBottomPanelHeight, 5000.0);
        model->resetPaneLayout(); // re-read on the reset; it writes 370 first
        EXPECT_EQ(content().bottomPanel()->height(), 370);
        // The reset has just written 370 over the large value, so it is stored again for the next
        // pane to read.
        defaults->set(settingskeys::editorBottomPanelHeight, 5000.0);
        // A new pane has to take its height from the settings, here 5000 limited to 620.
        pane.reset();
        showPane(QSize(1000, 900));
        EXPECT_EQ(content().bottomPanel()->height(), 900 - 280);
        EXPECT_EQ(defaults->real(settingskeys::editorBottomPanelHeight), 5000.0);
    }

    TEST_F(EditorTest, SplitterDragStoresTheFractionAndAResetSnapsBothBack)
    {
        openFolder(1);
        // 1007 less the 7 of the splitter leaves 1000 to share, so the fraction 0.6667 shows
        // directly as 667 pixels.
        showPane(QSize(1007, 900));
        EditorContent& editor = content();
        PaneResizeHandle* splitter = editor.panelSplitter();
        EXPECT_EQ(editor.adjustmentControls()->width(), std::lround(0.6667 * 1000));

        dragBy(splitter, QPoint(-100, 0));
        // Dragging up makes the panel below taller: 370 becomes 420.
        dragBy(editor.previewSplitter(), QPoint(0, -50));
        const double controls = editor.adjustmentControls()->width();
        EXPECT_NEAR(controls, 0.6667 * 1000 - 100, 1.0);
        EXPECT_EQ(editor.bottomPanel()->height(), 420);
        // Sizes are written after a delay; flushing writes them now, so the settings can be read
        // without waiting.
        editor.flushStoredSizes();
        // Widths are whole pixels, so the stored fraction may differ slightly; 0.002 of 1000 is
        // two pixels.
        EXPECT_NEAR(*defaults->real(settingskeys::editorControlsFraction), controls / 1000, 0.002);
        EXPECT_NEAR(*defaults->real(settingskeys::editorBottomPanelHeight), 420, 0.5);

        // A size still waiting to be written must not overwrite the reset.
        dragBy(splitter, QPoint(40, 0));
        model->resetPaneLayout();
        // Waits 50 ms longer than the store delay, so a write left over from the drag would have
        // happened before the checks.
        QTest::qWait(EditorContent::storeDelayMilliseconds + 50);
        EXPECT_EQ(editor.adjustmentControls()->width(), std::lround(0.6667 * 1000));
        EXPECT_EQ(editor.bottomPanel()->height(), 370);
        EXPECT_EQ(defaults->real(settingskeys::editorControlsFraction), 0.6667);
    }

    TEST_F(EditorTest, HeaderShowsTheSelectionAndMarksAllOfIt)
    {
        openFolder(3);
        showPane();
        EditorHeader* header = content().header();
        EXPECT_FALSE(header->selectionLabel()->isVisible());
        EXPECT_FALSE(header->adjustedBadge()->isVisible());
        EXPECT_TRUE(header->statusButton(PhotoStatus::undecided)->isActive());

        model->setStatus(PhotoStatus::rejected);
        model->handlePhotoClick(idOf("p02.jpg"), true);
        model->setStatus(PhotoStatus::picked);
        // p03 joins after the last status was set, so it is still undecided and keeps the three
        // from agreeing.
        model->handlePhotoClick(idOf("p03.jpg"), true);
        settle();
        // p01 rejected, p02 picked, p03 undecided: no common status.
        for (PhotoStatus status : allPhotoStatuses)
            EXPECT_FALSE(header->statusButton(status)->isActive());
        EXPECT_TRUE(header->selectionLabel()->isVisible());
        EXPECT_EQ(header->selectionLabel()->text(), QStringLiteral("选中 3 张"));

        // The button in the header acts on the whole selection, so the three different statuses
        // become one.
        uitest::click(header->statusButton(PhotoStatus::picked));
        settle();
        for (const char* name : { "p01.jpg", "p02.jpg", "p03.jpg" })
            EXPECT_EQ(model->edit(idOf(name)).status, PhotoStatus::picked) << name;
        EXPECT_TRUE(header->statusButton(PhotoStatus::picked)->isActive());

        model->setAdjustmentValue(0.5, currentID(), EditField::exposure);
        settle();
        EXPECT_TRUE(header->adjustedBadge()->isVisible());
        // The 1 is not a count of picked photos, as three are picked by now.
        EXPECT_EQ(header->statusButton(PhotoStatus::picked)->toolTip(), QStringLiteral("已选 (1)"));
    }

    TEST_F(EditorTest, AnotherPhotoKeepsTheTabFoldsTheMixerAndRebuildsNothing)
    {
        openFolder(2);
        showPane();
        // The addresses are kept so that a reused widget can be told from a new one that merely
        // looks the same.
        EditorContent* editor = &content();
        controls().setCategory(AdjustmentCategory::color);
        controls().setHSLExpanded(true);
        ASSERT_NE(controls().hslMixer(), nullptr);
        AdjustmentRow* row = controls().row(EditField::temperature);

        model->moveSelection(1);
        settle();
        EXPECT_EQ(pane->content(), editor);
        EXPECT_EQ(editor->photo().name, "p02.jpg");
        EXPECT_EQ(controls().category(), AdjustmentCategory::color);
        // The tab is kept but the mixer is folded, and folding removes the mixer widget instead of
        // hiding it.
        EXPECT_FALSE(controls().isHSLExpanded());
        EXPECT_EQ(controls().hslMixer(), nullptr);
        EXPECT_EQ(controls().row(EditField::temperature), row);
        EXPECT_EQ(content().header()->nameLabel()->text(), QStringLiteral("p02.jpg"));
    }

    TEST_F(EditorTest, DarkroomLeavesOutTheBottomPanelAndBringsItBack)
    {
        openFolder(1);
        showPane(QSize(1000, 900));
        EditorContent& editor = content();
        model->toggleDarkroom();
        settle();
        EXPECT_FALSE(editor.bottomPanel()->isVisible());
        EXPECT_FALSE(editor.previewSplitter()->isVisible());
        // The bottom of a QRect is its top plus its height less 1, so 899 means that the preview
        // fills all 900.
        EXPECT_EQ(editor.preview()->geometry().bottom(), 899);

        // The reset comes while the panel is hidden; the height must still be right when it
        // returns.
        model->resetPaneLayout();
        model->toggleDarkroom();
        settle();
        EXPECT_TRUE(editor.bottomPanel()->isVisible());
        EXPECT_EQ(editor.bottomPanel()->height(), 370);
        // 900 less the panel's 370, the splitter's 7 and the 1 of QRect gives 522.
        EXPECT_EQ(editor.preview()->geometry().bottom(), 900 - 370 - 7 - 1);
    }

    TEST_F(EditorTest, PreviewScalesEachFrameOnceAndRepaintsAndZoomsFromTheCopies)
    {
        openFolder(1);
        showPane(QSize(1000, 900));
        ASSERT_NE(content().preview()->host(), nullptr);
        PreviewImageLayer* preview = content().preview()->host()->layer();
        preview->repaint();
        // The first paint may make more than one copy, so later checks compare with this count and
        // not with a fixed number.
        const int copies = preview->scaledCopies();
        EXPECT_GE(copies, 1);
        // repaint() paints at once, unlike update(), which could merge the two requests into one.
        preview->repaint();
        preview->repaint();
        EXPECT_EQ(preview->scaledCopies(), copies);
        const QRectF fitted = preview->imageRect();
        EXPECT_FALSE(fitted.isEmpty());
        EXPECT_TRUE(QRectF(preview->rect()).adjusted(-0.01, -0.01, 0.01, 0.01).contains(fitted));

        // Zoom steps draw from at most one more copy.
        for (double zoom : { 1.2, 1.5, 1.9, 1.3 }) {
            model->setPreviewZoom(zoom);
            preview->repaint();
        }
        EXPECT_EQ(preview->scaledCopies(), copies + 1);
        // Zooming out below 1 has to manage with the copies already made.
        model->setPreviewZoom(0.7);
        preview->repaint();
        EXPECT_EQ(preview->scaledCopies(), copies + 1);
    }

} // namespace
} // namespace norvane::editortest
