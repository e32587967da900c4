/*
 * Pins how photo metadata becomes display text, from single numbers up to whole files. The format
 * tests feed values straight to the static formatters, the compose tests fill raw readings by hand
 * and compare the finished fields, and the load tests write real files into a temporary directory
 * and read them back. An absent optional means there is nothing to show, which is kept apart from
 * a shown zero and from an empty text. Two tests change process-wide state, the numeric locale and
 * the scanner's reader, and put it back before they end.
 */
#include "metadata/PhotoMetadata.h"

#include "Fixtures.h"
#include "TempDir.h"
#include "l10n/L10n.h"
#include "platform/Files.h"
#include "scan/PhotoScanner.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <zlib.h>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

using namespace norvane;
using norvane::test::TempDir;

namespace {

using Text = std::optional<std::string>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Takes the expected size from the file on disk, since the byte count of an encoded image is not
// known beforehand. The stat result is dereferenced unchecked, so the file must exist.
std::string fileSizeText(const std::string& path)
{
    return L10n::byteCount(files::stat(path)->size);
}

/// Replaces or adds EXIF entries of an existing file with values of any type, as a camera or an
/// editing program might have stored them.
void editExif(const std::string& path, const std::function<void(Exiv2::ExifData&)>& edit)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    // Has to come before the copy below: the later write stores what the image object holds, so
    // entries not read here would be lost from the file.
    image->readMetadata();
    // This is a copy, so the edits reach the image only through setExifData.
    Exiv2::ExifData exif = image->exifData();
    edit(exif);
    image->setExifData(exif);
    image->writeMetadata();
}

// Erases an existing entry first because ExifData::add appends without looking for the key, and a
// second entry would leave the old value to be found first. The value is cloned by add, so callers
// may pass a temporary.
void put(Exiv2::ExifData& exif, const char* key, const Exiv2::Value& value)
{
    Exiv2::ExifKey k(key);
    if (auto it = exif.findKey(k); it != exif.end())
        exif.erase(it);
    exif.add(k, &value);
}

} // namespace

TEST(PhotoMetadataFormat, Numbers)
{
    // One input with the text expected from each of the four formatters; nullopt means that the
    // formatter gives no text.
    struct Case {
        double x;
        Text number, shutter, aperture, bias;
    };
    // Plain numbers keep one decimal and drop a trailing ".0", and -0.04 becomes "0" without a
    // sign. Shutter times from 1 s up are shown in seconds, shorter ones as a rounded reciprocal:
    // 0.03 gives 33.3 and so "1/33 s", 0.95 gives 1.05 and so "1/1 s". Zero and negative times
    // have no shutter text. The bias carries a sign and one decimal, except that values such as
    // 0.03 collapse to "0 EV". Magnitudes of 1e15 and above are refused, while 999999999999999
    // still passes.
    const Case cases[] = {
        { 50, "50", "50 s", "\u0192/50", "+50.0 EV" },
        { 4.25, "4.3", "4.3 s", "\u0192/4.25",
            "+4.2 EV" }, // "%.1f" of the binary 4.25 rounds to even
        { 6.86, "6.9", "6.9 s", "\u0192/6.86", "+6.9 EV" },
        { 23.99, "24", "24 s", "\u0192/23.99", "+24.0 EV" },
        { 0.004, "0", "1/250 s", "\u0192/0", "0 EV" },
        { 0.3, "0.3", "1/3 s", "\u0192/0.3", "+0.3 EV" },
        { 0.9, "0.9", "1/1 s", "\u0192/0.9", "+0.9 EV" }, { 1, "1", "1 s", "\u0192/1", "+1.0 EV" },
        { 1.25, "1.3", "1.3 s", "\u0192/1.25", "+1.2 EV" }, // halves away from zero; printf to even
        { 2.5, "2.5", "2.5 s", "\u0192/2.5", "+2.5 EV" },
        { 30, "30", "30 s", "\u0192/30", "+30.0 EV" },
        { 2.8, "2.8", "2.8 s", "\u0192/2.8", "+2.8 EV" }, { 8, "8", "8 s", "\u0192/8", "+8.0 EV" },
        { 2.0, "2", "2 s", "\u0192/2", "+2.0 EV" },
        { 0.95, "1", "1/1 s", "\u0192/0.95", "+0.9 EV" },
        { 22, "22", "22 s", "\u0192/22", "+22.0 EV" },
        { 10, "10", "10 s", "\u0192/10", "+10.0 EV" },
        { 0.03, "0", "1/33 s", "\u0192/0.03", "0 EV" },
        { 0.33, "0.3", "1/3 s", "\u0192/0.33", "+0.3 EV" },
        { -0.7, "-0.7", std::nullopt, "\u0192/-0.7", "-0.7 EV" },
        { -1.3, "-1.3", std::nullopt, "\u0192/-1.3", "-1.3 EV" },
        { -0.04, "0", std::nullopt, "\u0192/-0.04", "0 EV" },
        { 0, "0", std::nullopt, "\u0192/0", "0 EV" },
        // Values no camera stores: absent rather than an overflowing integer conversion.
        { 1e-300, "0", std::nullopt, "\u0192/0", "0 EV" },
        { kNaN, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { kInf, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { -kInf, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { 1e300, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { 1e15, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { -1e15, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { 999'999'999'999'999.0, "999999999999999", "999999999999999 s", "\u0192/999999999999999",
            "+999999999999999.0 EV" },
        { 1e-15, "0", std::nullopt, "\u0192/0", "0 EV" }, // 1/t reaches 1e15
    };
    for (const Case& c : cases) {
        // The expectations below do not print the input, so the trace names the failing row.
        SCOPED_TRACE(c.x);
        EXPECT_EQ(PhotoMetadata::formatNumber(c.x), c.number);
        EXPECT_EQ(PhotoMetadata::formatShutter(c.x), c.shutter);
        EXPECT_EQ(PhotoMetadata::formatAperture(c.x), c.aperture);
        EXPECT_EQ(PhotoMetadata::formatExposureBias(c.x), c.bias);
    }
}

TEST(PhotoMetadataFormat, MeteringAndFormatNames)
{
    // Codes outside 0 to 6 and 255 share the name of code 0. The -1 row also shows that the code
    // is compared at full width: cut to one byte it would be 255 and come out as "其他".
    const std::pair<int64_t, const char*> metering[] = { { 0, "未知" }, { 1, "平均" },
        { 2, "中央重点" }, { 3, "点测" }, { 4, "多点" }, { 5, "矩阵" }, { 6, "局部" },
        { 7, "未知" }, { 255, "其他" }, { 256, "未知" }, { -1, "未知" } };
    for (const auto& [code, name] : metering)
        EXPECT_EQ(PhotoMetadata::meteringName(code), name) << code;
    // Stored in Chinese; the interface language table knows every one of them.
    for (const char* name :
        { "平均", "中央重点", "点测", "多点", "矩阵", "局部", "其他", "未知" }) {
        // Only the presence of the key is tested here, not its translation.
        bool found = false;
        for (const L10n::Row& row : L10n::rows())
            found = found || row.key == name;
        EXPECT_TRUE(found) << name;
    }

    // The name comes from what follows the last dot of the file name, whatever its case.
    // "archive.tar.gz" gives "GZ", and the dot in the directory "/p.d" does not count. Spellings
    // such as "jpg" and "jpeg" share a name but "heic" and "heif" do not, and an extension without
    // an entry is shown in capitals.
    const std::pair<const char*, const char*> formats[] = { { "/p/a.jpg", "JPEG" },
        { "/p/A.JPG", "JPEG" }, { "/p/a.jpeg", "JPEG" }, { "/p/a.png", "PNG" },
        { "/p/a.HEIC", "HEIC" }, { "/p/a.heif", "HEIF" }, { "/p/a.tif", "TIFF" },
        { "/p/a.tiff", "TIFF" }, { "/p/a.bmp", "BMP" }, { "/p/a.webp", "WEBP" },
        { "/p/a.dng", "RAW" }, { "/p/a.CR2", "RAW" }, { "/p/a.cr3", "RAW" }, { "/p/a.nef", "RAW" },
        { "/p/a.nrw", "RAW" }, { "/p/a.arw", "RAW" }, { "/p/a.raf", "RAW" }, { "/p/a.orf", "RAW" },
        { "/p/a.rw2", "RAW" }, { "/p/a.srw", "RAW" }, { "/p/a.x3f", "RAW" },
        // Not this table's RAW list, although the scanner accepts it.
        { "/p/a.pef", "PEF" }, { "/p/a.Gif", "GIF" }, { "/p/archive.tar.gz", "GZ" },
        { "/p/noextension", "" }, { "/p/photo.", "" }, { "/p.d/file", "" } };
    for (const auto& [path, name] : formats)
        EXPECT_EQ(PhotoMetadata::formatName(path), name) << path;
}

TEST(PhotoMetadataFormat, DeviceName)
{
    struct Case {
        Text make, model, device;
    };
    // When the model already begins with the make, ignoring case, the model stands alone;
    // otherwise the two are joined by a space. The test runs one way only, so make "Canon EOS"
    // with model "Canon" is joined. If one is missing the other is used as it is, and two missing
    // parts give no device.
    const Case cases[] = {
        { "Canon", "Canon EOS R5", "Canon EOS R5" },
        { "SONY", "ILCE-7M4", "SONY ILCE-7M4" },
        // The whole make must begin the model.
        { "NIKON CORPORATION", "NIKON Z 6", "NIKON CORPORATION NIKON Z 6" },
        { "canon", "CANON EOS R6", "CANON EOS R6" },
        { "Canon", "Canon", "Canon" },
        { "Canon EOS", "Canon", "Canon EOS Canon" },
        { "FUJIFILM", std::nullopt, "FUJIFILM" },
        { std::nullopt, "X-T5", "X-T5" },
        { std::nullopt, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhotoMetadata::deviceName(c.make, c.model), c.device)
            << c.make.value_or("-") << " / " << c.model.value_or("-");
}

TEST(PhotoMetadataCompose, FieldsFromReadings)
{
    PhotoMetadata::Readings r;
    r.exif.make = "Canon";
    r.exif.model = "Canon EOS R5";
    r.exif.lensModel = "RF24-70mm F2.8 L IS USM";
    r.exif.focalLength = 6.86;
    r.exif.focalLength35mm = 28;
    r.exif.exposureTime = 0.004;
    r.exif.fNumber = 2.8;
    r.exif.iso = 400;
    r.exif.exposureBias = -1.3;
    r.exif.meteringMode = 5;
    // The sides as stored, before orientation is applied. 6000 × 4000 is 24,000,000 pixels, hence
    // "24.0 MP" below, and swapping the sides does not alter that product.
    r.width = 6000;
    r.height = 4000;
    r.orientation = 6;
    // Sizes are shown in decimal units: 24,600,000 bytes is 24.6 MB with 1,000,000 bytes to the
    // megabyte.
    r.fileSize = 24'600'000;

    // The whole object is compared at once, so a wrong or missing text in any one of these fields
    // fails the test.
    PhotoMetadata expected;
    expected.device = "Canon EOS R5";
    expected.lens = "RF24-70mm F2.8 L IS USM";
    expected.focalLength = "6.9 mm";
    expected.focalLength35mm = "28 mm";
    expected.shutterSpeed = "1/250 s";
    expected.iso = "400";
    expected.aperture = "\u0192/2.8";
    expected.resolution = "4000 \u00D7 6000"; // upright
    expected.megapixels = "24.0 MP";
    expected.exposureBias = "-1.3 EV";
    expected.metering = "矩阵";
    expected.format = "RAW";
    expected.fileSize = "24.6 MB";
    EXPECT_EQ(PhotoMetadata::compose(r, "/p/IMG_1.CR3"), expected);

    // Orientations that keep the picture's sides in place.
    for (int64_t orientation : { 1, 2, 3, 4 }) {
        r.orientation = orientation;
        EXPECT_EQ(PhotoMetadata::compose(r, "/p/a.jpg").resolution, "6000 \u00D7 4000");
    }
    // Together with 6 above, these are the EXIF orientations that include a quarter turn, so width
    // and height trade places.
    for (int64_t orientation : { 5, 7, 8 }) {
        r.orientation = orientation;
        EXPECT_EQ(PhotoMetadata::compose(r, "/p/a.jpg").resolution, "4000 \u00D7 6000");
    }
}

TEST(PhotoMetadataCompose, MissingAndOddReadings)
{
    // Nothing read: only the format, which comes from the name.
    PhotoMetadata::Readings none;
    PhotoMetadata onlyFormat;
    onlyFormat.format = "JPEG";
    EXPECT_EQ(PhotoMetadata::compose(none, "/p/a.jpg"), onlyFormat);

    // A zero is a reading, not a gap: ISO and the 35 mm focal length are shown as "0" and "0 mm".
    // Exposure time is the exception, since zero seconds has no reciprocal to show.
    PhotoMetadata::Readings r;
    r.width = 0;
    r.height = 4000;
    r.exif.focalLength35mm = 0;
    r.exif.iso = 0;
    r.exif.exposureTime = 0;
    r.exif.meteringMode = 0;
    r.exif.exposureBias = 0.03;
    r.fileSize = 0;
    PhotoMetadata m = PhotoMetadata::compose(r, "/p/a");
    EXPECT_EQ(m.resolution, "0 \u00D7 4000");
    // With one side 0 the resolution is still shown, but a product of zero pixels gives no
    // megapixel text.
    EXPECT_EQ(m.megapixels, std::nullopt);
    EXPECT_EQ(m.focalLength35mm, "0 mm");
    EXPECT_EQ(m.iso, "0");
    EXPECT_EQ(m.shutterSpeed, std::nullopt);
    EXPECT_EQ(m.metering, "未知");
    EXPECT_EQ(m.exposureBias, "0 EV");
    // A name without an extension gives an empty format, which is present and not nullopt.
    EXPECT_EQ(m.format, "");
    EXPECT_EQ(m.fileSize, "Zero KB");

    // One side unknown: no resolution at all; the swap carries the absence along.
    r.width = std::nullopt;
    r.orientation = 6;
    m = PhotoMetadata::compose(r, "/p/a.png");
    EXPECT_EQ(m.resolution, std::nullopt);
    EXPECT_EQ(m.megapixels, std::nullopt);

    // Values the formatters refuse leave their fields absent.
    PhotoMetadata::Readings wild;
    wild.exif.focalLength = kNaN;
    wild.exif.exposureTime = 1e-300;
    wild.exif.fNumber = kInf;
    wild.exif.exposureBias = 1e300;
    PhotoMetadata onlyPng;
    onlyPng.format = "PNG";
    // Comparing the whole object shows that a refused number takes its unit and prefix with it: no
    // lone " mm" or "ƒ/" is left behind.
    EXPECT_EQ(PhotoMetadata::compose(wild, "/p/a.png"), onlyPng);
}

TEST(PhotoMetadataCompose, NumbersIgnoreTheProcessLocale)
{
    // A null second argument only queries the locale. The returned text may be overwritten by the
    // next setlocale call, so it is copied into a string before the locale is changed.
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string savedName = saved ? saved : "C";
    // Systems spell the locale name differently, so two spellings are tried. A failed setlocale
    // changes nothing, so the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "the de_DE locale is not installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 24.0);
    EXPECT_STREQ(probe, "24,0"); // the locale really is in force
    // These readings are chosen so that their texts contain a decimal separator, where a comma
    // from the locale would show up.
    PhotoMetadata::Readings r;
    r.width = 6000;
    r.height = 4000;
    r.exif.fNumber = 2.8;
    r.exif.focalLength = 4.25;
    r.exif.exposureTime = 2.5;
    r.exif.exposureBias = 0.33;
    r.fileSize = 24'600'000;
    const PhotoMetadata m = PhotoMetadata::compose(r, "/p/a.jpg");
    // Restored as soon as the texts exist, so that the expectations below and later tests in this
    // process run under the earlier locale.
    std::setlocale(LC_NUMERIC, savedName.c_str());
    EXPECT_EQ(m.megapixels, "24.0 MP");
    EXPECT_EQ(m.aperture, "\u0192/2.8");
    EXPECT_EQ(m.focalLength, "4.3 mm");
    EXPECT_EQ(m.shutterSpeed, "2.5 s");
    EXPECT_EQ(m.exposureBias, "+0.3 EV");
    EXPECT_EQ(m.fileSize, "24.6 MB");
}

TEST(PhotoMetadataLoad, JpegWithCameraFields)
{
    TempDir dir;
    test::JpegOptions options;
    options.width = 40; // upright; stored 60 × 40 and turned by orientation 6
    options.height = 60;
    options.exif.orientation = 6;
    options.exif.make = "NIKON CORPORATION";
    options.exif.model = "NIKON Z 6";
    options.exif.lensModel = "NIKKOR Z 24-70mm f/4 S";
    options.exif.exposureTime = 0.004;
    options.exif.fNumber = 4;
    options.exif.iso = 800;
    options.exif.focalLength = 24;
    options.exif.focalLength35mm = 24;
    options.exif.exposureBias = -0.7;
    options.exif.writeExposureBias = true;
    options.exif.meteringMode = 255;
    const std::string path = test::makeJpeg(dir.file("DSC_0001.JPG"), options);

    PhotoMetadata expected;
    expected.device = "NIKON CORPORATION NIKON Z 6";
    expected.lens = "NIKKOR Z 24-70mm f/4 S";
    expected.focalLength = "24 mm";
    expected.focalLength35mm = "24 mm";
    expected.shutterSpeed = "1/250 s";
    expected.iso = "800";
    expected.aperture = "\u0192/4";
    expected.resolution = "40 \u00D7 60";
    // 40 × 60 is 2400 pixels, or 0.0024 megapixels, which rounds to "0.0 MP". Unlike a side of 0,
    // a small picture still has the field.
    expected.megapixels = "0.0 MP";
    expected.exposureBias = "-0.7 EV";
    expected.metering = "其他";
    expected.format = "JPEG";
    expected.fileSize = fileSizeText(path);
    EXPECT_EQ(PhotoMetadata::load(path), expected);
    EXPECT_EQ(PhotoMetadata::pixelCount(path), 2400);
}

TEST(PhotoMetadataLoad, PngWithoutExifHasOnlyFileFields)
{
    TempDir dir;
    const std::string path = test::makePng(dir.file("shot.png"), { .width = 64, .height = 48 });
    // The camera fields stay unset here and must come back absent, not as empty texts or zeros.
    PhotoMetadata expected;
    expected.resolution = "64 \u00D7 48";
    expected.megapixels = "0.0 MP";
    expected.format = "PNG";
    expected.fileSize = fileSizeText(path);
    EXPECT_EQ(PhotoMetadata::load(path), expected);
    EXPECT_EQ(PhotoMetadata::pixelCount(path), 64 * 48);

    // The format is the name's, whatever the bytes are.
    const std::string misnamed = dir.file("shot.pef");
    // The same PNG bytes under another extension: the size is still read from the content while
    // the format follows the name.
    std::filesystem::copy_file(path, misnamed);
    const auto m = PhotoMetadata::load(misnamed);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->format, "PEF");
    EXPECT_EQ(m->resolution, "64 \u00D7 48");
}

TEST(PhotoMetadataLoad, NotAnImageGivesNothing)
{
    TempDir dir;
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is loaded.
    std::ofstream(dir.file("notes.jpg")) << "just some text, not a photo\n";
    std::ofstream(dir.file("empty.png"));

    // A PNG whose header (with a valid checksum) says it is 0 pixels wide.
    std::string png = files::readFile(test::makePng(dir.file("zero.png")));
    for (int i = 16; i < 20; ++i)
        png[size_t(i)] = '\0';
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from offset 12. Without
    // a new one a reader could reject the file for the checksum and the zero width would go
    // untested.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    // PNG stores integers with the highest byte first, so i = 0 shifts by 24 and fills offset 29.
    for (int i = 0; i < 4; ++i)
        png[size_t(29 + i)] = char((crc >> (24 - 8 * i)) & 0xFF);
    files::writeFileAtomically(dir.file("zero.png"), png);

    // Plain text, no bytes, no file and a zero width must all give nullopt from both functions,
    // not an object with only the format filled in.
    for (const char* name : { "notes.jpg", "empty.png", "missing.jpg", "zero.png", "" }) {
        const std::string path = dir.file(name);
        EXPECT_EQ(PhotoMetadata::load(path), std::nullopt) << name;
        EXPECT_EQ(PhotoMetadata::pixelCount(path), std::nullopt) << name;
    }
}

TEST(PhotoMetadataLoad, StoredValueTypes)
{
    // Cameras and editors store values with other types than the standard's; each is read as
    // what it spells, and anything unreadable leaves only its own field absent.
    struct Case {
        const char* name;
        std::function<void(Exiv2::ExifData&)> edit;
        std::function<Text(const PhotoMetadata&)> field;
        Text expected;
    };
    const auto focal35 = [](const PhotoMetadata& m) { return m.focalLength35mm; };
    const auto iso = [](const PhotoMetadata& m) { return m.iso; };
    // The lambda keeps copies of the two pointers, not of the characters. The callers pass
    // literals, which outlive the table.
    const auto ascii = [](const char* key, const char* text) {
        return [=](Exiv2::ExifData& e) { put(e, key, Exiv2::AsciiValue(text)); };
    };
    const auto parsed = [](const char* key, Exiv2::TypeId type, const char* text) {
        return [=](Exiv2::ExifData& e) {
            // Lets a row store a type other than the usual one for the key: the value is created
            // by type id and then parsed from text. It is released when the lambda ends, after put
            // has cloned it.
            auto value = Exiv2::Value::create(type);
            value->read(text);
            put(e, key, *value);
        };
    };
    const char* const k35 = "Exif.Photo.FocalLengthIn35mmFilm";
    const char* const kIso = "Exif.Photo.ISOSpeedRatings";
    // Text meant as an integer must be a whole number from first to last character: a sign is
    // accepted, a leading space, a letter or a fraction is not. A rational is cut, not rounded, so
    // 39/10 = 3.9 gives "3 mm", and a zero denominator gives nothing. Of a list the first element
    // counts, so "400 800" gives "400". The 1e300 texts do read as numbers, and the formatters'
    // limit then leaves the field absent.
    const Case cases[] = {
        { "35mm text with plus", ascii(k35, "+12"), focal35, "12 mm" },
        { "35mm text negative", ascii(k35, "-12"), focal35, "-12 mm" },
        { "35mm text with letters", ascii(k35, "12a"), focal35, std::nullopt },
        { "35mm text with a leading space", ascii(k35, " 12"), focal35, std::nullopt },
        { "35mm text with a fraction", ascii(k35, "12.5"), focal35, std::nullopt },
        { "35mm text beyond int64", ascii(k35, "99999999999999999999"), focal35, std::nullopt },
        { "35mm rational cut", parsed(k35, Exiv2::unsignedRational, "39/10"), focal35, "3 mm" },
        { "35mm rational zero denominator", parsed(k35, Exiv2::unsignedRational, "39/0"), focal35,
            std::nullopt },
        { "ISO list", parsed(kIso, Exiv2::unsignedShort, "400 800"), iso, "400" },
        { "ISO number", parsed(kIso, Exiv2::unsignedShort, "400"), iso, "400" },
        { "ISO text", ascii(kIso, "400"), iso, "400" },
        { "ISO bad text", ascii(kIso, "ISO 400"), iso, std::nullopt },
        { "focal text", ascii("Exif.Photo.FocalLength", "50"),
            [](const PhotoMetadata& m) { return m.focalLength; }, "50 mm" },
        { "focal text huge", ascii("Exif.Photo.FocalLength", "1e300"),
            [](const PhotoMetadata& m) { return m.focalLength; }, std::nullopt },
        { "exposure text huge", ascii("Exif.Photo.ExposureTime", "1e300"),
            [](const PhotoMetadata& m) { return m.shutterSpeed; }, std::nullopt },
        { "exposure tiny",
            parsed("Exif.Photo.ExposureTime", Exiv2::unsignedRational, "1/4294967295"),
            [](const PhotoMetadata& m) { return m.shutterSpeed; }, "1/4294967295 s" },
        { "f-number zero denominator",
            parsed("Exif.Photo.FNumber", Exiv2::unsignedRational, "28/0"),
            [](const PhotoMetadata& m) { return m.aperture; }, std::nullopt },
        { "bias zero denominator",
            parsed("Exif.Photo.ExposureBiasValue", Exiv2::signedRational, "-1/0"),
            [](const PhotoMetadata& m) { return m.exposureBias; }, std::nullopt },
        { "metering text", ascii("Exif.Photo.MeteringMode", "3"),
            [](const PhotoMetadata& m) { return m.metering; }, "点测" },
    };

    TempDir dir;
    // Gives each case a file of its own, so no edit carries over to the next case.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::JpegOptions options;
        options.width = 8;
        options.height = 8;
        options.exif.model = "X100V"; // an unrelated field that must survive
        const std::string path
            = test::makeJpeg(dir.file("c" + std::to_string(n++) + ".jpg"), options);
        editExif(path, c.edit);
        const auto m = PhotoMetadata::load(path);
        // A failed load ends the whole test here, since the lines below dereference the result.
        ASSERT_TRUE(m);
        EXPECT_EQ(c.field(*m), c.expected);
        EXPECT_EQ(m->device, "X100V");
        EXPECT_EQ(m->resolution, "8 \u00D7 8");
    }
}

TEST(PhotoMetadataLoad, InstallsTheScannersPixelCountReader)
{
    TempDir dir;
    test::JpegOptions options;
    options.width = 40;
    options.height = 60;
    options.exif.orientation = 8;
    const std::string path = test::makeJpeg(dir.file("a.jpg"), options);
    std::ofstream(dir.file("b.jpg")) << "not a photo";

    // The reader is a static shared by the whole process. It is put back before the first ASSERT,
    // because a failing ASSERT returns at once and would leave the replacement in place for later
    // tests.
    const auto saved = PhotoScanner::pixelCountReader;
    PhotoMetadata::installAsPixelCountReader();
    const auto photo = PhotoScanner::makeItem(path);
    const auto text = PhotoScanner::makeItem(dir.file("b.jpg"));
    PhotoScanner::pixelCountReader = saved;

    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->pixelCount, 2400);
    ASSERT_TRUE(text);
    // A file that cannot be read as a picture still becomes an item, and the missing pixel count
    // turns into 0.
    EXPECT_EQ(text->pixelCount, 0);
}
