/*
 * Checks the control buttons from three sides: the colours and opacity they derive from their
 * state, the actions that clicks set off, and the sizes and titles they show. The style checks
 * read modeStyle or labelStyle and need no window. The click and repaint checks put widgets into a
 * shown window and run the event loop before they look, because Qt delivers showing, layout and
 * painting as events. Clicks are observed through counters that the buttons' actions capture by
 * reference.
 */
#include "ControlsTestSupport.h"

#include "Norvane/controls/ColoredTopBarButton.h"
#include "Norvane/controls/FilterChip.h"
#include "Norvane/controls/MiniActionButton.h"
#include "Norvane/controls/ModeTopBarButton.h"
#include "Norvane/controls/SplitTopBarButton.h"
#include "Norvane/controls/StatusButton.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/controls/TopBarButton.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace norvane {
namespace {

    using uitest::click;
    using uitest::doubleClick;

    // Calls the static modeStyle with the disabled flag off throughout, so each expected opacity
    // is 1.0 and only the colours vary.
    TEST(ModeTopBarButton, StyleTable)
    {
        const auto dark = ColorScheme::dark;
        const auto light = ColorScheme::light;
        const QColor previewBackground = Theme::color(ThemeRole::previewBackground, dark);
        const QColor panelRaised = Theme::color(ThemeRole::panelRaised, light);
        using Style = ModeTopBarButton::Style;
        const Style quietDark { previewBackground, Theme::white(0.8), 1.0 };
        const Style quietLight { panelRaised, Theme::black(0.82), 1.0 };
        // Light has a single inverted look, shared by two kinds of row below. Dark has two, with
        // black text at 0.82 for the inactive darkroom button and at 0.9 for other active buttons,
        // so those are written out in the table.
        const Style invertedLight { Theme::black(0.86), Theme::white(0.92), 1.0 };

        struct Case {
            ColorScheme scheme;
            bool active, darkroom, lightboxOpen;
            Style expected;
        };
        // One ordinary button has lightboxOpen set and still gets the usual inverted look: the
        // flag matters to the darkroom button alone. The last row pins that an unknown scheme is
        // drawn as light.
        const Case cases[] = {
            // The darkroom button while the lightbox is open looks quiet, active or not.
            { dark, true, true, true, quietDark },
            { dark, false, true, true, quietDark },
            { light, false, true, true, quietLight },
            // An active darkroom button looks like an inactive ordinary one.
            { dark, true, true, false, quietDark },
            { light, true, true, false, quietLight },
            // An inactive darkroom button is drawn inverted.
            { dark, false, true, false, { Theme::white(), Theme::black(0.82), 1.0 } },
            { light, false, true, false, invertedLight },
            // Other buttons: inverted while active.
            { dark, true, false, false, { Theme::white(), Theme::black(0.9), 1.0 } },
            { light, true, false, true, invertedLight },
            { dark, false, false, false, quietDark },
            { light, false, false, false, quietLight },
            { ColorScheme::unknown, false, false, false, quietLight },
        };
        for (const Case& c : cases) {
            // All rows fail on the same source line, so the trace names the row. The scheme is
            // cast because a scoped enum cannot be streamed, and the flags print as words, for
            // example truetruefalse for the first row.
            SCOPED_TRACE(
                ::testing::Message() << int(c.scheme) << c.active << c.darkroom << c.lightboxOpen);
            EXPECT_EQ(
                ModeTopBarButton::modeStyle(c.scheme, c.active, false, c.darkroom, c.lightboxOpen),
                c.expected);
        }
    }

    TEST(ModeTopBarButton, DisabledOpacity)
    {
        struct Case {
            ColorScheme scheme;
            bool active;
            double opacity;
        };
        // Dark and inactive is not dimmed at all: only its clicks are refused.
        for (const Case& c : { Case { ColorScheme::dark, false, 1.0 },
                 Case { ColorScheme::dark, true, 0.65 }, Case { ColorScheme::light, false, 0.55 },
                 Case { ColorScheme::light, true, 0.55 } }) {
            // The dimming must not depend on which button it is, so each case runs with the
            // darkroom flag both ways.
            for (bool darkroom : { false, true })
                EXPECT_DOUBLE_EQ(
                    ModeTopBarButton::modeStyle(c.scheme, c.active, true, darkroom, false).opacity,
                    c.opacity);
        }
        // The same light, active button without the disabled flag is fully opaque, so the 0.55
        // above comes from that flag alone.
        EXPECT_DOUBLE_EQ(
            ModeTopBarButton::modeStyle(ColorScheme::light, true, false, false, false).opacity,
            1.0);
    }

    TEST(Buttons, ClickCallsActionOnceAndDisabledCallsNothing)
    {
        auto window = uitest::shownWindow(QSize(600, 80));
        auto* row = new QHBoxLayout(window.get());
        int calls[5] = {};
        // The index is captured by value because the parameter is gone once counter returns; calls
        // is captured by reference so that the test sees the increments.
        auto counter = [&calls](int i) { return [&calls, i] { ++calls[i]; }; };
        LabelButton* enabled[] = {
            new TopBarButton("打开文件夹", "folder", false, false, counter(0)),
            new ColoredTopBarButton(
                "导出", "square.and.arrow.up", ThemeRole::exportGreen, false, counter(1)),
            new MiniActionButton("复制", "doc.on.doc", false, counter(2)),
            new ModeTopBarButton(
                "灯箱", "photo.on.rectangle", false, false, false, false, counter(3)),
            new StatusButton("已选", "checkmark", ThemeRole::pick, false, "1", counter(4)),
        };
        // The buttons are created without a parent. Adding them to the layout makes them children
        // of the window, which then deletes them.
        for (LabelButton* button : enabled)
            row->addWidget(button);
        // Widgets added to a window that is already visible are shown and placed through posted
        // events. Without this turn of the loop the clicks would meet buttons that have no final
        // geometry.
        QCoreApplication::processEvents();
        for (LabelButton* button : enabled)
            click(button, button->rect().center());
        for (int count : calls)
            EXPECT_EQ(count, 1);

        // A quick second click arrives as a double click and still counts as a click.
        doubleClick(enabled[0], enabled[0]->rect().center());
        // One click from the first round plus two from the double click.
        EXPECT_EQ(calls[0], 3);

        for (LabelButton* button : { enabled[0], enabled[1], enabled[2], enabled[3] })
            button->setDisabled(true);
        for (LabelButton* button : enabled)
            click(button, button->rect().center());
        // After the last round the four disabled buttons keep their counts, while the fifth goes
        // from 1 to 2.
        EXPECT_EQ(calls[0], 3);
        EXPECT_EQ(calls[1], 1);
        EXPECT_EQ(calls[2], 1);
        EXPECT_EQ(calls[3], 1);
        EXPECT_EQ(calls[4], 2); // a status button has no disabled state
    }

    TEST(Buttons, DisabledOpacityAndProminentLook)
    {
        // Unlike modeStyle, labelStyle takes no scheme, so the appearance is fixed before any
        // style is read.
        uitest::ScopedAppearance dark(AppAppearance::dark);
        TopBarButton top("打开", "folder", false, true, {});
        ColoredTopBarButton colored("删除", "trash", ThemeRole::deleteRed, true, {});
        MiniActionButton mini("复制", "doc.on.doc", true, {});
        EXPECT_DOUBLE_EQ(top.labelStyle().opacity, 0.38);
        EXPECT_DOUBLE_EQ(colored.labelStyle().opacity, 0.38);
        EXPECT_DOUBLE_EQ(mini.labelStyle().opacity, 0.35);
        // A disabled button keeps its full fill colour; the dimming is carried by the opacity
        // alone.
        EXPECT_EQ(colored.labelStyle().fill, Theme::deleteRed());

        // The two flags are prominent, then disabled: true and false here, false and true for the
        // button above.
        TopBarButton prominent("选择照片文件夹", "folder", true, false, {});
        EXPECT_EQ(prominent.labelStyle().fill, Theme::accent());
        EXPECT_EQ(prominent.labelStyle().outline.alpha(), 0);
        EXPECT_EQ(prominent.labelStyle().text, Theme::black(0.86));
        EXPECT_DOUBLE_EQ(prominent.labelStyle().opacity, 1.0);
    }

    // Both halves get a real click, so a disabled half must swallow its own without blocking its
    // neighbour. In the last check, QRect::right() is left + width - 1: a touching neighbour would
    // start at right() + 1, and right() + 2 leaves one unit for the divider.
    TEST(SplitTopBarButton, DisabledHalfDimsAndRefusesWhileTheOtherFires)
    {
        auto window = uitest::shownWindow();
        int left = 0, right = 0;
        auto* split = new SplitTopBarButton(
            { "分析", "chart.bar.xaxis", "分析亮度", true, [&] { ++left; } },
            { "提亮", "wand.and.stars", "提亮暗片", false, [&] { ++right; } }, window.get());
        // A child added to a window that is already visible stays hidden until it is shown, and no
        // layout sizes this one, so it takes its size from adjustSize.
        split->show();
        split->adjustSize();
        QCoreApplication::processEvents();
        click(split->leftButton(), split->leftButton()->rect().center());
        click(split->rightButton(), split->rightButton()->rect().center());
        EXPECT_EQ(left, 0);
        EXPECT_EQ(right, 1);
        EXPECT_DOUBLE_EQ(split->leftButton()->labelStyle().opacity, 0.34);
        EXPECT_DOUBLE_EQ(split->rightButton()->labelStyle().opacity, 1.0);
        EXPECT_EQ(split->leftButton()->toolTip(), QStringLiteral("分析亮度"));
        // The two halves sit side by side with the 1-pt divider between them.
        EXPECT_EQ(
            split->rightButton()->geometry().left(), split->leftButton()->geometry().right() + 2);
    }

    TEST(FilterChip, CountsAndTooltip)
    {
        // Counts are written without digit grouping or shortening, and zero is written out rather
        // than left blank.
        EXPECT_EQ(FilterChip::countText(0), QStringLiteral("0"));
        EXPECT_EQ(FilterChip::countText(12345), QStringLiteral("12345"));
        EXPECT_EQ(FilterChip::countText(1234567), QStringLiteral("1234567"));
        int calls = 0;
        FilterChip chip(PhotoFilter::picked, 12345, false, [&] { ++calls; });
        EXPECT_EQ(chip.title(), QStringLiteral("已选"));
        EXPECT_EQ(chip.trailingText(), QStringLiteral("12345"));
        EXPECT_EQ(chip.toolTip(), QStringLiteral("筛选：已选"));
        chip.setCount(0);
        EXPECT_EQ(chip.trailingText(), QStringLiteral("0"));
        chip.setSelected(true);
        EXPECT_EQ(chip.labelStyle().fill, Theme::accent());
        EXPECT_EQ(chip.labelStyle().text, Theme::black(0.85));
    }

    TEST(FilterChip, ANewCountOfTheSameWidthIsRepainted)
    {
        // Nothing relayouts when the width stays: the chip itself must ask to be painted.
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                // The comparison adds 1 for a paint event and 0 for any other. Returning false
                // lets the event go on to the chip, which still paints itself.
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        auto window = uitest::shownWindow();
        auto* chip = new FilterChip(PhotoFilter::all, 12, false, {}, window.get());
        chip->resize(chip->sizeHint());
        chip->installEventFilter(&counter);
        chip->show();
        QTRY_VERIFY(counter.paints > 0);
        // Drains paints still pending from the first showing before the counter is reset;
        // otherwise one of them could pass for the repaint that setCount has to request.
        QCoreApplication::processEvents();
        counter.paints = 0;
        chip->setCount(13);
        // The request to paint is a posted event, handled on this turn of the loop.
        QCoreApplication::processEvents();
        EXPECT_GT(counter.paints, 0);
        EXPECT_EQ(chip->trailingText(), QStringLiteral("13"));
    }

    TEST(StatusButton, TooltipNamesTheShortcut)
    {
        StatusButton button("已选", "checkmark", ThemeRole::pick, true, "1", {});
        EXPECT_EQ(button.toolTip(), QStringLiteral("已选 (1)"));
        EXPECT_EQ(button.labelStyle().fill, Theme::pick());
        EXPECT_EQ(button.labelStyle().text, Theme::black(0.84));
        button.setActive(false);
        EXPECT_EQ(button.labelStyle().fill, Theme::field());
        // The tooltip is built from title and shortcut together, so a new title must refresh it
        // and keep the 1.
        button.setTitle("废片");
        EXPECT_EQ(button.toolTip(), QStringLiteral("废片 (1)"));
    }

    TEST(Buttons, LongTitlesAreElidedExceptOnStatusAndChip)
    {
        const QString longTitle = QStringLiteral("一个非常非常非常非常非常长的按钮标题");
        TopBarButton top(longTitle, "folder", false, false, {});
        MiniActionButton mini(longTitle, "folder", false, {});
        ModeTopBarButton mode(longTitle, "film", false, false, true, false, {});
        for (LabelButton* button : std::initializer_list<LabelButton*> { &top, &mini, &mode }) {
            // A small minimum lets a layout squeeze these buttons well below their preferred
            // width; the title then gives way.
            EXPECT_LT(button->minimumSizeHint().width(), button->sizeHint().width() / 3);
            // Half the preferred width is above the minimum but too narrow for the title, so the
            // text must end in U+2026, the ellipsis. Back at full width the whole title returns,
            // which shows that eliding does not alter the stored text.
            button->resize(button->sizeHint().width() / 2, button->sizeHint().height());
            const QString shown = button->displayedTitle();
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_LT(shown.size(), longTitle.size());
            button->resize(button->sizeHint());
            EXPECT_EQ(button->displayedTitle(), longTitle);
        }

        FilterChip chip(PhotoFilter::undecided, 3, false, {});
        // The chip refuses to shrink: its minimum equals its preferred size, so its title and
        // count stay whole.
        EXPECT_EQ(chip.minimumSizeHint(), chip.sizeHint());

        // A status button keeps its whole title and wraps it onto more lines instead.
        StatusButton status(longTitle, "minus", ThemeRole::neutral, false, "2", {});
        // The hint is the size for the unwrapped title. At half its width the text needs more
        // lines and thus more height, while at the full width heightForWidth must agree with the
        // hint.
        const QSize hint = status.sizeHint();
        status.resize(hint.width() / 2, hint.height());
        EXPECT_EQ(status.displayedTitle(), longTitle);
        EXPECT_TRUE(status.hasHeightForWidth());
        EXPECT_GT(status.heightForWidth(hint.width() / 2), hint.height());
        EXPECT_EQ(status.heightForWidth(hint.width()), hint.height());
    }

    TEST(Buttons, SizesFollowPaddingAndFonts)
    {
        // 12-pt text lines are 14.4 high; the top bar button pads them by 7 above and below.
        TopBarButton top("打开文件夹", "folder", false, false, {});
        // Heights are rounded up, never to the nearest: 14.4 + 14 = 28.4 gives 29, and the 25.2 of
        // the mini button below gives 26. Rounding down would clip the text line.
        EXPECT_EQ(top.sizeHint().height(), 29);
        ModeTopBarButton mode("暗房", "film", false, false, true, false, {});
        EXPECT_EQ(mode.sizeHint().height(), 31); // 14 pt: 16.8 + 14
        MiniActionButton mini("复制", "doc.on.doc", false, {});
        EXPECT_EQ(mini.sizeHint().height(), 26); // 11 pt: 13.2 + 12
        // No icon, no gap for one.
        TopBarButton bare("打开", "", false, false, {});
        // Both buttons have the same title, so its width cancels out in the difference. The
        // tolerance of 1.0 covers the rounding of the two hints to whole units: 20.4 may come out
        // as 20 or 21.
        TopBarButton withIcon("打开", "folder", false, false, {});
        // A 12-pt symbol takes a 14.4-wide box and the 6-pt gap.
        EXPECT_NEAR(withIcon.sizeHint().width() - bare.sizeHint().width(), 14.4 + 6, 1.0);
    }

} // namespace
} // namespace norvane
