// The window root: pages, overlay stacking, toast, alert, About backdrop and the library width.

#include "WindowTestSupport.h"

#include "Norvane/controls/TopBarButton.h"
#include "Norvane/window/CardOverlay.h"
#include "Norvane/window/KeyMonitor.h"
#include "Norvane/window/OverlayHost.h"
#include "Norvane/window/ToastView.h"
#include "Norvane/window/TopBar.h"
#include "Norvane/window/WelcomeView.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace norvane::windowtest {
namespace {

    using test::photoFileNames;

    // Adds nothing of its own, so model, content, alerts and the other names the tests use without
    // declaring them come from WindowTest or its namespace.
    class ContentViewTest : public WindowTest { };

    TEST_F(ContentViewTest, ThePageFollowsTheLightboxAndTheFolder)
    {
        makeWindowModel();
        ContentView& view = showContent();
        // At start the lightbox is open, with or without a folder.
        EXPECT_EQ(view.currentPage(), ContentView::Page::lightbox);
        // Opening a folder is what closes the lightbox here; nothing in the test toggles it before
        // the culling page is expected.
        open(makeFolder("shoot", photoFileNames(2)));
        ASSERT_FALSE(model->isLightboxOpen());
        EXPECT_EQ(view.currentPage(), ContentView::Page::culling);
        // A QPointer turns null when its widget is destroyed, so the test can watch the page's end
        // without holding a dangling pointer.
        QPointer<QWidget> culling = view.pageWidget();
        model->toggleLightbox();
        EXPECT_EQ(view.currentPage(), ContentView::Page::lightbox);
        // Leaving the culling page drops it; coming back builds a new one.
        settleEvents();
        // Checked after settleEvents() so that a deletion put off to the event loop has been
        // carried out too.
        EXPECT_TRUE(culling.isNull());
        model->toggleLightbox();
        EXPECT_EQ(view.currentPage(), ContentView::Page::culling);
        EXPECT_NE(view.pageWidget(), nullptr);
    }

    TEST_F(ContentViewTest, PageTable)
    {
        // pageFor() reads only the two flags; the rule on a model in each state a model reaches:
        // lightbox open (with and without a folder) and closed with a folder.
        makeWindowModel();
        // pageFor() is called on the class with just a model, so the rule is tested without
        // building a view or any page.
        EXPECT_EQ(ContentView::pageFor(*model), ContentView::Page::lightbox);
        open(makeFolder("shoot", photoFileNames(1)));
        EXPECT_EQ(ContentView::pageFor(*model), ContentView::Page::culling);
        model->toggleLightbox();
        EXPECT_EQ(ContentView::pageFor(*model), ContentView::Page::lightbox);
    }

    TEST_F(ContentViewTest, OverlaysStackByTheirLayerWhateverTheOrderTheyCameIn)
    {
        makeWindowModel();
        open(makeFolder("shoot", photoFileNames(3)));
        ContentView& view = showContent();
        model->showToast("已复制");
        // Settings is switched on before the cards that belong beneath it. A host that stacked by
        // arrival would bury it, and the comparison below would fail.
        model->setShowSettings(true);
        model->setPresetPrompt(PresetPrompt(PresetPrompt::Save { idOf("p01.jpg"), "未命名预设" }));
        model->setShowExportPanel(true);
        model->setShowDeleteOptions(true);
        model->setShowAutoBrightenConfirm(true);
        view.setShowAppInfo(true);

        const std::vector<int> layers = view.overlays()->stackedLayers();
        // Listed from bottom to top, the order in which stackedLayers() reports the layers: the
        // About backdrop lies lowest and the toast is last.
        std::vector<int> expected { ContentView::aboutBackdrop, ContentView::aboutPanel,
            ContentView::autoBrightenCard, ContentView::deleteCard, ContentView::exportPanel,
            ContentView::presetPrompt, ContentView::settingsPanel, ContentView::toastLayer };
        // Panels that are not built yet have no overlay; the rest keep their order.
        std::erase_if(expected,
            [&](int z) { return z != ContentView::toastLayer && !view.overlays()->overlay(z); });
        // Compares the whole list, so a wrong order, a missing layer and an unexpected extra layer
        // all fail here.
        EXPECT_EQ(layers, expected);
        // The filter above would also drop a layer that had wrongly gone missing, so these three
        // are required by name.
        for (int z : { int(ContentView::autoBrightenCard), int(ContentView::deleteCard),
                 int(ContentView::settingsPanel) })
            EXPECT_NE(view.overlays()->overlay(z), nullptr) << z;

        // The settings panel is on top: it is hit first, and Escape goes to it alone.
        const QPoint centre = view.rect().center();
        // childAt() gives the deepest visible child at the point, which may be a widget inside the
        // panel. That is why both the overlay itself and its descendants are accepted. It passes
        // over widgets that are transparent for mouse events, so the toast cannot be the answer.
        QWidget* hit = view.childAt(centre);
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit == view.overlays()->overlay(ContentView::settingsPanel)
            || view.overlays()->overlay(ContentView::settingsPanel)->isAncestorOf(hit));
        EXPECT_EQ(
            CardOverlay::topmostCard(&view), view.overlays()->overlay(ContentView::settingsPanel));
        // The toast is drawn above all and takes no clicks.
        EXPECT_TRUE(view.toast()->isVisible());
        EXPECT_TRUE(view.toast()->testAttribute(Qt::WA_TransparentForMouseEvents));

        model->setShowSettings(false);
        // The overlay is gone as soon as the flag is cleared, with no event processing in between,
        // and the delete card under it stays.
        EXPECT_EQ(view.overlays()->overlay(ContentView::settingsPanel), nullptr);
        EXPECT_NE(view.overlays()->overlay(ContentView::deleteCard), nullptr);
    }

    TEST_F(ContentViewTest, ANewPromptGetsANewOverlay)
    {
        makeWindowModel();
        open(makeFolder("shoot", photoFileNames(1)));
        ContentView& view = showContent();
        model->setPresetPrompt(PresetPrompt(PresetPrompt::Save { idOf("p01.jpg"), "a" }));
        QPointer<QWidget> first = view.overlays()->overlay(ContentView::presetPrompt);
        // The same photo and the same text as before: even a prompt with equal content has to
        // replace the overlay, so the host may not skip the rebuild because nothing seems to have
        // changed.
        model->setPresetPrompt(PresetPrompt(PresetPrompt::Save { idOf("p01.jpg"), "a" }));
        QWidget* second = view.overlays()->overlay(ContentView::presetPrompt);
        // Still set only if the first overlay was built and has not been destroyed yet. Both
        // widgets are then alive, so different addresses really mean different widgets, which a
        // reused address could otherwise disguise.
        if (first) {
            EXPECT_NE(second, first.data());
            settleEvents();
            EXPECT_TRUE(first.isNull());
        }
        // Clearing the prompt removes its layer at once, and this holds whether or not a prompt
        // panel could be built.
        model->setPresetPrompt(std::nullopt);
        EXPECT_EQ(view.overlays()->overlay(ContentView::presetPrompt), nullptr);
    }

    TEST_F(ContentViewTest, TheToastFloatsBelowTheTopBarAndLetsClicksThrough)
    {
        ContentView& view = showContent();
        EXPECT_FALSE(view.toast()->isVisible());
        model->showToast("已复制调整");
        ASSERT_TRUE(view.toast()->isVisible());
        EXPECT_EQ(view.toast()->message(), "已复制调整");
        // The capsule's top edge is pinned to an exact pixel, while its horizontal centre may be
        // off by up to one pixel, which leaves room for rounding at odd widths.
        EXPECT_EQ(view.toast()->capsuleRect().top(), 72);
        EXPECT_NEAR(view.toast()->capsuleRect().center().x(), view.width() / 2.0, 1.0);
        // A click where the capsule lies reaches the top bar's title or whatever is beneath.
        QWidget* under = view.childAt(view.toast()->capsuleRect().center().toPoint());
        EXPECT_NE(under, view.toast());
        // A second toast replaces the first in place; the timer clears it.
        model->showToast("已粘贴");
        EXPECT_EQ(view.toast()->message(), "已粘贴");
        // Moves the runtime's time by exactly the toast's duration, so the message must be gone at
        // that moment and not some time later.
        runtime->advance(AppModel::toastDuration);
        EXPECT_TRUE(view.toast()->message().isEmpty());
    }

    TEST_F(ContentViewTest, AlertsAreShownOnceAndClearedWhenDismissed)
    {
        makeWindowModel();
        ContentView& view = showContent();
        (void)view;
        model->setAlert(AppAlert("标题", "内容"));
        // The list keeps an entry for each alert presented, so a size of 1 means that one
        // setAlert() led to one presentation. The replaced alert stays in it, which is why the
        // newer one below brings the size to 2.
        ASSERT_EQ(alerts->shown.size(), 1u);
        EXPECT_EQ(alerts->shown[0].title, "标题");
        EXPECT_EQ(alerts->shown[0].message, "内容");

        // A newer alert replaces the one shown; dismissing it clears the model's alert.
        model->setAlert(AppAlert("新", "更新"));
        ASSERT_EQ(alerts->shown.size(), 2u);
        alerts->dismiss();
        EXPECT_FALSE(model->alert());

        // An alert over a card: OK clears it and leaves the card open.
        model->setShowDeleteOptions(true);
        model->setAlert(AppAlert("x", "y"));
        alerts->dismiss();
        EXPECT_FALSE(model->alert());
        EXPECT_TRUE(model->showDeleteOptions());
    }

    TEST_F(ContentViewTest, AnAlertRaisedBeforeTheWindowAppearsIsShownWhenItDoes)
    {
        makeWindowModel();
        model->setAlert(AppAlert("早", "先"));
        // Built by hand instead of through showContent(), because the test needs the moment
        // between construction and show(): the alert is already in the model, but nothing may be
        // presented yet.
        content = std::make_unique<ContentView>(model.get(), alerts);
        EXPECT_TRUE(alerts->shown.empty());
        content->resize(1120, 720);
        content->show();
        // Exactly one entry: the waiting alert is presented when the window appears and is not
        // repeated by the resize or the show.
        ASSERT_EQ(alerts->shown.size(), 1u);
        EXPECT_EQ(alerts->shown[0].title, "早");
    }

    TEST_F(ContentViewTest, TheAboutBackdropClosesThePanelAndFoldsItsPicture)
    {
        ContentView& view = showContent();
        view.setShowAppInfo(true);
        view.setShowPaymentQR(true);
        QWidget* backdrop = view.overlays()->overlay(ContentView::aboutBackdrop);
        // Both outcomes are accepted, but they are tied together: with a panel there must be a
        // backdrop, and without a panel there must be none.
        if (view.overlays()->overlay(ContentView::aboutPanel)) {
            ASSERT_NE(backdrop, nullptr);
            // The point is worked out from the view's size but sent to the backdrop, so it relies
            // on the backdrop covering the view. It lies near the bottom right corner, 40 pixels
            // from the right edge and 60 from the bottom.
            click(backdrop, QPoint(view.width() - 40, view.height() - 60));
            EXPECT_FALSE(view.showAppInfo());
            EXPECT_FALSE(view.showPaymentQR());
            EXPECT_EQ(view.overlays()->overlay(ContentView::aboutBackdrop), nullptr);
        } else {
            EXPECT_EQ(backdrop, nullptr) << "a backdrop without its panel";
        }
        // The title toggles the flag both ways.
        view.setShowAppInfo(true);
        view.setShowPaymentQR(true);
        // The second way to close: clearing the flag directly has to fold the payment picture just
        // as the backdrop click does, or it would still be unfolded when the panel opens again.
        view.setShowAppInfo(false);
        EXPECT_FALSE(view.showPaymentQR());
    }

    TEST_F(ContentViewTest, ATitleClickLeavesNoLayerThatSwallowsTheNextClick)
    {
        makeWindowModel();
        ContentView& view = showContent();
        click(view.topBar()->titleButton());
        ASSERT_TRUE(view.showAppInfo());
        // The flag can be set while no panel exists. A backdrop standing alone would then cover
        // the window unseen, so the next click is sent to a real button to prove that it arrives.
        if (!view.overlays()->overlay(ContentView::aboutPanel)) {
            EXPECT_EQ(view.overlays()->overlay(ContentView::aboutBackdrop), nullptr);
            click(view.topBar()->openFolderButton());
            EXPECT_EQ(platform->chooserCalls.size(), 1u) << "the click reached the button";
        }
    }

    TEST_F(ContentViewTest, ABackdropComesAndGoesWithItsCard)
    {
        QWidget root;
        root.resize(400, 300);
        // The host is tested on a bare widget with made-up layers 1 and 2, so the rule is checked
        // apart from the real panels.
        OverlayHost host(&root);
        bool shown = false;
        bool cardExists = false;
        // Layer 1 is the backdrop of layer 2. It is registered before the slot it belongs to, so
        // the link is by number and does not need the card to be known yet.
        host.addBackdrop(1, 2, [](QWidget* parent) { return new QWidget(parent); });
        // A slot has a condition and a builder. Both capture the flags by reference, so each
        // sync() sees the values of the current case. The builder may return null, and the slot
        // then counts as empty even though its condition holds.
        host.addSlot(
            2, [&] { return shown; },
            [&](QWidget* parent) { return cardExists ? new QWidget(parent) : nullptr; });

        struct Case {
            bool shown;
            bool cardExists;
            std::vector<int> layers;
        };
        // The cases share one host, so their order matters. The first wants a card the builder
        // cannot give, the third shows that this was not remembered and gets layers 1 and 2, and
        // the fourth must take both away again.
        for (const Case& c : { Case { true, false, {} }, Case { false, true, {} },
                 Case { true, true, { 1, 2 } }, Case { false, true, {} } }) {
            shown = c.shown;
            cardExists = c.cardExists;
            host.sync();
            EXPECT_EQ(host.stackedLayers(), c.layers) << c.shown << c.cardExists;
            EXPECT_EQ(host.overlay(1) != nullptr, !c.layers.empty());
        }
    }

    TEST_F(ContentViewTest, TheLibraryWidthIsStoredAndAPaneResetPutsItBack)
    {
        // Stored before the view is created, since the test expects the view to start from the
        // saved value.
        UserDefaults::standard().set(settingskeys::editorLibraryFraction, 0.42);
        ContentView& view = showContent();
        EXPECT_DOUBLE_EQ(view.libraryFraction(), 0.42);
        view.setLibraryFraction(0.5);
        // Written once the drag rests, not on every pointer move.
        EXPECT_TRUE(QTest::qWaitFor(
            [] {
                return UserDefaults::standard().real(settingskeys::editorLibraryFraction) == 0.5;
            },
            2000));
        // Unlike the drag above, the reset is expected in the defaults straight away, without
        // waiting.
        model->resetPaneLayout();
        EXPECT_DOUBLE_EQ(view.libraryFraction(), 0.35);
        EXPECT_EQ(UserDefaults::standard().real(settingskeys::editorLibraryFraction), 0.35);
    }

    TEST_F(ContentViewTest, TheLocaleAndTheWindowTitleFollowTheLanguage)
    {
        ContentView& view = showContent();
        view.setWindowTitle("Norvane");
        // A default-constructed QLocale is the application's default locale, so this checks a
        // setting for the whole process and not one of the view.
        EXPECT_EQ(QLocale().name(), "zh_CN");
        model->setLanguage(AppLanguage::english);
        EXPECT_EQ(QLocale().name(), "en_US");
        EXPECT_EQ(view.windowTitle(), "Norvane");
        model->setLanguage(AppLanguage::chinese);
        EXPECT_EQ(QLocale().name(), "zh_CN");
    }

    TEST_F(ContentViewTest, QtsOwnDialogsSpeakTheInterfaceLanguage)
    {
        showContent();
        QFileDialog chooser;
        // With the native dialog switched off, Qt builds the chooser from its own widgets, and the
        // label looked up below exists.
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setFileMode(QFileDialog::Directory);
        auto* lookIn = chooser.findChild<QLabel*>("lookInLabel");
        ASSERT_NE(lookIn, nullptr);
        EXPECT_EQ(lookIn->text(), "查找范围：");
        // translate() returns the source text when no translator knows it, so after the switch to
        // English "Cancel" comes back whether or not an English translation is loaded.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "取消");
        // An open dialog follows a switch.
        model->setLanguage(AppLanguage::english);
        // Widgets learn of a new language through an event, so the queue has to run before the
        // open dialog's label is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(lookIn->text(), "Look in:");
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
        model->setLanguage(AppLanguage::chinese);
        QCoreApplication::processEvents();
        EXPECT_EQ(lookIn->text(), "查找范围：");
    }

    TEST_F(ContentViewTest, TheAppearanceFollowsTheModel)
    {
        showContent();
        model->setAppearance(AppAppearance::light);
        EXPECT_EQ(Appearance::effectiveScheme(), ColorScheme::light);
        model->setAppearance(AppAppearance::dark);
        EXPECT_EQ(Appearance::effectiveScheme(), ColorScheme::dark);
    }

    /// A card that counts the keys it is offered.
    class CountingCard : public CardOverlay {
    public:
        using CardOverlay::CardOverlay;
        int returns = 0;
        int escapes = 0;
        // Both handlers return true to claim the key. The test below then expects neither the
        // lower card nor the model to get it.
        bool handleReturn() override
        {
            ++returns;
            return true;
        }
        bool handleEscape() override
        {
            ++escapes;
            return true;
        }
    };

    TEST_F(ContentViewTest, ReturnAndEscapeGoToTheTopmostCardOnly)
    {
        makeWindowModel();
        ContentView& view = showContent();
        auto* lower = new CountingCard(&view);
        auto* upper = new CountingCard(&view);
        lower->show();
        upper->show();
        lower->raise();
        upper->raise();
        // The keys are sent to the view and not to a card, so it is the routing to the topmost
        // card that is tested.
        key(&view, Qt::Key_Return);
        key(&view, Qt::Key_Escape);
        EXPECT_EQ(upper->returns, 1);
        EXPECT_EQ(upper->escapes, 1);
        EXPECT_EQ(lower->returns + lower->escapes, 0);
        // The card's keys never reach the model.
        EXPECT_EQ(view.keyMonitor()->modelCallCount(), 0);
        // A hidden card is passed over although it is still a child of the view, so the next key
        // goes to the lower one. The keypad's Enter counts as Return.
        upper->hide();
        key(&view, Qt::Key_Enter);
        EXPECT_EQ(lower->returns, 1);
        // The view is the parent of both cards and outlives them here; deleting a child takes it
        // out of the parent's list, so it is not deleted twice.
        delete upper;
        delete lower;
    }

    TEST_F(ContentViewTest, ACardIsCentredWithinItsWidthAndTheBackdropTakesClicks)
    {
        ContentView& view = showContent();
        struct Card : CardOverlay {
            using CardOverlay::CardOverlay;
            int backdrops = 0;
            void backdropClicked() override { ++backdrops; }
        };
        auto* card = new Card(&view, 440);
        card->contentLayout()->addWidget(new QWidget(card->card()));
        card->show();
        // Lets the pending layout work run, so the card's geometry is final before it is measured.
        QApplication::processEvents();
        // The overlay covers the whole view from its origin, so cardGeometry() can be compared
        // with view.rect() below without mapping.
        EXPECT_EQ(card->geometry(), view.rect());
        EXPECT_EQ(card->cardGeometry().width(), 440);
        EXPECT_NEAR(card->cardGeometry().center().x(), view.rect().center().x(), 1);
        EXPECT_NEAR(card->cardGeometry().center().y(), view.rect().center().y(), 1);
        click(card, QPoint(20, 20));
        EXPECT_EQ(card->backdrops, 1);
        // The count stays at 1: a click on the card itself is no backdrop click, although it is
        // sent through the same overlay widget.
        click(card, card->cardGeometry().center());
        EXPECT_EQ(card->backdrops, 1);
        // The card follows the window's size.
        view.resize(1400, 800);
        EXPECT_EQ(card->geometry(), view.rect());
        delete card;
    }

} // namespace
} // namespace norvane::windowtest
