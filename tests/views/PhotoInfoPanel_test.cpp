/*
 * Checks what the info panel shows while a photo is loading, when its facts are known, and when
 * some or all of them are missing. The fixture feeds the panel from its own metadata member, so a
 * test sets that member before it opens a folder or moves the selection, then reads the panel's
 * texts. The last test leaves the panel aside and measures how a label shrinks its text to fit.
 */
#include "EditorTestSupport.h"

#include "Norvane/controls/Fonts.h"
#include "Norvane/window/Spinner.h"

namespace norvane::editortest {
namespace {

    class PhotoInfoPanelTest : public EditorTest {
    protected:
        PhotoInfoPanelTest()
        {
            // The function returns the member's value at the time of the call, so changing the
            // member later affects photos read after that.
            services.metadata = [this](const std::string&) { return metadata; };
        }
        PhotoInfoPanel& panel() { return *content().infoPanel(); }

        std::optional<PhotoMetadata> metadata;
    };

    using test::fullMetadata;

    TEST_F(PhotoInfoPanelTest, LoadingDetailsAndNothing)
    {
        // Holding the preview back keeps the panel in its loading state even though the metadata
        // is already there.
        engine.holdPreviews = true;
        metadata = fullMetadata();
        openFolder(2);
        showPane();
        EXPECT_EQ(panel().state(), PhotoInfoPanel::State::loading);
        EXPECT_TRUE(panel().spinner()->isVisible());
        EXPECT_TRUE(panel().formatText().isEmpty());

        engine.releasePreview("p01.jpg");
        settle();
        EXPECT_EQ(panel().state(), PhotoInfoPanel::State::details);
        EXPECT_FALSE(panel().spinner()->isVisible());
        EXPECT_EQ(panel().deviceText(), QStringLiteral("Canon EOS R5"));
        EXPECT_EQ(panel().lensText(), QStringLiteral("RF24-70mm F2.8 L IS USM"));
        EXPECT_EQ(panel().formatText(), QStringLiteral("JPEG"));
        EXPECT_EQ(panel().megapixelText(), QStringLiteral("· 24.0 MP"));
        EXPECT_EQ(panel().focal35Text(), QStringLiteral("35mm 等效：50 mm"));
        const auto metrics = panel().metrics();
        // The metrics have a fixed order: ISO, focal length, aperture, shutter, EV, metering.
        // Indexes 0, 3 and 5 are thus ISO, shutter and metering.
        EXPECT_EQ(metrics[0].value, QStringLiteral("400"));
        EXPECT_EQ(metrics[3].value, QStringLiteral("1/250 s"));
        EXPECT_EQ(metrics[5].value, QStringLiteral("矩阵"));

        // Clearing the metadata does not touch the photo on show. The move to the second photo
        // makes the panel ask again and get nothing.
        metadata.reset();
        engine.holdPreviews = false;
        model->moveSelection(1);
        settle();
        EXPECT_EQ(panel().state(), PhotoInfoPanel::State::empty);
        EXPECT_EQ(panel().emptyText(), QStringLiteral("暂无可用信息"));
        EXPECT_TRUE(panel().formatText().isEmpty());
    }

    // Absent facts are treated in three ways: the device gets a placeholder text, the lens, format
    // and equivalent focal length become empty, and every metric shows a dash.
    TEST_F(PhotoInfoPanelTest, MissingFactsAreLeftOutOrShownAsDashes)
    {
        PhotoMetadata bare;
        bare.resolution = "96 × 64";
        bare.megapixels = "0.0 MP";
        bare.fileSize = "1 KB";
        metadata = bare;
        openFolder(1);
        showPane();
        EXPECT_EQ(panel().deviceText(), QStringLiteral("未知设备"));
        EXPECT_TRUE(panel().lensText().isEmpty());
        EXPECT_TRUE(panel().focal35Text().isEmpty());
        EXPECT_TRUE(panel().formatText().isEmpty());
        EXPECT_EQ(panel().resolutionText(), QStringLiteral("96 × 64"));
        EXPECT_EQ(panel().fileSizeText(), QStringLiteral("1 KB"));
        for (const auto& metric : panel().metrics())
            EXPECT_EQ(metric.value, QStringLiteral("—")) << metric.label.toStdString();
    }

    TEST_F(PhotoInfoPanelTest, EnglishLabelsAndMetering)
    {
        // The language is set before the page is built, so the labels are made in English from the
        // start.
        english();
        metadata = fullMetadata();
        metadata->device.reset();
        openFolder(1);
        showPane();
        QStringList labels;
        for (const auto& metric : panel().metrics())
            labels << metric.label;
        EXPECT_EQ(labels,
            (QStringList { "ISO", "Focal length", "Aperture", "Shutter", "EV", "Metering" }));
        EXPECT_EQ(panel().metrics()[5].value, QStringLiteral("Matrix"));
        EXPECT_EQ(panel().focal35Text(), QStringLiteral("35mm equivalent: 50 mm"));
        EXPECT_EQ(panel().deviceText(), QStringLiteral("Unknown camera"));
    }

    // The smallest size is three quarters of the wanted one: 11 × 0.75 = 8.25 points.
    TEST(ShrinkingLabelTest, ShrinksToThreeQuartersBeforeCutting)
    {
        const QString text = QStringLiteral("1/8000 s");
        const double full = Fonts::textWidth(text, 11, FontWeight::medium);
        EXPECT_DOUBLE_EQ(ShrinkingLabel::fittedPoints(text, 11, FontWeight::medium, full + 1), 11);
        const double between
            = ShrinkingLabel::fittedPoints(text, 11, FontWeight::medium, full * 0.9);
        EXPECT_LT(between, 11);
        EXPECT_GT(between, 8.25);
        // At nine tenths of the width the size must lie strictly between both limits, and the text
        // measured at that size must really fit.
        EXPECT_LE(Fonts::textWidth(text, between, FontWeight::medium), full * 0.9);
        EXPECT_DOUBLE_EQ(
            ShrinkingLabel::fittedPoints(text, 11, FontWeight::medium, full * 0.3), 8.25);

        ShrinkingLabel label(11, FontWeight::medium, ThemeRole::textPrimary);
        label.setText(text);
        // Three tenths of the width is too little even at 8.25 points, so the label stays at that
        // size and cuts the text with an ellipsis. The cast rounds the width down, never up.
        label.resize(static_cast<int>(full * 0.3), label.height());
        EXPECT_DOUBLE_EQ(label.shownPoints(), 8.25);
        EXPECT_TRUE(label.shownText().endsWith(QChar(0x2026)));
    }

} // namespace
} // namespace norvane::editortest
