/*
 * Pins the edit record of a photo: when it counts as changed, how it compares and hashes, which
 * parts the copy operations carry over, and how it passes through JSON. Light and colour values,
 * the colour mixer, the crop and the status are treated differently throughout, and the tests
 * spell out those differences. Decoding is lenient about absent or null keys but strict about
 * types, and encoding refuses numbers that JSON cannot hold. Members can be written directly,
 * which goes around the mixer's normalisation, and several tests rely on that to set up odd
 * values.
 */
#include "model/PhotoEdit.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using namespace norvane;
using nlohmann::json;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The texts passed here are valid JSON, so an exception comes from the conversion to an edit and
// not from the parser.
PhotoEdit decode(const char* text) { return PhotoEdit::fromJson(json::parse(text)); }

// Pads the given leading values with zeros to the mixer's list length of eight.
std::vector<double> eight(std::initializer_list<double> head)
{
    std::vector<double> v(head);
    v.resize(8, 0.0);
    return v;
}

} // namespace

TEST(PhotoStatus, RawValuesRoundTripAndUnknownTextIsRefused)
{
    ASSERT_EQ(allPhotoStatuses.size(), 3u);
    EXPECT_EQ(allPhotoStatuses[0], PhotoStatus::undecided);
    EXPECT_EQ(allPhotoStatuses[1], PhotoStatus::picked);
    EXPECT_EQ(allPhotoStatuses[2], PhotoStatus::rejected);
    for (auto status : allPhotoStatuses)
        EXPECT_EQ(photoStatusFromRawValue(rawValue(status)), status);
    EXPECT_EQ(rawValue(PhotoStatus::picked), "picked");
    for (const char* bad : { "maybe", "Picked", "", " picked" })
        EXPECT_FALSE(photoStatusFromRawValue(bad)) << bad;
}

TEST(HSLMixer, ConstructionNormalisesEachList)
{
    HSLMixer neutral;
    EXPECT_EQ(neutral.hue, eight({}));
    EXPECT_EQ(neutral.luminance.size(), 8u);
    EXPECT_TRUE(neutral.isNeutral());

    // Values are clamped to -1 to 1 and lists are padded or cut to eight. Non-finite entries
    // become 0, so infinity does not end up as 1. The omitted third list is all zeros.
    HSLMixer mixer({ 2, -3, kNaN, kInf, 0.5 }, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    EXPECT_EQ(mixer.hue, eight({ 1, -1, 0, 0, 0.5 }));
    EXPECT_EQ(mixer.saturation, std::vector<double>({ 1, 1, 1, 1, 1, 1, 1, 1 }));
    EXPECT_EQ(mixer.luminance, eight({}));
}

TEST(HSLMixer, NeutralityCountsNaNAndTheBoundary)
{
    HSLMixer mixer;
    // The limit itself counts as a change in the mixer: 0.99e-4 is neutral, 1e-4 of either sign is
    // not.
    mixer.saturation[3] = 0.99e-4;
    EXPECT_TRUE(mixer.isNeutral());
    mixer.saturation[3] = -1e-4;
    EXPECT_FALSE(mixer.isNeutral());
    mixer.saturation[3] = kNaN; // written directly, not normalised
    EXPECT_FALSE(mixer.isNeutral());
    // With no entries left there is nothing that differs from zero, so empty lists are neutral
    // too.
    mixer.hue.clear();
    mixer.saturation.clear();
    mixer.luminance.clear();
    EXPECT_TRUE(mixer.isNeutral());
}

TEST(PhotoEdit, AdjustmentBoundaries)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; kNaN is a
        // namespace constant.
        void (*change)(PhotoEdit&);
        bool adjusted;
        bool changed;
    };
    // The limit of 1e-4 is read in two ways. A slider must exceed it, so exactly 1e-4 is no
    // adjustment and NaN is none either. In the mixer and the crop reaching it is enough, and NaN
    // counts as a change. Scale is measured from its neutral 1, so 1.00005 is only 0.5e-4 away.
    // The status affects hasAnyChange but not hasAdjustments.
    const Case cases[] = {
        { "neutral", [](PhotoEdit&) {}, false, false },
        { "exposure exactly 1e-4", [](PhotoEdit& e) { e.exposure = 0.0001; }, false, false },
        { "exposure -1e-4", [](PhotoEdit& e) { e.exposure = -0.0001; }, false, false },
        { "exposure 1.1e-4", [](PhotoEdit& e) { e.exposure = 0.00011; }, true, true },
        { "vibrance -0.5", [](PhotoEdit& e) { e.vibrance = -0.5; }, true, true },
        { "slider NaN", [](PhotoEdit& e) { e.contrast = kNaN; }, false, false },
        { "mixer exactly 1e-4", [](PhotoEdit& e) { e.hsl.hue[7] = 0.0001; }, true, true },
        { "mixer below 1e-4", [](PhotoEdit& e) { e.hsl.luminance[0] = 0.00009; }, false, false },
        { "mixer NaN", [](PhotoEdit& e) { e.hsl.saturation[2] = kNaN; }, true, true },
        { "rotation exactly 1e-4", [](PhotoEdit& e) { e.crop.rotation = 0.0001; }, true, true },
        { "offsetY below 1e-4", [](PhotoEdit& e) { e.crop.offsetY = 0.00009; }, false, false },
        { "scale 1.5", [](PhotoEdit& e) { e.crop.scale = 1.5; }, true, true },
        { "scale 1 + 0.5e-4", [](PhotoEdit& e) { e.crop.scale = 1.00005; }, false, false },
        { "crop NaN", [](PhotoEdit& e) { e.crop.horizontal = kNaN; }, true, true },
        { "picked only", [](PhotoEdit& e) { e.status = PhotoStatus::picked; }, false, true },
        { "rejected only", [](PhotoEdit& e) { e.status = PhotoStatus::rejected; }, false, true },
    };
    for (const auto& c : cases) {
        PhotoEdit edit;
        c.change(edit);
        EXPECT_EQ(edit.hasAdjustments(), c.adjusted) << c.name;
        EXPECT_EQ(edit.hasAnyChange(), c.changed) << c.name;
    }
}

TEST(PhotoEdit, EqualityIsExact)
{
    PhotoEdit a, b;
    // Far below the adjustment limit, so both edits count as unadjusted and still differ. Equality
    // cannot be replaced by comparing hasAdjustments.
    b.exposure = 1e-9;
    EXPECT_FALSE(a.hasAdjustments());
    EXPECT_FALSE(b.hasAdjustments());
    EXPECT_NE(a, b);
    b.exposure = 0;
    b.hsl.hue[4] = 1e-12;
    EXPECT_NE(a, b);
    b = a;
    b.status = PhotoStatus::picked;
    EXPECT_NE(a, b);
}

TEST(PhotoEdit, EqualEditsHashEqualIncludingSignedZero)
{
    PhotoEdit a, b;
    // -0.0 equals 0.0 but has other bits. Hashing the raw bits would give equal edits different
    // hashes and break lookups in unordered containers.
    b.exposure = -0.0;
    b.crop.rotation = -0.0;
    b.hsl.luminance[5] = -0.0;
    ASSERT_EQ(a, b);
    EXPECT_EQ(std::hash<PhotoEdit> {}(a), std::hash<PhotoEdit> {}(b));

    PhotoEdit c;
    c.tint = 0.25;
    PhotoEdit d = c;
    EXPECT_EQ(std::hash<PhotoEdit> {}(c), std::hash<PhotoEdit> {}(d));
    d.status = PhotoStatus::rejected;
    // Hashes may collide in general; this pair shows that the status takes part in the hash.
    EXPECT_NE(std::hash<PhotoEdit> {}(c), std::hash<PhotoEdit> {}(d));
}

TEST(PhotoEdit, SnapshotCopyAndReset)
{
    PhotoEdit source;
    source.exposure = 0.7;
    source.shadows = -0.2;
    source.hsl.hue[1] = 0.4;
    source.crop.rotation = 12;
    source.crop.scale = 1.3;
    source.status = PhotoStatus::rejected;

    // A snapshot keeps light, colour and the mixer, and returns crop and status to their defaults.
    PhotoEdit snapshot = source.presetSnapshot();
    EXPECT_EQ(snapshot.exposure, 0.7);
    EXPECT_EQ(snapshot.shadows, -0.2);
    EXPECT_EQ(snapshot.hsl, source.hsl);
    EXPECT_EQ(snapshot.crop, CropAdjustment {});
    EXPECT_EQ(snapshot.status, PhotoStatus::undecided);

    PhotoEdit target;
    target.status = PhotoStatus::picked;
    target.crop.offsetX = 0.5;
    // The target keeps its own crop and status here, which is why offsetX was set beforehand. The
    // same target then goes through the next two operations.
    target.copyLightAndColor(source);
    EXPECT_EQ(target.exposure, 0.7);
    EXPECT_EQ(target.hsl, source.hsl);
    EXPECT_EQ(target.crop.offsetX, 0.5);
    EXPECT_EQ(target.crop.rotation, 0);
    EXPECT_EQ(target.status, PhotoStatus::picked);

    // Unlike the call above, this one brings the crop along too, but the status still belongs to
    // the target.
    target.copyAdjustments(source);
    EXPECT_EQ(target.crop, source.crop);
    EXPECT_EQ(target.status, PhotoStatus::picked);
    PhotoEdit expected = source;
    expected.status = PhotoStatus::picked;
    EXPECT_EQ(target, expected);

    // Clears the adjustments, crop included, and leaves the picked status alone.
    target.resetAdjustments();
    PhotoEdit neutralPicked;
    neutralPicked.status = PhotoStatus::picked;
    EXPECT_EQ(target, neutralPicked);
    EXPECT_FALSE(target.hasAdjustments());
}

TEST(PhotoEdit, DecodingIsLenientByKey)
{
    EXPECT_EQ(decode("{}"), PhotoEdit {});
    EXPECT_EQ(
        decode(R"({"exposure": null, "hsl": null, "crop": null, "status": null, "other": "x"})"),
        PhotoEdit {});

    struct Case {
        const char* text;
        double tint;
    };
    // "hue" at the top level stands in for "tint" when that key is absent or null. When "tint" has
    // a number, "hue" is not even checked for its type, so the text "ignored" does no harm.
    for (const Case& c : {
             Case { R"({"hue": 0.3})", 0.3 },
             Case { R"({"tint": 0.1, "hue": 0.3})", 0.1 },
             Case { R"({"tint": null, "hue": 0.3})", 0.3 },
             Case { R"({"tint": 0.1, "hue": "ignored"})", 0.1 },
         }) {
        PhotoEdit edit = decode(c.text);
        EXPECT_EQ(edit.tint, c.tint) << c.text;
        // Encoding writes the value under "tint" alone, so an edit read from the other key changes
        // over when it is saved.
        json encoded = edit.toJson();
        EXPECT_FALSE(encoded.contains("hue")) << c.text;
        EXPECT_EQ(encoded.at("tint").get<double>(), c.tint) << c.text;
    }

    // The mixer lists pass through the same normalisation as the constructor, so [2, -3] becomes 1
    // and -1 followed by zeros. Sliders are not clamped: an exposure of 2 stays 2.
    PhotoEdit edit = decode(R"({"exposure": 2, "status": "picked",
        "hsl": {"hue": [2, -3], "saturation": [1,2,3,4,5,6,7,8,9,10]},
        "crop": {"rotation": 90}})");
    EXPECT_EQ(edit.exposure, 2.0); // integers are numbers
    EXPECT_EQ(edit.status, PhotoStatus::picked);
    EXPECT_EQ(edit.hsl.hue, eight({ 1, -1 }));
    EXPECT_EQ(edit.hsl.saturation, std::vector<double>(8, 1.0));
    EXPECT_EQ(edit.hsl.luminance, eight({}));
    EXPECT_EQ(edit.crop.rotation, 90); // never clamped
    EXPECT_EQ(edit.crop.scale, 1);

    EXPECT_EQ(CropAdjustment::fromJson(json::object()), CropAdjustment {});
    EXPECT_EQ(HSLMixer::fromJson(json::object()), HSLMixer {});
    CropAdjustment wide = CropAdjustment::fromJson(json::parse(R"({"scale": 7, "offsetX": -3.5})"));
    EXPECT_EQ(wide.scale, 7);
    EXPECT_EQ(wide.offsetX, -3.5);
}

TEST(PhotoEdit, DecodingIsStrictByType)
{
    for (const char* text : {
             R"({"status": "maybe"})",
             R"({"status": 1})",
             R"({"exposure": "1"})",
             R"({"exposure": true})",
             R"({"vibrance": [0.1]})",
             R"({"hue": "0.3"})",
             R"({"tint": null, "hue": false})",
             R"({"hsl": 3})",
             R"({"hsl": {"hue": [1, null]}})",
             R"({"hsl": {"luminance": [true]}})",
             R"({"hsl": {"saturation": "0.5"}})",
             R"({"hsl": {"hue": {"0": 1}}})",
             R"({"crop": []})",
             R"({"crop": {"scale": "1"}})",
             R"({"crop": {"rotation": false}})",
             R"([])",
             R"(null)",
         }) {
        EXPECT_THROW(decode(text), DecodeError) << text;
    }
}

TEST(PhotoEdit, EncodingWritesElevenKeysAndRoundTripsExactly)
{
    // The values are picked to expose a loss in writing: thirds with no short decimal form, the
    // smallest subnormal 5e-324, a very large number and negative zeros.
    PhotoEdit edit;
    edit.exposure = 0.1;
    edit.contrast = 1.0 / 3.0;
    edit.highlights = 5e-324;
    edit.shadows = -0.0;
    edit.temperature = -0.987654321012345;
    edit.saturation = 1e300;
    edit.tint = -1;
    edit.vibrance = 2.5e-17;
    edit.hsl.hue = { 0.1, 1.0 / 3.0, -0.0, 5e-324, -1, 1, 0.30000000000000004, 0 };
    edit.crop = CropAdjustment { 44.999999, 1.2, -0.1, 1.0 / 7.0, 5e-324, -0.0 };
    edit.status = PhotoStatus::rejected;

    json encoded = edit.toJson();
    // Eight sliders plus the mixer, the crop and the status; a new field has to raise this count.
    EXPECT_EQ(encoded.size(), 11u);
    EXPECT_EQ(encoded.at("status"), "rejected");
    EXPECT_EQ(encoded.at("crop").size(), 6u);
    EXPECT_EQ(encoded.at("hsl").at("luminance").size(), 8u);

    // An indent of -1 writes compact JSON and 2 writes it over several lines; both must read back
    // the same.
    for (int indent : { -1, 2 }) {
        PhotoEdit back = PhotoEdit::fromJson(json::parse(encoded.dump(indent)));
        EXPECT_EQ(back, edit);
        // Equality treats -0.0 and 0.0 as the same, so the sign has to be checked on its own.
        EXPECT_TRUE(std::signbit(back.shadows));
        EXPECT_TRUE(std::signbit(back.crop.offsetY));
        EXPECT_EQ(back.highlights, 5e-324);
    }
}

TEST(PhotoEdit, NonFiniteValuesAreNeverWritten)
{
    struct Case {
        const char* name;
        void (*change)(PhotoEdit&);
    };
    const Case cases[] = {
        { "slider NaN", [](PhotoEdit& e) { e.exposure = kNaN; } },
        { "slider kInf", [](PhotoEdit& e) { e.vibrance = -kInf; } },
        { "mixer NaN", [](PhotoEdit& e) { e.hsl.luminance[3] = kNaN; } },
        { "crop kInf", [](PhotoEdit& e) { e.crop.scale = kInf; } },
    };
    for (const auto& c : cases) {
        PhotoEdit edit;
        c.change(edit);
        // JSON has no NaN or infinity, and the library would write null instead. Decoding reads a
        // null slider as its default, so the value would be lost silently without this exception.
        EXPECT_THROW(edit.toJson(), EncodeError) << c.name;
    }
}
