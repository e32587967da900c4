/*
 * Lays out a gallery of the control widgets in rows, grabs it as an image once in the dark and
 * once in the light appearance, and checks the window background colour at one corner pixel. The
 * gallery owns the numbers that the sliders and the resize handle are bound to, and paints the
 * window background and the preview strip itself, beneath its children. The appearance has to be
 * applied before the gallery is built and grabbed. With an output directory named in the
 * environment, each grab is also saved as a PNG.
 */
#include "ControlsTestSupport.h"

#include "Norvane/controls/AdjustmentRow.h"
#include "Norvane/controls/ColoredTopBarButton.h"
#include "Norvane/controls/DividerLine.h"
#include "Norvane/controls/FilterChip.h"
#include "Norvane/controls/HoldToCompareButton.h"
#include "Norvane/controls/MiniActionButton.h"
#include "Norvane/controls/ModeTopBarButton.h"
#include "Norvane/controls/OrangeSlider.h"
#include "Norvane/controls/PaneResizeHandle.h"
#include "Norvane/controls/SplitTopBarButton.h"
#include "Norvane/controls/StatusButton.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/controls/TopBarButton.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace norvane {
namespace {

    /// A gallery of every control on the window background.
    class Gallery : public QWidget {
    public:
        // The bindings made in the constructor hold references to these three numbers, so the
        // controls read and write the gallery's own state. The exposure and contrast values also
        // appear as fixed text in their rows and have to be changed together with it.
        double exposure = 0.8;
        double contrast = -35;
        // Shared by the resize handle and the orange slider.
        double zoom = 1.2;

        Gallery()
        {
            // Giving the layout this widget as its parent installs it, so widgets added to it
            // become children of the gallery and are deleted along with it.
            auto* column = new QVBoxLayout(this);
            column->setContentsMargins(16, 12, 16, 12);
            column->setSpacing(10);

            // The row has no parent yet. Its buttons become children of the gallery when addLayout
            // puts the row into the column.
            auto* bar = new QHBoxLayout;
            bar->setSpacing(10);
            bar->addWidget(
                new ModeTopBarButton("灯箱", "photo.on.rectangle", true, false, false, false, {}));
            bar->addWidget(new ModeTopBarButton("暗房", "film", false, false, true, false, {}));
            bar->addWidget(new TopBarButton("打开文件夹", "folder", false, false, {}));
            bar->addWidget(new TopBarButton("选择照片文件夹", "folder", true, false, {}));
            bar->addStretch();
            bar->addWidget(new SplitTopBarButton({ "分析", "chart.bar.xaxis", "", false, {} },
                { "提亮", "wand.and.stars", "", true, {} }));
            bar->addWidget(
                new ColoredTopBarButton("删除废片", "trash", ThemeRole::deleteRed, false, {}));
            bar->addWidget(new ColoredTopBarButton(
                "导出", "square.and.arrow.up", ThemeRole::exportGreen, true, {}));
            column->addLayout(bar);
            column->addWidget(new DividerLine);

            auto* chips = new QHBoxLayout;
            chips->setSpacing(6);
            // Gives the chips counts of different lengths: 0, then 4321, then 8642 and so on, one
            // step for each filter in the list. Only the chip for the picked filter gets true as
            // its third argument.
            int64_t count = 0;
            for (PhotoFilter filter : allPhotoFilters)
                chips->addWidget(
                    new FilterChip(filter, count++ * 4321, filter == PhotoFilter::picked, {}));
            chips->addStretch();
            column->addLayout(chips);

            auto* actions = new QHBoxLayout;
            actions->setSpacing(6);
            actions->addWidget(
                new StatusButton("已选", "checkmark", ThemeRole::pick, true, "1", {}));
            actions->addWidget(
                new StatusButton("待定", "minus", ThemeRole::neutral, false, "2", {}));
            actions->addWidget(
                new StatusButton("废片", "xmark", ThemeRole::reject, false, "3", {}));
            actions->addSpacing(12);
            actions->addWidget(new MiniActionButton("重置", "arrow.counterclockwise", true, {}));
            actions->addWidget(new MiniActionButton("复制", "doc.on.doc", false, {}));
            actions->addWidget(new MiniActionButton("粘贴", "doc.on.clipboard", false, {}));
            actions->addStretch();
            column->addLayout(actions);

            // Captures the caller's variable itself, not a copy, so a binding is valid only as
            // long as the gallery member it was made from.
            auto bind = [](double& v) {
                return ValueBinding([&v] { return v; }, [&v](double x) { v = x; });
            };
            // The shown text "+0.80" is passed in ready-made and is not worked out from the bound
            // 0.8.
            column->addWidget(new AdjustmentRow("曝光", bind(exposure), -5, 5, std::nullopt,
                "+0.80", "EV", 42, true, true, [](QString s) { return s; }, {}, {}));
            column->addWidget(new AdjustmentRow("对比度", bind(contrast), -100, 100, 1.0, "-35", "",
                42, true, true, [](QString s) { return s; }, {}, {}));
            column->addWidget(new PaneResizeHandle(
                PaneResizeHandle::Orientation::horizontal, bind(zoom), 0, 1, true, ""));

            // Left without a fill of its own, so the strip that paintEvent draws underneath shows
            // between the controls.
            auto* preview = new QWidget;
            preview->setAutoFillBackground(false);
            auto* previewRow = new QHBoxLayout(preview);
            previewRow->setContentsMargins(12, 8, 12, 8);
            previewRow->addWidget(new HoldToCompareButton(false, {}));
            previewRow->addWidget(new HoldToCompareButton(true, {}));
            previewRow->addWidget(
                new OrangeSlider(bind(zoom), 0.5, 2, std::nullopt, false, false, true, {}, {}));
            column->addWidget(preview);
            m_preview = preview;
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            // The order matters: the window colour covers the whole widget first and the strip
            // goes over it. The preview's geometry is in the gallery's coordinates, which are also
            // the painter's, so it needs no mapping.
            QPainter painter(this);
            painter.fillRect(rect(), Theme::background());
            painter.fillRect(m_preview->geometry(), Theme::previewBackground());
        }

    private:
        // Not owning; the widget tree deletes the preview. The constructor sets it before the
        // first paint, and paintEvent relies on that, as it does not test for null.
        QWidget* m_preview = nullptr;
    };

    TEST(Snapshot, GalleryInDarkAndLight)
    {
        // The expected colour is the background role in 8 bits: for dark, 0.065 * 255 = 16.6 gives
        // 17 and 0.078 * 255 = 19.9 gives 20.
        struct Case {
            AppAppearance appearance;
            const char* name;
            QColor background;
        };
        for (const Case& c : { Case { AppAppearance::dark, "dark", QColor(17, 17, 20) },
                 Case { AppAppearance::light, "light", QColor(244, 244, 246) } }) {
            // Comes before the gallery so that the controls are built under this appearance, and
            // so that the gallery is destroyed first at the end of each round.
            uitest::ScopedAppearance scoped(c.appearance);
            Gallery gallery;
            gallery.resize(900, 360);
            gallery.show();
            (void)QTest::qWaitForWindowExposed(&gallery);
            // Renders the widget and its children directly, so the result of the wait above can be
            // ignored.
            const QImage image = gallery.grab().toImage();
            // The layout margins are 16 at the left and 12 at the top, so no control reaches pixel
            // (2, 2) and only the background fill is measured.
            EXPECT_EQ(image.pixelColor(2, 2), c.background) << c.name;
            // Pictures for a person to look at, when asked for.
            const QString dir = qEnvironmentVariable("NORVANE_CONTROLS_SNAPSHOT_DIR");
            // An unset variable reads as an empty string, and then nothing is written.
            if (!dir.isEmpty()) {
                // The suffix selects the PNG format. Saving does not create the directory, so a
                // missing one fails the test.
                EXPECT_TRUE(
                    image.save(QDir(dir).filePath(QStringLiteral("controls-%1.png").arg(c.name))));
            }
        }
    }

} // namespace
} // namespace norvane
