// The wrapping label of the cards: its height holds every line it draws, in both languages.

#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/window/WrappingLabel.h"

#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

namespace norvane {
namespace {

    /// The lowest pixel row holding any ink of `label` drawn at `size`, or -1.
    int lowestInkRow(WrappingLabel& label, QSize size)
    {
        label.resize(size);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        for (int y = image.height() - 1; y >= 0; --y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0)
                    return y;
            }
        }
        return -1;
    }

    TEST(WrappingLabel, AWrappedMessageIsAsTallAsTheFontsLinesAndNeverCut)
    {
        struct Case {
            const char* text;
            double points;
            double spacing;
        };
        const Case cases[] = {
            // Descenders on the last line ("unchanged.", "exposure") in the cards' sizes.
            { "Will increase exposure for 12 dark photos (+0.6 to +1.0 EV). Photos with exposure "
              "set or marked Rejected are unchanged.",
                12.5, 0 },
            { "Remove from app: removes it from the app only; the file on disk is kept.\n"
              "Delete from disk: removes it from the app and permanently deletes the file; this "
              "cannot be undone. Typography, jpeg, gypsy.",
                12, 3 },
            { "将为 12 张偏暗照片增加曝光（+0.6 到 +1.0 "
              "EV）。已有曝光设置或已标记为废片的照片不会改动。",
                12.5, 0 },
            { "Press 3 to mark photos as rejected, or select them in the Rejected filter, quickly.",
                13, 2 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            WrappingLabel label(
                QString::fromUtf8(c.text), c.points, FontWeight::regular, ThemeRole::textPrimary);
            label.setLineSpacing(c.spacing);
            constexpr int width = 300;
            const int lines = label.lineCount(width);
            ASSERT_GE(lines, 2);
            const Fonts::ScaledFont scaled = Fonts::scaledFont(c.points, FontWeight::regular);
            const double fontLine = QFontMetricsF(scaled.font).height() / scaled.factor;
            const int height = label.heightForWidth(width);
            EXPECT_GE(height, static_cast<int>(lines * fontLine + (lines - 1) * c.spacing));

            // Drawn taller than it asks, no ink falls below the height it asked for.
            const int ink = lowestInkRow(label, QSize(width, height + 40));
            ASSERT_GE(ink, 0);
            EXPECT_LT(ink, height);
            EXPECT_GT(ink, height - fontLine) << "the last line sits at the bottom";
        }
    }

} // namespace
} // namespace norvane
