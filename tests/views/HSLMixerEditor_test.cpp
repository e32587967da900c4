/*
 * Checks the colour-mixing sliders at two levels. The plain tests call the static position and
 * gradient functions with fixed numbers, while the fixture tests drive a real editor inside a
 * controls pane. There, typed text, mouse drags and tab clicks go in through the widgets, and the
 * result is read back from the model's stored edit as well as from the field text. Those tests go
 * through showMixer() first, because the editor is reached through an expanded section of the
 * pane.
 */
#include "EditorTestSupport.h"

#include "Norvane/editor/ValueText.h"

#include <QScrollArea>

namespace norvane::editortest {
namespace {

    TEST(HSLGradientTest, DragPositionsMapOntoTheRange)
    {
        // The third argument comes off the width, half at each end: 113 - 13 leaves 100 of travel
        // starting at 6.5. Position 31.5 is 25 along it, a quarter, which maps to -1 + 2 * 0.25 =
        // -0.5. Position 0 lies before the travel and is held at -1.
        EXPECT_DOUBLE_EQ(HSLGradientSlider::valueAt(0, 113, 13), -1);
        EXPECT_DOUBLE_EQ(HSLGradientSlider::valueAt(56.5, 113, 13), 0);
        EXPECT_DOUBLE_EQ(HSLGradientSlider::valueAt(113, 113, 13), 1);
        EXPECT_DOUBLE_EQ(HSLGradientSlider::valueAt(500, 113, 13), 1);
        EXPECT_DOUBLE_EQ(HSLGradientSlider::valueAt(31.5, 113, 13), -0.5);
        // 57.1 is 50.6 along the travel, which gives 0.012 before rounding to 0.01.
        EXPECT_DOUBLE_EQ(HSLGradientSlider::valueAt(57.1, 113, 13), 0.01); // hundredths
        // 10 - 13 would be negative, so the travel is held at 1. The position, 5 - 6.5, is then
        // below zero and ends at -1 with no division by zero.
        EXPECT_DOUBLE_EQ(HSLGradientSlider::valueAt(5, 10, 13), -1); // no travel: usable 1
    }

    TEST(HSLGradientTest, StopsDepictWhatTheComponentDoesToTheBand)
    {
        auto hues = [](HSLBandComponent component, int band) {
            std::vector<double> degrees;
            // Hues are rounded to whole degrees because QColor keeps its components as integers,
            // so a hue read back is slightly off the one that was set.
            for (const QColor& color : hslGradientColors(component, band))
                degrees.push_back(std::round(color.hsvHueF() * 360));
            return degrees;
        };
        // The middle stop is the band's own hue and the outer ones lie 30 degrees to either side.
        // Band 0 sits at 0, so its lower neighbour wraps from -30 to 330.
        EXPECT_EQ(hues(HSLBandComponent::hue, 0), (std::vector<double> { 330, 0, 30 }));
        EXPECT_EQ(hues(HSLBandComponent::hue, 7), (std::vector<double> { 285, 315, 345 }));
        EXPECT_EQ(hues(HSLBandComponent::hue, 2), (std::vector<double> { 30, 60, 90 }));

        const std::vector<QColor> hueStops = hslGradientColors(HSLBandComponent::hue, 5);
        EXPECT_NEAR(hueStops[0].hsvSaturationF(), 0.78, 0.005);
        EXPECT_NEAR(hueStops[0].valueF(), 0.92, 0.005);
        EXPECT_NEAR(hueStops[1].valueF(), 0.95, 0.005);

        const std::vector<QColor> saturation = hslGradientColors(HSLBandComponent::saturation, 3);
        const double expectedSaturation[][2] = { { 0.04, 0.82 }, { 0.58, 0.92 }, { 1, 0.94 } };
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(saturation[i].hsvSaturationF(), expectedSaturation[i][0], 0.005) << i;
            EXPECT_NEAR(saturation[i].valueF(), expectedSaturation[i][1], 0.005) << i;
            // The hue has to hold even at the first stop, where a saturation of 0.04 leaves the
            // colour almost grey.
            EXPECT_NEAR(saturation[i].hsvHueF() * 360, 120, 0.5) << i;
        }
        const std::vector<QColor> luminance = hslGradientColors(HSLBandComponent::luminance, 1);
        EXPECT_NEAR(luminance[0].valueF(), 0.12, 0.005);
        EXPECT_NEAR(luminance[1].valueF(), 0.72, 0.005);
        // QColor equality also compares the colour model, so an equal-looking white built from HSV
        // components would not match here.
        EXPECT_EQ(luminance[2], QColor(Qt::white));
        EXPECT_DOUBLE_EQ(wrappedHue(-30), 330.0 / 360);
        EXPECT_DOUBLE_EQ(wrappedHue(345), 345.0 / 360);
    }

    class HSLMixerTest : public EditorTest {
    protected:
        // Opens a folder, shows the pane, picks the colour category and expands the section, in
        // that order, then settles before the mixer pointer is dereferenced.
        HSLMixerEditor& showMixer()
        {
            openFolder(2);
            showPane();
            controls().setCategory(AdjustmentCategory::color);
            controls().setHSLExpanded(true);
            settle();
            return *controls().hslMixer();
        }
        // Reads the model's edit for the current photo, not the widget, so a row that merely
        // displays a value without storing it fails.
        double stored(HSLBandComponent component, int band)
        {
            return hslValues(model->edit(currentID()).hsl, component)[std::size_t(band)];
        }
    };

    // The cases run in order on one field, so each starts from the value the previous one left.
    // That is why the refused inputs at the end expect +7, the last accepted value.
    TEST_F(HSLMixerTest, TypedValuesAreWholePercentsClampedAndStored)
    {
        HSLMixerEditor& mixer = showMixer();
        HSLSliderRow* red = mixer.rows()[0];
        struct Case {
            const char* typed;
            const char* shown;
            double stored;
        };
        // Fractions round to whole percents, with 12.5 going up to 13 and -0.4 becoming a 0
        // without a sign. The typographic minus, a percent or degree sign and outer spaces are
        // accepted; 1e999 is refused, not clamped, since it exceeds what a double can hold.
        const Case cases[] = {
            { "+150", "+100", 1.0 },
            { "-0.4", "0", 0.0 },
            { "12.5", "+13", 0.13 },
            { "\u221220%", "-20", -0.2 },
            { " 7° ", "+7", 0.07 },
            { "+", "+7", 0.07 }, // refused: the value stays
            { "", "+7", 0.07 },
            { "1e999", "+7", 0.07 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            EXPECT_EQ(red->commit(QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown));
            EXPECT_NEAR(stored(HSLBandComponent::hue, 0), c.stored, 1e-12);
        }
        settle();
        EXPECT_EQ(red->field()->lineEdit()->text(), QStringLiteral("+7"));
    }

    TEST_F(HSLMixerTest, ADragIsOneUndoStepAndARightClickResetsTheBand)
    {
        HSLMixerEditor& mixer = showMixer();
        HSLGradientSlider* slider = mixer.rows()[3]->slider();
        // The fourth row may lie outside the visible part of the pane, so it is scrolled into view
        // before mouse input is sent.
        controls().scrollArea()->ensureWidgetVisible(slider);
        settle();
        const int y = slider->height() / 2;
        uitest::press(slider, QPoint(slider->width() / 2, y));
        // Ten moves make one gesture. If each were recorded separately, the second undo below
        // would stop partway and not reach 0.
        for (int dx = 4; dx <= 40; dx += 4)
            uitest::move(slider, QPoint(slider->width() / 2 + dx, y));
        uitest::release(slider, QPoint(slider->width() / 2 + 40, y));
        settle();
        const double dragged = stored(HSLBandComponent::hue, 3);
        EXPECT_GT(dragged, 0.1);
        EXPECT_EQ(mixer.rows()[3]->field()->lineEdit()->text(), valuetext::percentText(dragged));

        // The click lands near the left end, so a stored 0 can come only from the reset and not
        // from the clicked position.
        uitest::click(slider, QPoint(5, y), Qt::RightButton);
        EXPECT_DOUBLE_EQ(stored(HSLBandComponent::hue, 3), 0);
        // The first undo takes back the reset and restores the dragged value; the second takes
        // back the whole drag.
        model->undoLastChange();
        EXPECT_DOUBLE_EQ(stored(HSLBandComponent::hue, 3), dragged);
        model->undoLastChange();
        EXPECT_DOUBLE_EQ(stored(HSLBandComponent::hue, 3), 0);
    }

    TEST_F(HSLMixerTest, TabsSwitchTheRowsAndStartAtHueEachTime)
    {
        HSLMixerEditor& mixer = showMixer();
        model->setHSLValue(0.5, currentID(), HSLBandComponent::saturation, 2);
        // Taken after the value is set, to show that reloading the rows for another tab writes
        // nothing back to the edit.
        const PhotoEdit before = model->edit(currentID());
        uitest::click(mixer.tabButton(HSLTab::saturation));
        settle();
        EXPECT_EQ(mixer.tab(), HSLTab::saturation);
        for (HSLSliderRow* row : mixer.rows())
            EXPECT_EQ(row->component(), HSLBandComponent::saturation);
        EXPECT_EQ(mixer.rows()[2]->field()->lineEdit()->text(), QStringLiteral("+50"));
        EXPECT_NEAR(mixer.rows()[2]->slider()->gradientColors()[0].hsvSaturationF(), 0.04, 0.005);
        EXPECT_EQ(model->edit(currentID()), before);

        // Collapsing and expanding drops the chosen tab. The mixer is fetched again afterwards,
        // not used through the earlier reference.
        controls().setHSLExpanded(false);
        controls().setHSLExpanded(true);
        EXPECT_EQ(controls().hslMixer()->tab(), HSLTab::hue);
        EXPECT_EQ(HSLMixerEditor::colorNames()[4], QStringLiteral("浅绿"));
        EXPECT_EQ(hslTabFromRawValue("luminance"), HSLTab::luminance);
        EXPECT_EQ(hslTabFromRawValue("lum"), std::nullopt);
    }

} // namespace
} // namespace norvane::editortest
