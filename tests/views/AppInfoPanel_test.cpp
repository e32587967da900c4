/*
 * Drives the about card with mouse clicks and checks the clipboard, the toast, the two visibility
 * flags and the settings state that result. The first fixture puts the panel alone in a 900 by 700
 * window and backs its flags with plain bools, so that flag writes and settings changes land in
 * one ordered event list. The second runs the card inside the whole content view, where an overlay
 * host supplies the panel and its backdrop. In both, the view has to be shown and its events
 * processed before geometry is read or a click is sent.
 */
#include "LightboxTestSupport.h"
#include "WindowTestSupport.h"

#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/panels/AppInfoPanel.h"
#include "Norvane/window/OverlayHost.h"
#include "Norvane/window/TopBar.h"

#include <QClipboard>
#include <QGuiApplication>

namespace norvane {
namespace {

    class AppInfoPanelTest : public viewtest::ViewModelTest {
    protected:
        AppInfoPanel& showPanel()
        {
            // A model the test has already made is kept; otherwise one is made here, because the
            // panel takes a raw pointer to it.
            if (!model)
                makeModel();
            root = viewtest::shownWindow(QSize(900, 700));
            // A flag is a getter and setter pair. The getter reads the fixture's bool live, and
            // the setter logs the request before storing it, so even a write that changes nothing
            // leaves an entry.
            AppInfoPanel::Flag qr { [this] { return showQR; },
                [this](bool show) {
                    events.push_back(show ? "qr on" : "qr off");
                    showQR = show;
                } };
            AppInfoPanel::Flag info { [this] { return showInfo; },
                [this](bool show) {
                    events.push_back(show ? "info on" : "info off");
                    showInfo = show;
                } };
            // With root as the context object, the connection ends when the window is destroyed.
            // Logging to the same list as the flags is what makes their relative order testable.
            QObject::connect(model.get(), &AppModel::showSettingsChanged, root.get(), [this] {
                events.push_back(model->showSettings() ? "settings on" : "settings off");
            });
            panel = new AppInfoPanel(model.get(), qr, info, true, root.get());
            // The panel fills the window, so a click beside the card, such as at (600, 500), still
            // lands on the panel.
            panel->resize(root->size());
            panel->show();
            QCoreApplication::processEvents();
            return *panel;
        }

        bool showQR = false;
        // Starts true because the card is on screen from the start; a dismissal then shows as a
        // change to false.
        bool showInfo = true;
        std::vector<std::string> events;
        // Declared after the flags and the event list, so it is destroyed before them. The
        // callbacks in its panel capture the fixture and use those members.
        std::unique_ptr<QWidget> root;
        // Not owned here: root is the parent and deletes it.
        AppInfoPanel* panel = nullptr;
    };

    TEST_F(AppInfoPanelTest, ARightClickBesideACopyableRowCopiesOnlyItsValue)
    {
        AppInfoPanel& card = showPanel();
        EXPECT_EQ(card.card()->geometry().topLeft(), QPoint(14, 62));
        EXPECT_EQ(card.card()->width(), 292);
        struct Case {
            const char* line;
            QWidget* widget;
            // Empty means the line copies nothing: the clipboard must keep its old text and no
            // toast may appear.
            std::optional<QString> copied;
        };
        const std::vector<Case> cases {
            { "WeChat", card.weChatRow(), QString(AppInfoPanel::weChatHandle) },
            { "e-mail", card.emailRow(), QString(AppInfoPanel::contactEmail) },
            { "maker", card.makerLine(), std::nullopt },
            { "community", card.communityLine(), std::nullopt },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line);
            // A known text in the clipboard tells "nothing copied" apart from a value left by the
            // row before.
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            model->setAlert(std::nullopt);
            // Lets the toast of the previous row run out. Without this the maker line would still
            // see the toast raised by the e-mail row.
            runtime->advance(AppModel::toastDuration);
            ASSERT_FALSE(model->toastMessage());
            // Near the right end of the line, well past its text.
            viewtest::click(
                c.widget, QPoint(c.widget->width() - 3, c.widget->height() / 2), Qt::RightButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied.value_or("before"));
            EXPECT_EQ(model->toastMessage().has_value(), c.copied.has_value());
            if (c.copied) {
                EXPECT_EQ(*model->toastMessage(), "复制成功");
            }
        }
        // A left click copies nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        viewtest::click(card.emailRow());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
        EXPECT_TRUE(showInfo);
    }

    TEST_F(AppInfoPanelTest, TheGearClosesTheExpanderAndTheCardBeforeTheSettingsOpen)
    {
        AppInfoPanel& card = showPanel();
        viewtest::click(card.tipButton());
        EXPECT_TRUE(showQR);
        // Drops the "qr on" entry from opening the expander, so the list holds only what the gear
        // causes.
        events.clear();
        viewtest::click(card.gearButton());
        // Comparing the whole list checks the order and also rules out extra or repeated writes.
        EXPECT_EQ(events, (std::vector<std::string> { "qr off", "info off", "settings on" }));
    }

    TEST_F(AppInfoPanelTest, TheTipButtonTogglesTheExpanderAndTheCardGrowsDownwards)
    {
        AppInfoPanel& card = showPanel();
        const QRect closed = card.card()->geometry();
        EXPECT_EQ(card.tipChevron(), "chevron.down");
        EXPECT_FALSE(card.qrExpander()->isVisible());
        viewtest::click(card.tipButton());
        EXPECT_EQ(card.tipChevron(), "chevron.up");
        EXPECT_TRUE(card.qrExpander()->isVisible());
        EXPECT_EQ(card.card()->geometry().topLeft(), closed.topLeft());
        // The top left corner stays put, so the growth goes downwards. The picture alone is 154
        // high, which already exceeds the 150 asked for.
        EXPECT_GT(card.card()->height(), closed.height() + 150);
        viewtest::click(card.tipButton());
        EXPECT_FALSE(showQR);
        EXPECT_EQ(card.card()->geometry(), closed);

        // The card itself keeps the panel; beside it, a click closes both flags.
        viewtest::click(card.card(), QPoint(card.card()->width() - 4, 4));
        EXPECT_TRUE(showInfo);
        // The card spans x from 14 to 306, so this point is well to its right. The expander is
        // already closed, which leaves showInfo as the flag that can change.
        viewtest::click(&card, QPoint(600, 500));
        EXPECT_FALSE(showInfo);
    }

    TEST_F(AppInfoPanelTest, EnglishLabelsKeepTheValuesAndFallbacksShow)
    {
        useLanguage(AppLanguage::english);
        // The application version is process-wide, so it is saved, emptied while the panel is
        // built and put back at once. With it empty, the label has to use its fallback number.
        const QString saved = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QString());
        AppInfoPanel& card = showPanel();
        QCoreApplication::setApplicationVersion(saved);
        EXPECT_EQ(card.weChatRow()->text(), QString("WeChat: ") + AppInfoPanel::weChatHandle);
        EXPECT_EQ(card.emailRow()->text(), QString("Contact email: ") + AppInfoPanel::contactEmail);
        EXPECT_EQ(static_cast<ThemedLabel*>(card.makerLine())->text(), "Maker: Lin Ye");
        EXPECT_EQ(card.versionText(), "Version 0.2.14");

        // The built-in picture is there; a missing one gives the placeholder box.
        ASSERT_TRUE(AppInfoPanel::paymentQRImage().has_value());
        EXPECT_EQ(
            AppInfoPanel::paymentQRImage()->width(), AppInfoPanel::paymentQRImage()->height());
        EXPECT_FALSE(AppInfoPanel::loadPicture(QString::fromStdString(home.file("none.jpg"))));
        test::writeText(home.file("broken.jpg"), "not a picture");
        // A file that exists but cannot be decoded gives the same empty result as a missing one.
        EXPECT_FALSE(AppInfoPanel::loadPicture(QString::fromStdString(home.file("broken.jpg"))));
        std::unique_ptr<QWidget> missing(AppInfoPanel::makeQRPicture(std::nullopt, nullptr));
        EXPECT_EQ(missing->size(), QSize(154, 150));
        std::unique_ptr<QWidget> shown(
            AppInfoPanel::makeQRPicture(AppInfoPanel::paymentQRImage(), nullptr));
        EXPECT_EQ(shown->size(), QSize(154, 154));
    }

    class AppInfoWindowTest : public windowtest::WindowTest { };

    TEST_F(AppInfoWindowTest, TheTitleOpensTheCardAndAClickOnTheTitleClosesItWithoutReopening)
    {
        ContentView& view = showContent();
        click(view.topBar()->titleButton());
        settleEvents();
        // The cast gives null both when the host has no such overlay and when it holds another
        // type, so the assertion covers both.
        auto* panel
            = qobject_cast<AppInfoPanel*>(view.overlays()->overlay(ContentView::aboutPanel));
        ASSERT_NE(panel, nullptr);
        click(panel->card(), QPoint(150, 8));
        settleEvents();
        EXPECT_TRUE(view.showAppInfo());
        click(view.topBar()->titleButton());
        settleEvents();
        EXPECT_FALSE(view.showAppInfo());
        // The host has let go of the panel by now, so the pointer taken above must not be used
        // from here on.
        EXPECT_EQ(view.overlays()->overlay(ContentView::aboutPanel), nullptr);
        EXPECT_EQ(view.overlays()->overlay(ContentView::aboutBackdrop), nullptr);

        // Settings opened from the menu cover the card, which stays as it was.
        click(view.topBar()->titleButton());
        settleEvents();
        view.setShowPaymentQR(true);
        // Set directly on the model, not through the gear, which would have closed the expander
        // and the card first.
        model->setShowSettings(true);
        settleEvents();
        model->setShowSettings(false);
        settleEvents();
        EXPECT_TRUE(view.showAppInfo());
        EXPECT_TRUE(view.showPaymentQR());
    }

} // namespace
} // namespace norvane
