/*
 * Tests the conversion between photo edits and XMP preset documents in both directions. Export is
 * pinned down to the byte with a fixed UUID, then probed slider by slider for rounding, signs and
 * independence from the locale. Import runs through tables of small documents that cover accepted
 * spellings, precedence between competing settings, clamping, and where the name and group come
 * from. Reading comes in two shapes: one argument is a file path, whose file name can stand in for
 * the name, while two arguments are the document text and an optional fallback name.
 */
#include "l10n/L10n.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "presets/XMPPresetCodec.h"
#include "presets/XMPPresetError.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <string>
#include <vector>

namespace norvane {
namespace {

    // Passed to the export to make its output repeatable. It appears there as 32 upper-case hex
    // digits without hyphens.
    const Uuid fixedUuid { { 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB,
        0xCC, 0xDD, 0xEE, 0xFF } };

    // Wraps attributes and inner elements of one rdf:Description in a minimal XMP document.
    std::string document(const std::string& attributes, const std::string& inner = "")
    {
        return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
               " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "  <rdf:Description xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
            + attributes + ">" + inner + "</rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
    }

    // The value of one attribute line of an exported file.
    std::string attribute(const std::string& xml, const std::string& key)
    {
        // Includes the line break and the indent, so the match begins at the full key and not in
        // the middle of another line.
        std::string marker = "\n      " + key + "=\"";
        std::size_t start = xml.find(marker);
        // Returns a visible marker instead of failing, so that the comparison in the caller prints
        // what went wrong.
        if (start == std::string::npos)
            return "<missing>";
        start += marker.size();
        return xml.substr(start, xml.find('"', start) - start);
    }

    // Chosen so that rounding shows in the output: 0.005 becomes +1 and 0.125 becomes +13. The
    // -0.07 must come out as -7, although the product in floating point need not be exact.
    PhotoEdit goldenEdit()
    {
        PhotoEdit edit;
        edit.exposure = 1.25;
        edit.contrast = 0.15;
        edit.highlights = -0.3;
        edit.shadows = 0.42;
        edit.temperature = 0.5;
        edit.tint = -0.07;
        edit.saturation = 0.005;
        edit.hsl = HSLMixer({ 0.1 }, { 0, -0.2 }, { 0, 0, 0, 0, 0, 0, 0, 0.125 });
        edit.crop.rotation = 12; // never exported
        edit.status = PhotoStatus::rejected;
        return edit;
    }

    TEST(XMPPresetCodecWrite, GoldenBytes)
    {
        // The temperature appears twice: 0.5 is written as 6500 + 0.5 * 4000 = 8500 and as the
        // percentage +50. Mixer values go band by band, with hue, saturation and luminance
        // together, and zero is written out too. Order, indentation and signs are all part of the
        // comparison.
        const std::string expected
            = R"xmp(<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="Adobe XMP Core">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:crs="http://ns.adobe.com/camera-raw-settings/1.0/"
      crs:PresetType="Normal"
      crs:Cluster=""
      crs:UUID="00112233445566778899AABBCCDDEEFF"
      crs:SupportsAmount="True"
      crs:SupportsColor="True"
      crs:SupportsMonochrome="True"
      crs:SupportsHighDynamicRange="True"
      crs:SupportsNormalDynamicRange="True"
      crs:SupportsSceneReferred="True"
      crs:SupportsOutputReferred="True"
      crs:CameraModelRestriction=""
      crs:Version="16.5"
      crs:ProcessVersion="15.4"
      crs:HasSettings="True"
      crs:WhiteBalance="Custom"
      crs:Temperature="8500"
      crs:IncrementalTemperature="+50"
      crs:Tint="-7"
      crs:IncrementalTint="-7"
      crs:Exposure2012="+1.25"
      crs:Contrast2012="+15"
      crs:Highlights2012="-30"
      crs:Shadows2012="+42"
      crs:Vibrance="0"
      crs:Saturation="+1"
      crs:HueAdjustmentRed="+10"
      crs:SaturationAdjustmentRed="0"
      crs:LuminanceAdjustmentRed="0"
      crs:HueAdjustmentOrange="0"
      crs:SaturationAdjustmentOrange="-20"
      crs:LuminanceAdjustmentOrange="0"
      crs:HueAdjustmentYellow="0"
      crs:SaturationAdjustmentYellow="0"
      crs:LuminanceAdjustmentYellow="0"
      crs:HueAdjustmentGreen="0"
      crs:SaturationAdjustmentGreen="0"
      crs:LuminanceAdjustmentGreen="0"
      crs:HueAdjustmentAqua="0"
      crs:SaturationAdjustmentAqua="0"
      crs:LuminanceAdjustmentAqua="0"
      crs:HueAdjustmentBlue="0"
      crs:SaturationAdjustmentBlue="0"
      crs:LuminanceAdjustmentBlue="0"
      crs:HueAdjustmentPurple="0"
      crs:SaturationAdjustmentPurple="0"
      crs:LuminanceAdjustmentPurple="0"
      crs:HueAdjustmentMagenta="0"
      crs:SaturationAdjustmentMagenta="0"
      crs:LuminanceAdjustmentMagenta="+13">
   <crs:Name>Tom &amp; &quot;Jerry&quot; &lt;x&gt;'s</crs:Name>
   <crs:Group>Norvane</crs:Group>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)xmp";
        // Contains the characters that need care in XML. The expected text escapes &, the double
        // quotes and the angle brackets but leaves the apostrophe alone.
        const std::string name = "Tom & \"Jerry\" <x>'s";
        std::string xml = XMPPresetCodec::exportData(name, goldenEdit(), fixedUuid);
        EXPECT_EQ(xml, expected);
        // 58 lines with no line break after the last one.
        EXPECT_EQ(std::count(xml.begin(), xml.end(), '\n'), 57);

        // Reads the result back to show that the escaping is undone. No fallback is given, so the
        // name must come from the document.
        XMPPreset back = XMPPresetCodec::read(xml, std::nullopt);
        EXPECT_EQ(back.name, name);
        EXPECT_EQ(back.group, "Norvane");
    }

    TEST(XMPPresetCodecWrite, EachExportHasItsOwnUuid)
    {
        PhotoPreset preset(Uuid::random(), "P", goldenEdit(), Date {});
        std::string first = XMPPresetCodec::exportData(preset);
        std::string second = XMPPresetCodec::exportData(preset);
        std::string firstUuid = attribute(first, "crs:UUID");
        EXPECT_EQ(firstUuid.size(), 32u);
        EXPECT_EQ(firstUuid.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_NE(firstUuid, attribute(second, "crs:UUID"));
        // Puts the first UUID into the second export. If the texts are then equal, the UUID was
        // the sole difference, so nothing else in the output varies between two calls.
        second.replace(second.find(attribute(second, "crs:UUID")), 32, firstUuid);
        EXPECT_EQ(first, second);
    }

    // Shared by two tests, which run the same table under the current locale and under one with a
    // decimal comma.
    void checkNumberForms()
    {
        struct Case {
            const char* label;
            // Changes a neutral edit; cases that leave it alone check how zero is written.
            std::function<void(PhotoEdit&)> set;
            const char* key;
            const char* text;
        };
        // Percentages are rounded to whole numbers with halves going away from zero, so 0.125
        // gives +13 and -0.125 gives -13. Zero has no sign, even when a small negative value was
        // rounded to it. Exposure differs: it has two decimals and a sign, and both 0 and -0
        // become +0.00. A temperature of 0.004 gives 6500 + 16 = 6516 as an absolute value but
        // rounds to 0 as a percentage.
        const std::vector<Case> cases {
            { "zero has no sign", [](PhotoEdit&) {}, "crs:Contrast2012", "0" },
            { "half rounds up", [](PhotoEdit& e) { e.contrast = 0.005; }, "crs:Contrast2012",
                "+1" },
            { "negative half rounds down", [](PhotoEdit& e) { e.contrast = -0.005; },
                "crs:Contrast2012", "-1" },
            { "0.125", [](PhotoEdit& e) { e.vibrance = 0.125; }, "crs:Vibrance", "+13" },
            { "-0.125", [](PhotoEdit& e) { e.vibrance = -0.125; }, "crs:Vibrance", "-13" },
            { "-0.07", [](PhotoEdit& e) { e.shadows = -0.07; }, "crs:Shadows2012", "-7" },
            { "full scale", [](PhotoEdit& e) { e.highlights = 1; }, "crs:Highlights2012", "+100" },
            { "tiny rounds to plain zero", [](PhotoEdit& e) { e.saturation = -0.001; },
                "crs:Saturation", "0" },
            { "zero exposure", [](PhotoEdit&) {}, "crs:Exposure2012", "+0.00" },
            { "negative zero exposure", [](PhotoEdit& e) { e.exposure = -0.0; }, "crs:Exposure2012",
                "+0.00" },
            { "exposure 1.25", [](PhotoEdit& e) { e.exposure = 1.25; }, "crs:Exposure2012",
                "+1.25" },
            { "exposure -0.7", [](PhotoEdit& e) { e.exposure = -0.7; }, "crs:Exposure2012",
                "-0.70" },
            { "exposure -3", [](PhotoEdit& e) { e.exposure = -3; }, "crs:Exposure2012", "-3.00" },
            { "temperature 0", [](PhotoEdit&) {}, "crs:Temperature", "6500" },
            { "temperature -1", [](PhotoEdit& e) { e.temperature = -1; }, "crs:Temperature",
                "2500" },
            { "temperature +1", [](PhotoEdit& e) { e.temperature = 1; }, "crs:Temperature",
                "10500" },
            { "temperature 0.5", [](PhotoEdit& e) { e.temperature = 0.5; }, "crs:Temperature",
                "8500" },
            { "temperature 0.5 incremental", [](PhotoEdit& e) { e.temperature = 0.5; },
                "crs:IncrementalTemperature", "+50" },
            { "temperature 0.004", [](PhotoEdit& e) { e.temperature = 0.004; }, "crs:Temperature",
                "6516" },
            { "temperature 0.004 incremental", [](PhotoEdit& e) { e.temperature = 0.004; },
                "crs:IncrementalTemperature", "0" },
            { "tint", [](PhotoEdit& e) { e.tint = 0.33; }, "crs:Tint", "+33" },
            { "incremental tint", [](PhotoEdit& e) { e.tint = 0.33; }, "crs:IncrementalTint",
                "+33" },
            { "band hue", [](PhotoEdit& e) { e.hsl.hue[4] = -0.5; }, "crs:HueAdjustmentAqua",
                "-50" },
            { "band luminance", [](PhotoEdit& e) { e.hsl.luminance[6] = 0.25; },
                "crs:LuminanceAdjustmentPurple", "+25" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            PhotoEdit edit;
            c.set(edit);
            EXPECT_EQ(attribute(XMPPresetCodec::exportData("n", edit, fixedUuid), c.key), c.text);
        }
    }

    TEST(XMPPresetCodecWrite, NumberForms) { checkNumberForms(); }

    // Covers reading as well as writing, since parsing "+0.50" could also go wrong if the decimal
    // separator followed the locale.
    TEST(XMPPresetCodecWrite, NumberFormsUnderDecimalCommaLocale)
    {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        checkNumberForms();
        PhotoEdit edit;
        edit.exposure = 0.5;
        XMPPreset back = XMPPresetCodec::read(XMPPresetCodec::exportData("n", edit), std::nullopt);
        // The table uses expectations that do not leave the function early, so this line is
        // reached after a mismatch and later tests run with the plain locale.
        std::setlocale(LC_ALL, "C");
        EXPECT_EQ(back.edit.exposure, 0.5);
    }

    TEST(XMPPresetCodecWrite, NameLosesCharactersXmlCannotHold)
    {
        // The literal is split because a hex escape takes as many hex digits as follow it: written
        // in one piece, \x01 would swallow the B.
        std::string xml = XMPPresetCodec::exportData("A\x01"
                                                     "B\x1f\tC\xff",
            PhotoEdit {}, fixedUuid);
        // The control characters 0x01 and 0x1f vanish, while the tab, which XML allows, stays. The
        // invalid byte 0xff turns into U+FFFD, whose UTF-8 form is EF BF BD.
        EXPECT_NE(xml.find("<crs:Name>AB\tC\xEF\xBF\xBD</crs:Name>"), std::string::npos);
        EXPECT_EQ(XMPPresetCodec::read(xml, std::nullopt).name, "AB\tC\xEF\xBF\xBD");
    }

    // Values are written in steps of one hundredth, so a round trip may move them by the rounding
    // error but not by more than 0.01.
    TEST(XMPPresetCodecRoundTrip, SlidersAndMixerWithinOneHundredth)
    {
        PhotoEdit edit;
        edit.exposure = -2.345;
        edit.contrast = 0.333;
        edit.highlights = -0.871;
        edit.shadows = 1;
        edit.temperature = -0.62;
        edit.saturation = -1;
        edit.tint = 0.019;
        edit.vibrance = 0.5;
        for (std::size_t band = 0; band < HSLMixer::bandCount; ++band) {
            // Hue and saturation differ from band to band by far more than the tolerance, so
            // mixing up two bands would be noticed. Hue runs from -0.9 to 0.71 and saturation from
            // 0.8 to -0.53.
            edit.hsl.hue[band] = -0.9 + 0.23 * static_cast<double>(band);
            edit.hsl.saturation[band] = 0.8 - 0.19 * static_cast<double>(band);
            edit.hsl.luminance[band] = band % 2 ? 0.055 : -0.444;
        }
        // Crop and status are set here to show below that they return as neutral.
        edit.crop.scale = 1.5;
        edit.status = PhotoStatus::picked;

        XMPPreset back
            = XMPPresetCodec::read(XMPPresetCodec::exportData("Mood", edit), std::nullopt);
        EXPECT_EQ(back.name, "Mood");
        EXPECT_EQ(back.group, "Norvane");
        const PhotoEdit& got = back.edit;
        EXPECT_NEAR(got.exposure, edit.exposure, 0.01);
        EXPECT_NEAR(got.contrast, edit.contrast, 0.01);
        EXPECT_NEAR(got.highlights, edit.highlights, 0.01);
        EXPECT_NEAR(got.shadows, edit.shadows, 0.01);
        EXPECT_NEAR(got.temperature, edit.temperature, 0.01);
        EXPECT_NEAR(got.saturation, edit.saturation, 0.01);
        EXPECT_NEAR(got.tint, edit.tint, 0.01);
        EXPECT_NEAR(got.vibrance, edit.vibrance, 0.01);
        for (std::size_t band = 0; band < HSLMixer::bandCount; ++band) {
            EXPECT_NEAR(got.hsl.hue[band], edit.hsl.hue[band], 0.01) << band;
            EXPECT_NEAR(got.hsl.saturation[band], edit.hsl.saturation[band], 0.01) << band;
            EXPECT_NEAR(got.hsl.luminance[band], edit.hsl.luminance[band], 0.01) << band;
        }
        EXPECT_EQ(got.crop, CropAdjustment {});
        EXPECT_EQ(got.status, PhotoStatus::undecided);
    }

    // 0.004 is written as the percentage 0 together with the absolute value 6516. A percentage of
    // zero makes the reader turn to the absolute value, which it scales by 6500: 16 / 6500 is
    // about 0.0025. The result is close to the original but not equal, since writing scales by
    // 4000.
    TEST(XMPPresetCodecRoundTrip, TinyTemperatureComesBackThroughTheAbsoluteValue)
    {
        PhotoEdit edit;
        edit.temperature = 0.004;
        XMPPreset back = XMPPresetCodec::read(XMPPresetCodec::exportData("t", edit), std::nullopt);
        EXPECT_NEAR(back.edit.temperature, 16.0 / 6500.0, 1e-12);
    }

    TEST(XMPPresetCodecRead, SettingsTable)
    {
        struct Case {
            const char* label;
            std::string xml;
            // Applied to a neutral edit to build the expected result, so sliders it does not
            // mention are expected to be zero.
            std::function<void(PhotoEdit&)> expect;
        };
        // Keys are matched by the part after the last colon, whatever the prefix, and may be
        // attributes or elements; with both, the later one counts. A non-zero incremental
        // temperature beats the absolute one, whereas Tint beats IncrementalTint even when it is
        // 0. An absolute temperature of 5000 gives (5000 - 6500) / 6500, about -0.23, while a
        // small number such as 20 is read as a percentage.
        const std::vector<Case> cases {
            { "attributes",
                document(
                    R"(crs:Exposure2012="+1.50" crs:Contrast2012="-20" crs:Highlights2012="35" crs:Shadows2012="12" crs:Saturation="-5" crs:Vibrance="+0.5")"),
                [](PhotoEdit& e) {
                    // Sliders are percentages, so -20 becomes -0.2, while exposure is taken as it
                    // stands.
                    e.exposure = 1.5, e.contrast = -0.2, e.highlights = 0.35, e.shadows = 0.12,
                    e.saturation = -0.05, e.vibrance = 0.005;
                } },
            { "elements with surrounding space",
                document("",
                    "<crs:Exposure2012>\n  -0.70 "
                    "\n</crs:Exposure2012><crs:Vibrance>12</crs:Vibrance>"),
                [](PhotoEdit& e) { e.exposure = -0.7, e.vibrance = 0.12; } },
            { "foreign prefix", document(R"(xmlns:other="urn:other" other:Exposure2012="1")"),
                [](PhotoEdit& e) { e.exposure = 1; } },
            { "no prefix", document(R"(Contrast2012="50")"),
                [](PhotoEdit& e) { e.contrast = 0.5; } },
            { "several colons", document(R"(a:b:Contrast2012="50")"),
                [](PhotoEdit& e) { e.contrast = 0.5; } },
            { "exponent", document(R"(crs:Contrast2012="2.5e1")"),
                [](PhotoEdit& e) { e.contrast = 0.25; } },
            { "last value wins",
                document(R"(crs:Contrast2012="10")", "<crs:Contrast2012>20</crs:Contrast2012>"),
                [](PhotoEdit& e) { e.contrast = 0.2; } },
            { "absolute temperature",
                document(R"(crs:IncrementalTemperature="0" crs:Temperature="5000")"),
                [](PhotoEdit& e) { e.temperature = -1500.0 / 6500.0; } },
            { "absolute temperature alone", document(R"(crs:Temperature="8500")"),
                [](PhotoEdit& e) { e.temperature = 2000.0 / 6500.0; } },
            { "small temperature is a percentage", document(R"(crs:Temperature="20")"),
                [](PhotoEdit& e) { e.temperature = 0.2; } },
            { "incremental temperature wins",
                document(R"(crs:IncrementalTemperature="-30" crs:Temperature="9000")"),
                [](PhotoEdit& e) { e.temperature = -0.3; } },
            { "tint zero wins over incremental",
                document(R"(crs:Tint="0" crs:IncrementalTint="40")"), [](PhotoEdit&) {} },
            { "incremental tint alone", document(R"(crs:IncrementalTint="40")"),
                [](PhotoEdit& e) { e.tint = 0.4; } },
            { "exposure clamped", document(R"(crs:Exposure2012="+5.00")"),
                [](PhotoEdit& e) { e.exposure = 3; } },
            { "contrast clamped", document(R"(crs:Contrast2012="-150")"),
                [](PhotoEdit& e) { e.contrast = -1; } },
            { "temperature clamped", document(R"(crs:Temperature="50000")"),
                [](PhotoEdit& e) { e.temperature = 1; } },
            { "bands",
                document(
                    R"(crs:HueAdjustmentRed="250" crs:SaturationAdjustmentAqua="10" crs:LuminanceAdjustmentMagenta="-30")"),
                [](PhotoEdit& e) {
                    // 250 percent is clamped to 1. The indexes follow the band order of the
                    // exported file, in which red is 0, aqua 4 and magenta 7.
                    e.hsl.hue[0] = 1, e.hsl.saturation[4] = 0.1, e.hsl.luminance[7] = -0.3;
                } },
            { "unknown band alone", document(R"(crs:HueAdjustmentFoo="40")"), [](PhotoEdit&) {} },
            { "unparseable number",
                document(R"(crs:Contrast2012="abc" crs:Shadows2012="1,5" crs:Vibrance="")"),
                [](PhotoEdit&) {} },
            { "overflow is not finite",
                document(R"(crs:Contrast2012="1e999" crs:Exposure2012="-inf")"),
                [](PhotoEdit&) {} },
            { "not a number", document(R"(crs:Contrast2012="nan")"), [](PhotoEdit&) {} },
            { "infinite incremental temperature still takes precedence",
                document(R"(crs:IncrementalTemperature="inf" crs:Temperature="8500")"),
                [](PhotoEdit&) {} },
            { "entity references resolved", document(R"(crs:Contrast2012="&#x34;0")"),
                [](PhotoEdit& e) { e.contrast = 0.4; } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            // Numbers that cannot be parsed or are not finite leave their slider neutral without
            // making the read fail. An infinite incremental temperature still blocks the absolute
            // value, so that case expects 0 and not 2000 / 6500. An unknown band alone is likewise
            // accepted and changes nothing.
            PhotoEdit expected;
            c.expect(expected);
            XMPPreset preset;
            // Asserts, because after an exception the default-constructed preset would be
            // compared, and cases expecting a neutral edit would match it.
            ASSERT_NO_THROW(preset = XMPPresetCodec::read(c.xml, std::nullopt));
            const PhotoEdit& got = preset.edit;
            // The tolerance allows for floating-point division and is far below one step of the
            // format.
            EXPECT_NEAR(got.exposure, expected.exposure, 1e-9);
            EXPECT_NEAR(got.contrast, expected.contrast, 1e-9);
            EXPECT_NEAR(got.highlights, expected.highlights, 1e-9);
            EXPECT_NEAR(got.shadows, expected.shadows, 1e-9);
            EXPECT_NEAR(got.temperature, expected.temperature, 1e-9);
            EXPECT_NEAR(got.saturation, expected.saturation, 1e-9);
            EXPECT_NEAR(got.tint, expected.tint, 1e-9);
            EXPECT_NEAR(got.vibrance, expected.vibrance, 1e-9);
            for (std::size_t band = 0; band < HSLMixer::bandCount; ++band) {
                EXPECT_NEAR(got.hsl.hue[band], expected.hsl.hue[band], 1e-9) << band;
                EXPECT_NEAR(got.hsl.saturation[band], expected.hsl.saturation[band], 1e-9) << band;
                EXPECT_NEAR(got.hsl.luminance[band], expected.hsl.luminance[band], 1e-9) << band;
            }
        }
    }

    // Shows the order in which a name is looked for: element, then attribute, then the fallback.
    // Text is trimmed, also of Unicode spaces such as U+00A0 and U+3000, and a name that is blank
    // afterwards counts as absent.
    TEST(XMPPresetCodecRead, NameAndGroupSources)
    {
        struct Case {
            const char* label;
            std::string xml;
            // Stands in for a missing name but has no influence on the group.
            std::optional<std::string> fallback;
            std::optional<std::string> name;
            // An empty optional means no group was given. A group given as "" is kept as the empty
            // string, unlike a blank name.
            std::optional<std::string> group;
        };
        // Each document needs at least one setting, or reading it would throw before a name could
        // be checked.
        const std::string setting = R"(crs:Exposure2012="1" )";
        const std::vector<Case> cases {
            { "name attribute", document(setting + R"(crs:Name=" Warm &amp; Soft ")"), "file",
                "Warm & Soft", std::nullopt },
            { "name element", document(setting, "<crs:Name>\n  Warm\n</crs:Name>"), "file", "Warm",
                std::nullopt },
            { "element beats attribute",
                document(setting + R"(crs:Name="Attr")", "<crs:Name>Elem</crs:Name>"), "file",
                "Elem", std::nullopt },
            { "first element wins",
                document(setting, "<crs:Name>One</crs:Name><crs:Name>Two</crs:Name>"), "file",
                "One", std::nullopt },
            { "CDATA", document(setting, "<crs:Name><![CDATA[A <b> & c]]></crs:Name>"), "file",
                "A <b> & c", std::nullopt },
            { "language alternative is not a name",
                document(setting,
                    "<crs:Name><rdf:Alt><rdf:li "
                    "xml:lang=\"x-default\">Alt</rdf:li></rdf:Alt></crs:Name>"),
                "file", "file", std::nullopt },
            { "spaces only", document(setting + "crs:Name=\" \t \""), "file", "file",
                std::nullopt },
            { "Unicode spaces", document(setting, "<crs:Name>\xC2\xA0Warm\xE3\x80\x80</crs:Name>"),
                "file", "Warm", std::nullopt },
            { "no fallback", document(setting), std::nullopt, std::nullopt, std::nullopt },
            { "group element", document(setting, "<crs:Group> Mine </crs:Group>"), std::nullopt,
                std::nullopt, "Mine" },
            { "group attribute", document(setting + R"(crs:Group=" Theirs ")"), std::nullopt,
                std::nullopt, "Theirs" },
            { "empty group stays empty", document(setting + R"(crs:Group="")"), std::nullopt,
                std::nullopt, "" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            XMPPreset preset;
            ASSERT_NO_THROW(preset = XMPPresetCodec::read(c.xml, c.fallback));
            EXPECT_EQ(preset.name, c.name);
            EXPECT_EQ(preset.group, c.group);
            // The name and group sources must not disturb the setting beside them.
            EXPECT_EQ(preset.edit.exposure, 1);
        }
    }

    // A preset as photo programs commonly save it: its name and group in language alternatives,
    // then the profile it uses as a nested crs:Look with a name and group of its own.
    std::string commonLayout(const std::string& ownAttributes, const std::string& look)
    {
        // The own attributes join the outer Description, and the look is placed after the language
        // alternatives as a child of the same element. A name inside it is therefore nested deeper
        // than the name of the preset.
        return R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="Adobe XMP Core 7.0-c000 1.000000">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:crs="http://ns.adobe.com/camera-raw-settings/1.0/"
   crs:PresetType="Normal"
   crs:Cluster=""
   crs:UUID="5D7B1C0E58B44A6E9D3A8C1F2E4B6A70"
   crs:SupportsAmount="False"
   crs:Version="15.0"
   crs:ProcessVersion="11.0"
   crs:Exposure2012="+0.35"
   crs:Contrast2012="+12"
   crs:HasSettings="True"
   )" + ownAttributes
            + R"(>
   <crs:Name>
    <rdf:Alt>
     <rdf:li xml:lang="x-default">Golden Hour</rdf:li>
    </rdf:Alt>
   </crs:Name>
   <crs:Group>
    <rdf:Alt>
     <rdf:li xml:lang="x-default">Warm Tones</rdf:li>
    </rdf:Alt>
   </crs:Group>
   <crs:Description>
    <rdf:Alt>
     <rdf:li xml:lang="x-default">Soft evening light</rdf:li>
    </rdf:Alt>
   </crs:Description>
)" + look + R"(
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
)";
    }

    // A profile embedded in a preset has a name and group of its own, by attribute or by element.
    // Neither may be mistaken for those of the preset, however deeply it is nested.
    TEST(XMPPresetCodecRead, NestedDescriptionsNeverNameThePreset)
    {
        // One more level inside the profile, again with a name, so that skipping just the first
        // nested Description would not be enough.
        const std::string parameters = R"(
     <crs:Parameters>
      <rdf:Description crs:Version="14.0" crs:ProcessVersion="11.0" crs:Name="Inner"
       crs:ConvertToGrayscale="False" crs:LookTable="E1095149FDB39D7A057BAB208837E2E1">
       <crs:ToneCurvePV2012><rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li>255, 255</rdf:li></rdf:Seq>
       </crs:ToneCurvePV2012>
      </rdf:Description>
     </crs:Parameters>)";
        struct Case {
            const char* label;
            std::string ownAttributes;
            std::string look;
            std::optional<std::string> name;
            std::optional<std::string> group;
        };
        const std::vector<Case> cases {
            { "profile named by attributes", "",
                R"(   <crs:Look>
    <rdf:Description crs:Name="Adobe Color" crs:Group="Profiles" crs:Amount="1"
     crs:UUID="B952C231111CD8E0ECCF14B86BAA7077" crs:SupportsAmount="false">)"
                    + parameters + R"(
    </rdf:Description>
   </crs:Look>)",
                "Golden Hour", std::nullopt },
            { "profile named by elements", "",
                R"(   <crs:Look>
    <rdf:Description crs:Amount="1">
     <crs:Name>Adobe Color</crs:Name>
     <crs:Group>Profiles</crs:Group>)"
                    + parameters + R"(
    </rdf:Description>
   </crs:Look>)",
                "Golden Hour", std::nullopt },
            { "profile as a resource without its own Description", "",
                R"(   <crs:Look rdf:parseType="Resource">
    <crs:Name>Adobe Color</crs:Name>
    <crs:Group>Profiles</crs:Group>
   </crs:Look>)",
                "Golden Hour", std::nullopt },
            { "own name attribute before the profile", R"(crs:Name="Dusk" crs:Group="Mine")",
                R"(   <crs:Look><rdf:Description crs:Name="Adobe Color" crs:Group="Profiles"/>
   </crs:Look>)",
                "Dusk", "Mine" },
        };
        test::TempDir dir;
        // The file name without its extension equals the name within the layout. All cases write
        // to this same path in turn.
        const std::string path = dir.path() + "/Golden Hour.xmp";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            files::writeFileAtomically(path, commonLayout(c.ownAttributes, c.look));
            XMPPreset preset;
            ASSERT_NO_THROW(preset = XMPPresetCodec::read(path));
            EXPECT_EQ(preset.name, c.name);
            EXPECT_EQ(preset.group, c.group);
            // The outer settings +0.35 and +12 must still be read when a nested Description is
            // present.
            EXPECT_NEAR(preset.edit.exposure, 0.35, 1e-9);
            EXPECT_NEAR(preset.edit.contrast, 0.12, 1e-9);
        }

        // Of two Descriptions side by side, the one holding the settings names the preset.
        const std::string siblings = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" dc:Name="Other"/>
  <rdf:Description rdf:about="" crs:Name="Mine" crs:Exposure2012="1"/>
  <rdf:Description rdf:about="" crs:Name="Later" crs:Contrast2012="5"/>
 </rdf:RDF>
</x:xmpmeta>)";
        // The first Description has a name but no setting, so it is passed over. The second and
        // third both have settings, and the earlier one wins. The document also uses the crs
        // prefix without declaring it, which the reader accepts.
        EXPECT_EQ(XMPPresetCodec::read(siblings, "file").name, "Mine");
    }

    // The first document has a name, a group and the key Exposure without its 2012 suffix, none of
    // which counts as a setting. The second mentions a key in running text, and in the third the
    // element holds nothing but spaces.
    TEST(XMPPresetCodecRead, NoSettingIsNotAPreset)
    {
        const std::string message = L10n::t("这个 XMP 文件里没有可导入的光线或色彩设置。");
        const std::vector<std::string> documents {
            document(
                R"(crs:Name="Warm" crs:Group="G" crs:Exposure="1")", "<crs:Name>Warm</crs:Name>"),
            "<html><body><p>Contrast2012</p></body></html>",
            document("", "<crs:Exposure2012>   </crs:Exposure2012>"),
        };
        for (const std::string& xml : documents) {
            SCOPED_TRACE(xml);
            // Catches by hand instead of using a macro, because both the error value and its
            // localised message are compared.
            try {
                XMPPresetCodec::read(xml, "f");
                // Records the failure without leaving the test, so the remaining documents are
                // still tried.
                ADD_FAILURE() << "no error";
            } catch (const XMPPresetError& error) {
                EXPECT_EQ(error, XMPPresetError::notAPreset());
                EXPECT_EQ(std::string(error.what()), message);
            }
        }
    }

    TEST(XMPPresetCodecRead, MalformedXmlGivesTheParserMessageAndLine)
    {
        try {
            // The element b is still open when </a> arrives on the third line, and that is the
            // line reported.
            XMPPresetCodec::read(
                std::string("<a crs:Exposure2012=\"1\">\n<b>\n</a>"), std::nullopt);
            FAIL() << "no error";
        } catch (const XMPPresetCodec::ParseError& error) {
            EXPECT_EQ(error.line(), 3);
            EXPECT_EQ(error.parserMessage(), "mismatched tag");
            EXPECT_NE(std::string(error.what()).find("line 3"), std::string::npos) << error.what();
        }
        // Empty text is malformed XML and not a document without settings, so the error differs
        // from that of the test above.
        EXPECT_THROW(XMPPresetCodec::read(std::string(), std::nullopt), XMPPresetCodec::ParseError);
        EXPECT_THROW(XMPPresetCodec::read(std::string("<a x=\"\xff\"/>"), std::nullopt),
            XMPPresetCodec::ParseError);
        // One byte over the limit is refused for text in memory, with a DecodeError.
        EXPECT_THROW(
            XMPPresetCodec::read(std::string(XMPPresetCodec::maxFileSize + 1, ' '), std::nullopt),
            DecodeError);
    }

    TEST(XMPPresetCodecFiles, WriteAndReadBack)
    {
        test::TempDir dir;
        // The name is left empty on purpose, to make the reader fall back on the file name.
        PhotoPreset preset(Uuid::random(), "", goldenEdit(), Date {});
        const std::string path = dir.path() + "/Warm Look.xmp";
        XMPPresetCodec::write(preset, path);
        // Compares sizes, not bytes: each export draws a new UUID, but that has a fixed length of
        // 32 digits.
        EXPECT_EQ(files::readFile(path).size(), XMPPresetCodec::exportData(preset).size());

        // The exported name is empty, so the file name without extension stands in.
        XMPPreset back = XMPPresetCodec::read(path);
        EXPECT_EQ(back.name, "Warm Look");
        EXPECT_NEAR(back.edit.exposure, 1.25, 1e-9);
        EXPECT_EQ(back.edit.crop, CropAdjustment {});

        // A missing source and a missing target folder are both reported as file errors, not as
        // decoding errors.
        EXPECT_THROW(XMPPresetCodec::read(dir.path() + "/missing.xmp"), FileError);
        EXPECT_THROW(XMPPresetCodec::write(preset, dir.path() + "/gone/p.xmp"), FileError);

        const std::string big = dir.path() + "/big.xmp";
        // The start is a valid document, and the padding alone brings it over the limit. Since the
        // size is what fails here, the error is a FileError, unlike the DecodeError for text
        // passed directly.
        files::writeFileAtomically(big,
            document(R"(crs:Exposure2012="1")") + std::string(XMPPresetCodec::maxFileSize, ' '));
        EXPECT_THROW(XMPPresetCodec::read(big), FileError);
    }

    TEST(XMPPresetValue, KeepsOnlyLightAndColour)
    {
        // The edit has a rotation of 12 and a rejected status; the constructor must already drop
        // both, without a trip through a document.
        PhotoEdit edit = goldenEdit();
        XMPPreset preset("n", std::nullopt, edit);
        EXPECT_EQ(preset.edit, edit.presetSnapshot());
    }

} // namespace
} // namespace norvane
