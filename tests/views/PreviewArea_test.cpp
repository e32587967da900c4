// The editor's preview: zoom by wheel, buttons and the quick-zoom capsule, compare, the badge,
// the context menu, the image layer's geometry and drags, and crop drags on the picture through
// the live crop session.

#include "EditorTestSupport.h"

#include "Norvane/controls/HoldToCompareButton.h"
#include "Norvane/controls/ThemedLabel.h"

#include "l10n/L10n.h"

#include <QMenu>
#include <QWheelEvent>

namespace norvane::editortest {
namespace {

    // The step is added to the zoom, not multiplied: 0.08 for each line of an ordinary wheel and
    // 0.004 for each pixel of a precise one, so 30 pixels give 0.12. The step is limited first and
    // the sum is then held between 0.5 and 2. For example 1.95 + 0.08 = 2.03 becomes 2.0, and 0.52
    // - 0.2 = 0.32 becomes 0.5.
    TEST(PreviewAreaRules, WheelStepsFollowTheDeltaTable)
    {
        struct Case {
            double zoom, dy;
            bool precise, inverted;
            // Empty when the wheel movement is not for zooming, which is different from a result
            // equal to the old zoom.
            std::optional<double> result;
        };
        const Case cases[] = {
            { 1.0, 1, false, false, 1.08 },
            { 1.0, 30, true, false, 1.12 },
            { 1.0, 100, false, false, 1.2 }, // a step never exceeds 0.2
            { 1.0, 0.005, false, false, std::nullopt }, // a horizontal swipe passes on
            { 1.0, 1, false, true, 0.92 },
            { 1.95, 1, false, false, 2.0 },
            { 0.52, -3, false, false, 0.5 },
        };
        for (const Case& c : cases) {
            const std::optional<double> zoom
                = PreviewArea::wheelZoom(c.zoom, c.dy, c.precise, c.inverted);
            // Stops the test on a mismatch, since the next check reads both optionals.
            ASSERT_EQ(zoom.has_value(), c.result.has_value()) << c.dy;
            if (zoom) {
                EXPECT_NEAR(*zoom, *c.result, 1e-12) << c.zoom << " " << c.dy;
            }
        }
    }

    // Each mode has its own first choice and falls back to the other picture: the normal view
    // prefers the rendered image, compare prefers the base. That way one missing image never
    // leaves the preview empty while the other exists.
    TEST(PreviewAreaRules, ComparePicksTheImageAndTheBadge)
    {
        const Image rendered = test::FakeEngine::newImage();
        const Image base = test::FakeEngine::newImage();
        struct Case {
            bool original;
            bool hasRendered, hasBase;
            const Image* shown;
        };
        const Case cases[] = {
            { false, true, true, &rendered },
            { false, false, true, &base },
            { true, true, true, &base },
            { true, true, false, &rendered },
        };
        for (const Case& c : cases) {
            // A default Image is null and plays the picture that has not arrived yet.
            const Image shown = PreviewArea::displayedImage(
                c.hasRendered ? rendered : Image(), c.hasBase ? base : Image(), c.original);
            // Compares identity, not pixels, so two images of equal content would still be told
            // apart.
            EXPECT_TRUE(shown.isSameAs(*c.shown)) << c.original << c.hasRendered << c.hasBase;
        }
        // The original badge wins even when there are adjustments, because the picture on show is
        // then the base.
        EXPECT_EQ(PreviewArea::badgeFor(true, true), PreviewArea::Badge::original);
        EXPECT_EQ(PreviewArea::badgeFor(false, true), PreviewArea::Badge::adjusted);
        EXPECT_EQ(PreviewArea::badgeFor(false, false), PreviewArea::Badge::none);
    }

    // Checks the pure geometry functions with plain numbers, without a widget, so a failure here
    // points at the formula and not at event handling.
    TEST(PreviewImageLayerRules, GeometryAndCropDragFormulas)
    {
        // A picture without pixels divides by 1, not 0, and draws no grid.
        EXPECT_DOUBLE_EQ(PreviewImageLayer::fit(QSizeF(600, 400), QSize(0, 0)), 400);
        EXPECT_TRUE(CropGridOverlay::path(QSizeF(1, 1)).isEmpty());
        EXPECT_FALSE(CropGridOverlay::path(QSizeF(30, 20)).isEmpty());

        // Fitted 600 wide in 600 of room, zoom 2: the picture may move by half its excess.
        const QPointF limit = PreviewImageLayer::clamped(
            QPointF(1000, 1000), QSizeF(600, 600), QSize(1200, 1200), 2.0);
        // The fit factor is 600 / 1200 = 0.5, so at zoom 2 the picture is 1200 wide. That exceeds
        // the room by 600, and half of it, 300, is the furthest it may move to either side.
        EXPECT_DOUBLE_EQ(limit.x(), 300);
        EXPECT_DOUBLE_EQ(limit.y(), 300);
        // At 1.001 the excess would allow about 0.3 pixels, but a zoom this close to 1 counts as
        // not zoomed and the pan is dropped altogether.
        EXPECT_EQ(
            PreviewImageLayer::clamped(QPointF(50, 50), QSizeF(600, 600), QSize(1200, 1200), 1.001),
            QPointF());

        // Scale 2: a drag by the displayed width moves the offset by 2 (held at ±1).
        const QPointF half = PreviewImageLayer::cropOffset(
            QPointF(-1, 0), QPointF(400, 0), 2.0, QSizeF(400, 300), 1.0);
        // The drag of 400 is one displayed width, worth 2, so the offset runs from -1 to exactly
        // 1.
        EXPECT_DOUBLE_EQ(half.x(), 1);
        const QPointF down = PreviewImageLayer::cropOffset(
            QPointF(0, 0), QPointF(0, 75), 2.0, QSizeF(400, 300), 1.0);
        EXPECT_DOUBLE_EQ(down.y(), 0.5); // the vertical offset grows downwards
    }

    /// A layer alone in a window with counters for its actions.
    struct LayerFixture {
        // The callbacks capture this, so a fixture must stay where it was built.
        LayerFixture()
            : window(uitest::shownWindow(QSize(400, 300)))
            , layer(new PreviewImageLayer(window.get()))
        {
            layer->setGeometry(window->rect());
            // Four by three pixels at four bytes each make the 48 bytes.
            layer->setImage(Image::fromPixels(4, 3, std::vector<uint8_t>(48, 120)));
            layer->setOnResetZoom([this] { ++resets; });
            layer->setOnCropDragBegan([this] { ++began; });
            layer->setOnCropDragEnded([this] { ++ended; });
            layer->setOnCropOffsetChange([this](double x, double y) { offset = QPointF(x, y); });
            layer->show();
        }
        // Declared before layer because members are initialised in this order and the layer needs
        // the window as its parent. The window also deletes the layer.
        std::unique_ptr<QWidget> window;
        PreviewImageLayer* layer;
        int resets = 0, began = 0, ended = 0;
        // Stays empty until the layer reports a crop offset, so a test can tell "never reported"
        // from a report of zero.
        std::optional<QPointF> offset;
    };

    // Without zoom or a crop to move, the layer has nothing to drag and must not take the mouse.
    // Raising the zoom to 1.5 then makes it interactive, and the drag must pan because the crop is
    // still too small to be moved.
    TEST(PreviewImageLayerTest, TakesTheMouseOnlyWhenItCanDoSomething)
    {
        LayerFixture f;
        EXPECT_FALSE(f.layer->isInteractive());
        f.layer->setCropDragEnabled(true);
        f.layer->setCrop(1.001, 0, 0); // exactly 1.001 is no crop drag
        EXPECT_FALSE(f.layer->isInteractive());
        f.layer->setZoom(1.5);
        EXPECT_TRUE(f.layer->isInteractive());
        const QPoint centre = f.layer->rect().center();
        uitest::press(f.layer, centre);
        // Thirty pixels are far enough to be a drag, so the release must not count as a click and
        // reset the zoom.
        uitest::move(f.layer, centre + QPoint(30, 0));
        uitest::release(f.layer, centre + QPoint(30, 0));
        EXPECT_GT(f.layer->panOffset().x(), 0) << "a crop scale of 1.001 pans";
        EXPECT_EQ(f.began, 0);
        EXPECT_EQ(f.resets, 0);
    }

    // A press with hardly any movement is both things at once: the crop drag has begun and must be
    // closed exactly once, and the click still resets the zoom. A missing or doubled end would
    // upset whoever pairs the two callbacks.
    TEST(PreviewImageLayerTest, AClickOnAZoomedCropResetsTheZoomAndEndsTheDragOnce)
    {
        LayerFixture f;
        f.layer->setCropDragEnabled(true);
        f.layer->setCrop(1.5, 0.2, 0);
        f.layer->setZoom(1.5);
        const QPoint centre = f.layer->rect().center();
        uitest::press(f.layer, centre);
        // Two pixels are small enough to pass as a click, yet the layer already reports them as a
        // crop change.
        uitest::move(f.layer, centre + QPoint(2, 0));
        uitest::release(f.layer, centre + QPoint(2, 0));
        EXPECT_EQ(f.began, 1);
        EXPECT_EQ(f.ended, 1);
        EXPECT_EQ(f.resets, 1);
        ASSERT_TRUE(f.offset);
        // The drag continues from the crop's own offset of 0.2 and does not start at zero.
        EXPECT_GT(f.offset->x(), 0.2);
        EXPECT_EQ(f.layer->panOffset(), QPointF()) << "a crop drag never pans";
    }

    TEST(LivePreviewImageHostTest, CompareShowsTheFallbackWithTheSessionsCrop)
    {
        auto window = uitest::shownWindow(QSize(400, 300));
        CropLiveSession::Engine engine;
        Image frame = Image::fromPixels(4, 3, std::vector<uint8_t>(48, 10));
        // Returns the same frame whatever it is given, so seeing that frame in the layer proves
        // that it came from the session.
        engine.render = [frame](const Image&, const CropAdjustment&) { return frame; };
        CropLiveSession session(engine);
        auto* host = new LivePreviewImageHost(&session, {}, window.get());
        host->setGeometry(window->rect());
        const Image fallback = Image::fromPixels(4, 3, std::vector<uint8_t>(48, 200));
        // Shown while the session has no picture of its own, and again when the original is asked
        // for.
        host->setFallbackImage(fallback);
        CropAdjustment stored;
        stored.scale = 1.5;
        host->setFallbackCrop(stored);
        CropAdjustment dragged = stored;
        dragged.offsetX = 0.4;
        session.begin(fallback, dragged);
        // The rendered frame is not there when begin() returns, so the event loop has to run until
        // it arrives.
        ASSERT_TRUE(test::runEventLoopUntil([&] { return !session.image().isNull(); }));
        EXPECT_TRUE(host->layer()->image().isSameAs(frame));

        host->setShowingOriginal(true);
        EXPECT_TRUE(host->layer()->image().isSameAs(fallback));
        // The stored crop was given no offset, so 0.4 can only be the session's. Comparing in the
        // middle of a drag must not make the picture jump back to the stored position.
        EXPECT_DOUBLE_EQ(host->layer()->cropOffsets().x(), 0.4);
    }

    class PreviewAreaTest : public EditorTest {
    protected:
        PreviewArea& area() { return *content().preview(); }

        /// A wheel event over `target` (the area by default); whether someone took it.
        bool wheel(double angleLines, QPoint pixels = {}, QWidget* target = nullptr)
        {
            if (!target)
                target = &area();
            const QPointF at = target->rect().center();
            // Qt counts 120 angle units for one notch, so angleLines is in wheel lines. A pixel
            // delta marks a precise device such as a touchpad.
            QWheelEvent event(at, target->mapToGlobal(at), pixels, QPoint(0, int(angleLines * 120)),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // A new event starts out accepted; without clearing that, one that nobody handled
            // could pass as taken.
            event.setAccepted(false);
            QCoreApplication::sendEvent(target, &event);
            return event.isAccepted();
        }

        /// Crop tab with the stored crop scaled to 1.5.
        void cropTab()
        {
            // A scale above 1 leaves the picture room to move inside the crop frame. Without it a
            // press on the layer would start no crop drag.
            PhotoEdit edit = model->edit(currentID());
            edit.crop.scale = 1.5;
            model->updateEdit(edit, currentID(), true, true);
            controls().setCategory(AdjustmentCategory::crop);
            settle();
        }
        // Reaches through the host, so the pane has to be shown with a picture before this is
        // called.
        PreviewImageLayer& layer() { return *area().host()->layer(); }
    };

    TEST_F(PreviewAreaTest, WheelZoomsUnlessSomethingModalIsUp)
    {
        openFolder(1);
        showPane();
        EXPECT_TRUE(wheel(1));
        EXPECT_NEAR(model->previewZoom(), 1.08, 1e-12);
        // Thirty precise pixels add 30 × 0.004 = 0.12 to the 1.08 reached above, which gives 1.2.
        EXPECT_TRUE(wheel(0, QPoint(0, 30)));
        EXPECT_NEAR(model->previewZoom(), 1.2, 1e-12);
        // The picture and the toolbar leave the wheel to the area (Qt hands a wheel event that
        // a widget ignores on to its parent; a synthesized one stops there).
        EXPECT_FALSE(wheel(-1, {}, area().host()->layer()));
        EXPECT_FALSE(wheel(1, {}, area().zoomSlider()));
        EXPECT_FALSE(wheel(1, {}, area().compareButton()));
        EXPECT_NEAR(model->previewZoom(), 1.2, 1e-12);

        // Each entry switches one modal state on or off, so the loop can test them one at a time.
        const std::vector<std::pair<const char*, std::function<void(bool)>>> modals = {
            { "settings", [this](bool on) { model->setShowSettings(on); } },
            { "alert",
                [this](bool on) {
                    model->setAlert(
                        on ? std::optional<AppAlert>(AppAlert("t", "m")) : std::nullopt);
                } },
            { "delete", [this](bool on) { model->setShowDeleteOptions(on); } },
            { "brighten", [this](bool on) { model->setShowAutoBrightenConfirm(on); } },
            { "export panel", [this](bool on) { model->setShowExportPanel(on); } },
        };
        // The state is switched off again before the next round; otherwise a modal that fails to
        // block the wheel would be hidden by the one still up.
        for (const auto& [name, set] : modals) {
            set(true);
            EXPECT_FALSE(wheel(1)) << name;
            EXPECT_NEAR(model->previewZoom(), 1.2, 1e-12) << name;
            set(false);
        }
    }

    TEST_F(PreviewAreaTest, ZoomButtonsAndTheQuickZoomCapsule)
    {
        openFolder(1);
        showPane();
        struct Case {
            double zoom;
            bool outEnabled, inEnabled;
        };
        // 0.50005 is treated as the lower limit, so a tiny remainder does not leave a zoom-out
        // button enabled that has nowhere to go.
        for (const Case& c : { Case { 0.5, false, true }, Case { 0.50005, false, true },
                 Case { 1.05, true, true }, Case { 2.0, true, false } }) {
            model->setPreviewZoom(c.zoom);
            EXPECT_EQ(area().zoomOutButton()->isEnabled(), c.outEnabled) << c.zoom;
            EXPECT_EQ(area().zoomInButton()->isEnabled(), c.inEnabled) << c.zoom;
        }
        // One step takes off 0.1, so 1.05 becomes 0.95 and is not rounded to a full tenth.
        model->setPreviewZoom(1.05);
        area().zoomOutButton()->click();
        EXPECT_NEAR(model->previewZoom(), 0.95, 1e-12) << "steps are not snapped";
        EXPECT_EQ(area().percentLabel()->text(), QStringLiteral("95%"));

        // The capsule goes up to the next stop above the current zoom: 0.7 goes to 1.0 and 1.2 to
        // 1.5. At the upper limit it returns to 1.0.
        for (auto [from, to] :
            { std::pair { 0.7, 1.0 }, std::pair { 1.2, 1.5 }, std::pair { 2.0, 1.0 } }) {
            model->setPreviewZoom(from);
            area().quickZoomButton()->click();
            EXPECT_DOUBLE_EQ(model->previewZoom(), to) << from;
        }
    }

    TEST_F(PreviewAreaTest, HoldingCompareShowsTheBaseWithTheOriginalBadge)
    {
        openFolder(1);
        showPane();
        // An adjustment is needed for the adjusted badge, and it gives compare a real difference
        // between the rendered and the base image.
        model->setAdjustmentValue(0.5, currentID(), EditField::exposure);
        settle();
        ASSERT_NE(area().host(), nullptr);
        EXPECT_EQ(area().badge(), PreviewArea::Badge::adjusted);
        EXPECT_TRUE(layer().image().isSameAs(model->previewImage()));

        HoldToCompareButton* compare = area().compareButton();
        const QPoint on = compare->rect().center();
        // No settle() stands between the press and the checks, since compare has to follow the
        // button at once, and likewise on release.
        uitest::press(compare, on);
        EXPECT_TRUE(area().showingOriginal());
        EXPECT_EQ(area().badge(), PreviewArea::Badge::original);
        EXPECT_TRUE(layer().image().isSameAs(model->previewBaseImage()));
        uitest::release(compare, on);
        EXPECT_FALSE(area().showingOriginal());
        EXPECT_TRUE(layer().image().isSameAs(model->previewImage()));
    }

    TEST_F(PreviewAreaTest, ContextMenuPastesOnlyAfterACopy)
    {
        openFolder(2);
        showPane();
        // Builds a new menu for each question, because whether an item is enabled is settled when
        // the menu is made.
        auto pasteEnabled = [this] {
            std::unique_ptr<QMenu> menu(area().makeContextMenu());
            for (QAction* action : menu->actions()) {
                // Looks the item up by its translated text, so the search follows the current
                // language.
                if (action->text() == QString::fromStdString(L10n::t("粘贴调整")))
                    return action->isEnabled();
            }
            // A missing item must not pass for a disabled one, as the first check expects false.
            // ASSERT cannot be used in a lambda that returns a value.
            ADD_FAILURE() << "no paste item";
            return false;
        };
        EXPECT_FALSE(pasteEnabled());
        model->copyAdjustments(currentID());
        EXPECT_TRUE(pasteEnabled());
    }

    TEST_F(PreviewAreaTest, AnImageDragStoresTheCropOnceAndTheSessionEndsAfterwards)
    {
        openFolder(1);
        showPane();
        cropTab();
        const std::string id = currentID();
        CropLiveSession& session = *content().cropSession();
        PreviewImageLayer& picture = layer();
        // If this failed, the drag below would pan or do nothing, and the later checks would
        // mislead.
        ASSERT_TRUE(picture.isCropDragActive());
        const QPoint centre = picture.rect().center();

        uitest::press(&picture, centre);
        EXPECT_FALSE(session.isActive()) << "the press alone starts no session";
        uitest::move(&picture, centre + QPoint(20, 0));
        EXPECT_TRUE(session.isActive());
        // During the drag only the session knows the new offset; the model receives it once, on
        // release.
        EXPECT_DOUBLE_EQ(model->edit(id).crop.offsetX, 0) << "nothing is stored mid-drag";
        uitest::release(&picture, centre + QPoint(20, 0));
        const double first = model->edit(id).crop.offsetX;
        EXPECT_GT(first, 0);
        EXPECT_TRUE(session.isActive()) << "the last frame stays up for a moment";
        // The session closes by a timer after the release, not in the release itself, so the event
        // loop has to run for it.
        ASSERT_TRUE(test::runEventLoopUntil([&] { return !session.isActive(); }));

        model->undoLastChange();
        EXPECT_DOUBLE_EQ(model->edit(id).crop.offsetX, 0) << "the drag is one undo step";
        // The undo takes back the drag alone; the scale set by cropTab() was an earlier step and
        // stays.
        EXPECT_DOUBLE_EQ(model->edit(id).crop.scale, 1.5);
    }

    TEST_F(PreviewAreaTest, ADragStartedRightAfterAnotherIsNotCutShortByItsEnd)
    {
        openFolder(1);
        showPane();
        cropTab();
        const std::string id = currentID();
        CropLiveSession& session = *content().cropSession();
        PreviewImageLayer& picture = layer();
        const QPoint centre = picture.rect().center();

        uitest::press(&picture, centre);
        uitest::move(&picture, centre + QPoint(20, 0));
        uitest::release(&picture, centre + QPoint(20, 0));
        // What one 20-pixel drag is worth; it serves as the measure for the second drag.
        const double first = model->edit(id).crop.offsetX;

        // Within 140 ms: a second drag on the running session, held past the first one's end,
        // then released without a further movement.
        uitest::press(&picture, centre);
        uitest::move(&picture, centre + QPoint(20, 0));
        // Waits beyond the moment the first drag's delayed end is due. If that end were still
        // pending, it would close the session under the second drag.
        QTest::qWait(PreviewArea::liveCropEndDelayMilliseconds + 100);
        EXPECT_TRUE(session.isActive());
        uitest::release(&picture, centre + QPoint(20, 0));
        // The second drag starts from the offset the first one stored, so two equal movements add
        // up to twice the first, as long as the sum stays below the limit of 1.
        EXPECT_NEAR(model->edit(id).crop.offsetX, 2 * first, 1e-9) << "the second drag was lost";
    }

} // namespace
} // namespace norvane::editortest
