/*
 * Checks photo export from a single encode up to a batch run by several workers, on pictures
 * generated in temporary folders. Two hooks on the encoder steer the tests: a replacement byte
 * target makes the size limit tight, and a replacement JPEG encoder logs each encode or makes it
 * fail. The written files are read back and judged by size, dimensions, pixels and markers, and
 * folders are listed to show that failures leave nothing behind. Messages are compared as Chinese
 * text unless a scope has switched the language, so the tests rely on Chinese being in force when
 * they start.
 */
#include "export/ExportEncoder.h"
#include "export/ExportEngine.h"
#include "export/PhotoImageError.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageSource.h"
#include "l10n/L10n.h"
#include "platform/Files.h"

#include "Fixtures.h"
#include "TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <set>
#include <unistd.h>

using namespace norvane;

namespace {

// Puts the interface in English for one scope. The destructor sets Chinese and not the language
// found on entry, so when a nested instance ends, the outer scope loses English too.
class EnglishInterface {
public:
    EnglishInterface() { L10n::setLanguage(AppLanguage::english); }
    ~EnglishInterface() { L10n::setLanguage(AppLanguage::chinese); }
};

// Opaque noise that is the same for the same seed. Noise compresses badly, so the files are large
// for their pixel count and their size depends strongly on quality, which gives the target search
// real work.
Image noiseImage(int width, int height, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // One 32-bit draw supplies red, green and blue from its three lower bytes; the top byte is
        // dropped.
        uint32_t value = random();
        pixels[i] = uint8_t(value);
        pixels[i + 1] = uint8_t(value >> 8);
        pixels[i + 2] = uint8_t(value >> 16);
        pixels[i + 3] = 255;
    }
    return Image::fromPixels(width, height, std::move(pixels));
}

// Encodes directly and not through an ExportEncoder, so measuring a size adds nothing to an
// EncodeLog.
std::size_t jpegSize(const Image& image, double quality)
{
    std::string bytes;
    EXPECT_TRUE(ImageDestination::encodeJpeg(image, quality, bytes));
    return bytes.size();
}

// Every encode the encoder asks for, passed on to the real one.
struct EncodeLog {
    struct Call {
        int width, height;
        double quality;
    };
    // Guards the appends alone. The vector is read without it, so look at the log after the export
    // has returned.
    std::mutex mutex;
    std::vector<Call> calls;

    // The hook keeps a pointer to this log, so the log must stay in place and outlive the encoder
    // and whatever still uses its hook.
    ExportEncoder encoder()
    {
        ExportEncoder encoder;
        encoder.setJpegEncoder([this](const Image& image, double quality, std::string& out) {
            {
                // The lock ends before the encode starts, so parallel encodes do not wait for each
                // other. Logging first also means that an encode that fails is still counted.
                std::lock_guard lock(mutex);
                calls.push_back({ image.width(), image.height(), quality });
            }
            return ImageDestination::encodeJpeg(image, quality, out);
        });
        return encoder;
    }
    std::vector<double> qualities()
    {
        std::vector<double> out;
        for (const Call& call : calls)
            out.push_back(call.quality);
        return out;
    }
};

// The markers of a JPEG up to its first scan.
std::vector<int> jpegMarkers(const std::string& bytes)
{
    std::vector<int> markers;
    // Starts past the two-byte start-of-image marker, which has no length field.
    std::size_t i = 2;
    // Four bytes are needed for a marker and its length; the walk stops at a shorter rest or at a
    // byte that is not 0xFF.
    while (i + 4 <= bytes.size() && uint8_t(bytes[i]) == 0xFF) {
        const int marker = uint8_t(bytes[i + 1]);
        markers.push_back(marker);
        if (marker == 0xDA)
            break;
        // The length is big-endian and counts its own two bytes but not the marker, hence the
        // extra 2. Length bytes 00 10 mean 16, so the index moves on by 18.
        i += 2 + (uint8_t(bytes[i + 2]) << 8 | uint8_t(bytes[i + 3]));
    }
    return markers;
}

// Lists the direct entries without descending. The error code makes a folder that cannot be opened
// yield an empty set, so an empty result covers both a missing folder and one with no files.
std::set<std::string> folderContents(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

// Looks at the folder's own entries, not at its subfolders, so a test that writes deeper has to
// ask about that folder as well.
bool hasTemporaryFile(const std::string& folder)
{
    for (const std::string& name : folderContents(folder))
        if (name.rfind(".norvane-", 0) == 0 || name.find(".tmp-") != std::string::npos)
            return true;
    return false;
}

// A file that cannot be opened gives a null image, so callers test isNull() and need no separate
// check for opening.
Image decoded(const std::string& path)
{
    auto source = ImageSource::open(path);
    return source ? source->decode() : Image();
}

::testing::AssertionResult pixelNear(
    const Image& image, int x, int y, test::Rgba want, int tolerance)
{
    // Checked before the pixel is read, so a failed decode shows up as a test failure and not as a
    // bad read.
    if (image.isNull())
        return ::testing::AssertionFailure() << "null image";
    const uint8_t* got = image.pixel(x, y);
    const int wanted[4] = { want.r, want.g, want.b, want.a };
    // A difference equal to the tolerance still passes. The first channel beyond it fails the
    // check and reports all four.
    for (int c = 0; c < 4; ++c)
        if (std::abs(got[c] - wanted[c]) > tolerance)
            return ::testing::AssertionFailure()
                << "pixel (" << x << "," << y << ") is " << int(got[0]) << "," << int(got[1]) << ","
                << int(got[2]) << "," << int(got[3]);
    return ::testing::AssertionSuccess();
}

PhotoEdit editedWith(double exposure)
{
    PhotoEdit edit;
    edit.exposure = exposure;
    return edit;
}

} // namespace

// The expected values equal 15, 10, 5 and 1 million bytes less 2 percent. Up to and including 30
// megapixels they do not depend on the size, and an area of zero is treated the same way. Above
// that they grow with the area: 45 megapixels at the compressed tier gives 980,000 × 45 ÷ 30 =
// 1,470,000.
TEST(ExportEncoderTarget, TargetBytesFollowTheTierCapWithTheSafetyMargin)
{
    struct Case {
        int64_t width, height;
        ExportQualityTier tier;
        int64_t expected;
    };
    const Case cases[] = {
        { 6000, 4000, ExportQualityTier::original, 14'700'000 },
        { 6000, 4000, ExportQualityTier::ultra, 9'800'000 },
        { 6000, 4000, ExportQualityTier::standard, 4'900'000 },
        { 6000, 4000, ExportQualityTier::compressed, 980'000 },
        { 6000, 5000, ExportQualityTier::standard, 4'900'000 }, // exactly 30 megapixels
        { 0, 0, ExportQualityTier::original, 14'700'000 },
        { 9000, 5000, ExportQualityTier::compressed, 1'470'000 }, // 45 megapixels
        { 10000, 6000, ExportQualityTier::standard, 9'800'000 }, // 60 megapixels
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportEncoder::targetBytes(c.width, c.height, c.tier), c.expected)
            << c.width << "x" << c.height << " tier " << rawValue(c.tier);
}

TEST(ExportEncoderTarget, WrittenJpegNeverExceedsTheTarget)
{
    test::TempDir dir;
    // A small picture is searched at full size, a wide one through its 1600-pixel proxy.
    const Image small = noiseImage(640, 480, 7);
    const Image wide = noiseImage(1800, 900, 8);
    struct Case {
        const Image* image;
        double targetShareOfBest; // of the size at quality 1
    };
    // The shares below 1 force the quality down by different amounts. With 1.5 the target lies
    // above the size at quality 1, so the limit is met from the start.
    const Case cases[] = { { &small, 0.5 }, { &small, 0.15 }, { &wide, 0.3 }, { &wide, 1.5 } };
    int index = 0;
    for (const Case& c : cases) {
        // Derived from a measured size and not from a fixed byte count, so the cases stay equally
        // hard if the JPEG library produces slightly different sizes.
        const auto target = static_cast<int64_t>(jpegSize(*c.image, 1.0) * c.targetShareOfBest);
        ExportEncoder encoder;
        encoder.setTargetBytes([target](int, int, ExportQualityTier) { return target; });
        const std::string path = dir.file("out" + std::to_string(index++) + ".jpg");
        encoder.writeJPEGToTarget(*c.image, ExportQualityTier::standard, path);

        // The same bytes serve for the size check and for parsing, so both judge exactly what was
        // written.
        const std::string bytes = files::readFile(path);
        EXPECT_LE(static_cast<int64_t>(bytes.size()), target) << path;
        // These targets are reachable without shrinking the picture.
        auto source = ImageSource::openData(bytes);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->properties().width, c.image->width());
        EXPECT_EQ(source->properties().height, c.image->height());
    }
    EXPECT_FALSE(hasTemporaryFile(dir.path()));
}

TEST(ExportEncoderTarget, TooLargeAtLowestQualityShrinksThePicture)
{
    test::TempDir dir;
    const Image image = noiseImage(800, 600, 3);
    // 0.03 is the lowest quality the search uses. Half of the size reached there cannot be met by
    // lowering quality, so shrinking is the one way left.
    const int64_t lowest = static_cast<int64_t>(jpegSize(image, 0.03));
    const int64_t target = lowest / 2;
    EncodeLog log;
    ExportEncoder encoder = log.encoder();
    encoder.setTargetBytes([target](int, int, ExportQualityTier) { return target; });
    const std::string path = dir.file("small.jpg");
    encoder.writeJPEGToTarget(image, ExportQualityTier::compressed, path);

    EXPECT_LE(static_cast<int64_t>(files::readFile(path).size()), target);
    // At 800 pixels wide the picture is searched at full size, so the first logged call with
    // another width is the first shrink and not a proxy encode.
    auto it = std::find_if(log.calls.begin(), log.calls.end(),
        [&](const EncodeLog::Call& call) { return call.width != image.width(); });
    ASSERT_NE(it, log.calls.end());
    // √(target ÷ size) × 0.97 with size = 2 × target.
    const double factor = std::sqrt(double(target) / double(lowest)) * 0.97;
    // Bytes go roughly with area, so each side scales with the square root of the ratio: √0.5 ×
    // 0.97 = 0.6859. The tolerance absorbs the half byte lost when an odd size is halved.
    EXPECT_NEAR(factor, 0.686, 0.001);
    // 800 × 0.6859 = 548.7 gives 549, and 600 × 0.6859 = 411.5 gives 412. Rounding here must
    // follow the same rule as ExportEncoder::resized.
    EXPECT_EQ(it->width, std::lround(800 * factor));
    EXPECT_EQ(it->height, std::lround(600 * factor));
    // Shrinking starts at the lowest quality; the quality does not go back up for the smaller
    // picture.
    EXPECT_DOUBLE_EQ(it->quality, 0.03);
    auto written = ImageSource::open(path);
    ASSERT_TRUE(written);
    EXPECT_LT(written->properties().width, image.width());
}

TEST(ExportEncoderTarget, UnreachableTargetFailsWithoutWritingAnything)
{
    test::TempDir dir;
    ExportEncoder encoder;
    // One byte is below the size of any JPEG, so neither quality nor shrinking can reach it and
    // the attempts have to end in an error.
    encoder.setTargetBytes([](int, int, ExportQualityTier) { return int64_t(1); });
    const std::string path = dir.file("never.jpg");
    try {
        encoder.writeJPEGToTarget(noiseImage(300, 200), ExportQualityTier::compressed, path);
        FAIL() << "expected cannotWrite";
    } catch (const PhotoImageError& error) {
        EXPECT_EQ(error.kind(), PhotoImageError::Kind::cannotWrite);
        EXPECT_STREQ(error.what(), "无法写入：never.jpg");
    }
    // An empty listing rules out the temporary file as well as the destination.
    EXPECT_TRUE(folderContents(dir.path()).empty());
}

TEST(ExportEncoderTarget, ResizedAveragesAreasAndRoundsItsSize)
{
    // Columns alternate black and white: any area reduction to half gives mid grey.
    std::vector<uint8_t> stripes(8 * 2 * 4);
    for (int i = 0; i < 16; ++i) {
        // The buffer index modulo the width of 8 is the column, so odd columns are white in both
        // rows.
        const uint8_t v = (i % 8) % 2 ? 255 : 0;
        stripes[4 * i] = stripes[4 * i + 1] = stripes[4 * i + 2] = v;
        stripes[4 * i + 3] = 255;
    }
    // Each result pixel covers a 2 × 2 block with two black and two white pixels. Their mean is
    // 127.5, so the tolerance of 1 accepts rounding either way.
    auto half = ExportEncoder::resized(Image::fromPixels(8, 2, stripes), 0.5);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width(), 4);
    EXPECT_EQ(half->height(), 1);
    for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(pixelNear(*half, x, 0, { 128, 128, 128, 255 }, 1)) << x;

    struct Case {
        int width, height;
        double scale;
        int expectedWidth, expectedHeight;
    };
    // Sizes round to the nearest pixel: 101 × 0.37 = 37.37 gives 37 and 77 × 0.37 = 28.49 gives
    // 28. In the last row 0.05 and 0.03 would round to 0, so each side is held at 1.
    const Case cases[] = {
        { 1000, 750, 0.686, 686, 515 }, // 514.5 rounds away from zero
        { 101, 77, 0.37, 37, 28 },
        { 5, 3, 0.01, 1, 1 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> solid(std::size_t(c.width) * c.height * 4);
        for (std::size_t i = 0; i < solid.size(); i += 4) {
            solid[i] = 200;
            solid[i + 1] = 100;
            solid[i + 2] = 30;
            solid[i + 3] = 255;
        }
        auto small = ExportEncoder::resized(Image::fromPixels(c.width, c.height, solid), c.scale);
        ASSERT_TRUE(small);
        EXPECT_EQ(small->width(), c.expectedWidth);
        EXPECT_EQ(small->height(), c.expectedHeight);
        // Fractional coverage still sums to one: a solid colour stays itself everywhere.
        for (int y = 0; y < small->height(); ++y)
            for (int x = 0; x < small->width(); ++x)
                ASSERT_TRUE(pixelNear(*small, x, y, { 200, 100, 30, 255 }, 1)) << x << "," << y;
    }
    // A null picture and a scale of 0 return an empty result, so callers must test it before use.
    EXPECT_FALSE(ExportEncoder::resized(Image(), 0.5));
    EXPECT_FALSE(ExportEncoder::resized(noiseImage(4, 4), 0));
}

TEST(ExportEncoderRoads, EncodeCountsOfTheUneditedAndEditedRoads)
{
    test::TempDir dir;
    test::JpegOptions options;
    options.width = 320;
    options.height = 240;
    const std::string source = test::makeJpeg(dir.file("in/IMG_1.jpg"), options);
    // A picked status changes no pixels, so such a photo must still take the unedited road with
    // its single encode at the tier's quality.
    PhotoEdit pickedOnly;
    pickedOnly.status = PhotoStatus::picked;

    struct Case {
        const char* name;
        PhotoEdit edit;
        ExportQualityTier tier;
        std::vector<double> expectedQualities; // empty: only the checks below
    };
    const Case cases[] = {
        { "unedited original fits at once", PhotoEdit {}, ExportQualityTier::original, { 1.0 } },
        { "unedited standard fits at once", PhotoEdit {}, ExportQualityTier::standard, { 0.81 } },
        { "picked but neutral is unedited", pickedOnly, ExportQualityTier::original, { 1.0 } },
        // Searched at full size (1.0 fits), then the one correction encode that is written.
        { "edited goes through the search", editedWith(0.3), ExportQualityTier::original,
            { 1.0, 1.0 } },
        { "compressed always searches", PhotoEdit {}, ExportQualityTier::compressed, { 1.0, 1.0 } },
    };
    for (const Case& c : cases) {
        // A new log for each case, since the exact list of encodes is compared.
        EncodeLog log;
        const std::string out = dir.file(std::string("out/") + c.name + ".jpg");
        log.encoder().exportImage(source, c.edit, ExportFormat::jpeg, c.tier, out);
        EXPECT_TRUE(files::exists(out)) << c.name;
        // Compares order as well as number. One entry means that the first encode fitted and was
        // written; two mean that a search ran before the encode that was written.
        EXPECT_EQ(log.qualities(), c.expectedQualities) << c.name;
    }
}

TEST(ExportEncoderRoads, CompressedNeverTriesItsTierQualityFirst)
{
    test::TempDir dir;
    // A noisy source so the compressed cap is not met at quality 1.
    const Image noise = noiseImage(1200, 900, 11);
    const std::string source = dir.file("noise.png");
    // PNG is lossless, so the noise reaches the encoder intact. A JPEG source would already have
    // smoothed it.
    ImageDestination::writePng(noise, source);
    EncodeLog log;
    const std::string out = dir.file("out.jpg");
    log.encoder().exportImage(
        source, PhotoEdit {}, ExportFormat::jpeg, ExportQualityTier::compressed, out);

    const auto qualities = log.qualities();
    // More than two encodes show that quality 1 did not fit and the search went on.
    ASSERT_GT(qualities.size(), 2u);
    EXPECT_EQ(qualities.front(), 1.0);
    // An exact comparison is enough, because a tier's own quality would be passed on as this
    // constant.
    EXPECT_EQ(std::count(qualities.begin(), qualities.end(), 0.68), 0);
    // No target hook is set here, so the real rule applies: 1200 × 900 is about 1 megapixel, well
    // below 30, and the limit is the plain 980,000.
    EXPECT_LE(static_cast<int64_t>(files::readFile(out).size()), 980'000);
}

TEST(ExportEncoderRoads, UneditedPhotoThatDoesNotFitAtItsTierQualityIsSearched)
{
    test::TempDir dir;
    const std::string source = dir.file("noise.png");
    ImageDestination::writePng(noiseImage(200, 150, 5), source);
    // Being constexpr, it can be used in the lambda below without a capture.
    constexpr int64_t target = 4000;
    EncodeLog log;
    ExportEncoder encoder = log.encoder();
    encoder.setTargetBytes([](int, int, ExportQualityTier) { return target; });
    const std::string out = dir.file("out.jpg");
    encoder.exportImage(source, PhotoEdit {}, ExportFormat::jpeg, ExportQualityTier::ultra, out);

    const auto qualities = log.qualities();
    ASSERT_GT(qualities.size(), 2u);
    // An unedited photo is tried at its tier's quality first. When that result is too big, the
    // search starts over from 1.0 and does not continue downwards from 0.92.
    EXPECT_EQ(qualities[0], 0.92);
    EXPECT_EQ(qualities[1], 1.0); // the search begins
    EXPECT_LE(static_cast<int64_t>(files::readFile(out).size()), target);
}

// Passes the compressed tier on purpose: for PNG it must neither shrink the picture nor bring in a
// byte target.
TEST(ExportEncoderRoads, PngIsFullSizeWithAlphaWhateverTheTier)
{
    test::TempDir dir;
    test::PngOptions options;
    options.width = 64;
    options.height = 48;
    options.alpha = true;
    const std::string source = test::makePng(dir.file("alpha.png"), options);
    const std::string out = dir.file("out.png");
    ExportEncoder {}.exportImage(
        source, PhotoEdit {}, ExportFormat::png, ExportQualityTier::compressed, out);

    const Image image = decoded(out);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 64);
    EXPECT_EQ(image.height(), 48);
    EXPECT_TRUE(pixelNear(image, 8, 8, { 255, 0, 0, 255 }, 2));
    // Bottom-right quadrant: white at alpha 128, premultiplied.
    EXPECT_TRUE(pixelNear(image, 56, 40, { 128, 128, 128, 128 }, 2));
    EXPECT_FALSE(hasTemporaryFile(dir.path()));
}

TEST(ExportEncoderRoads, OrientedSourceIsWrittenUprightWithoutMetadata)
{
    test::TempDir dir;
    test::JpegOptions options;
    options.width = 64;
    options.height = 48;
    // Orientation 6 means that the stored picture must be turned a quarter clockwise to stand
    // upright, so a 64 × 48 picture is stored as 48 × 64.
    options.exif.orientation = 6;
    options.exif.make = "Maker";
    const std::string source = test::makeJpeg(dir.file("rotated.jpg"), options);
    {
        auto stored = ImageSource::open(source);
        ASSERT_TRUE(stored);
        // Guards the test itself: if the source were stored upright, the size checks below would
        // pass without any turning.
        ASSERT_EQ(stored->properties().width, 48); // stored on its side
    }
    struct Case {
        const char* name;
        PhotoEdit edit;
    };
    for (const Case& c :
        { Case { "unedited", PhotoEdit {} }, Case { "edited", editedWith(0.2) } }) {
        const std::string out = dir.file(std::string(c.name) + ".jpg");
        ExportEncoder {}.exportImage(
            source, c.edit, ExportFormat::jpeg, ExportQualityTier::standard, out);
        const std::string bytes = files::readFile(out);
        const auto markers = jpegMarkers(bytes);
        // APP1 is the segment that carries Exif. The pixels are already turned, so an orientation
        // tag copied from the source would make viewers turn the picture a second time.
        EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xE1), 0) << c.name << ": APP1 found";
        auto written = ImageSource::openData(bytes);
        ASSERT_TRUE(written) << c.name;
        EXPECT_EQ(written->properties().width, 64) << c.name;
        EXPECT_EQ(written->properties().height, 48) << c.name;
        EXPECT_EQ(written->properties().orientation, 1) << c.name;
        // Two corners are compared because size alone cannot tell a correct turn from one the
        // wrong way round. The tolerance of 40 leaves room for two lossy encodes and for the
        // exposure change in the edited case.
        const Image upright = written->decode();
        EXPECT_TRUE(pixelNear(upright, 8, 8, { 255, 0, 0, 255 }, 40)) << c.name; // red top-left
        EXPECT_TRUE(pixelNear(upright, 56, 8, { 0, 255, 0, 255 }, 40)) << c.name; // green top-right
    }
}

// A fixed-quality export makes one encode, with 0.01 raised to 0.05. This floor is separate from
// the 0.03 at which the target search stops.
TEST(ExportEncoderRoads, ImageWriterClampsTheQualityToItsFloor)
{
    test::TempDir dir;
    const std::string source = test::makeJpeg(dir.file("a.jpg"));
    EncodeLog log;
    log.encoder().exportJPEG(source, PhotoEdit {}, 0.01, dir.file("out.jpg"));
    EXPECT_EQ(log.qualities(), std::vector<double> { 0.05 });
}

TEST(ExportEncoderFiles, DirectCallsCreateTheFolderAndReplaceAnExistingFile)
{
    test::TempDir dir;
    const std::string source = test::makeJpeg(dir.file("a.jpg"));
    for (ExportFormat format : allExportFormats) {
        const std::string ext(fileExtension(format));
        // Two folder levels below the temporary folder. The first format finds them missing and
        // the encoder has to create them; later formats find them in place.
        const std::string fresh = dir.path() + "/new/deeper/a." + ext;
        ExportEncoder {}.exportImage(
            source, PhotoEdit {}, format, ExportQualityTier::standard, fresh);
        EXPECT_FALSE(decoded(fresh).isNull()) << ext;

        const std::string existing = dir.file("old." + ext);
        // The old content is no picture, so decoding the file afterwards proves that it was
        // replaced.
        files::writeFileAtomically(existing, "not a photo");
        // A direct call returns the path it wrote, which here is the requested one: it replaces
        // the file and does not pick a free name as a batch does.
        EXPECT_EQ(ExportEncoder {}.exportImage(
                      source, PhotoEdit {}, format, ExportQualityTier::standard, existing),
            existing);
        EXPECT_FALSE(decoded(existing).isNull()) << ext;
        EXPECT_FALSE(hasTemporaryFile(dir.path())) << ext;
        EXPECT_FALSE(hasTemporaryFile(dir.path() + "/new/deeper")) << ext;
    }
}

TEST(ExportEncoderFiles, FailedWritesLeaveNoFileBehind)
{
    test::TempDir dir;
    const std::string source = test::makeJpeg(dir.file("src/a.jpg"));
    // A regular file used as a parent folder in the first case below, so the folder cannot be
    // created.
    files::writeFileAtomically(dir.file("plain"), "x");
    // A folder sits where the file should go.
    files::writeFileAtomically(dir.file("taken/a.jpg/inside"), "x");
    // The folders are not empty, so a writer that cleared the way before placing its file would
    // destroy the content checked at the end.
    files::writeFileAtomically(dir.file("taken/a.png/inside"), "x");

    for (ExportFormat format : allExportFormats) {
        const std::string ext(fileExtension(format));
        struct Case {
            const char* name;
            std::string destination;
            // The folder listed before and after the attempt. In the first case it is the root,
            // since nothing can exist beneath a regular file.
            std::string folder;
        };
        const Case cases[] = {
            { "folder under a regular file", dir.path() + "/plain/sub/a." + ext, dir.path() },
            { "directory at the destination", dir.path() + "/taken/a." + ext,
                dir.path() + "/taken" },
        };
        for (const Case& c : cases) {
            const auto before = folderContents(c.folder);
            EXPECT_THROW(ExportEncoder {}.exportImage(source, editedWith(0.2), format,
                             ExportQualityTier::standard, c.destination),
                Error)
                << c.name << " " << ext;
            EXPECT_EQ(folderContents(c.folder), before) << c.name << " " << ext;
        }
    }
    EXPECT_EQ(files::readFile(dir.path() + "/taken/a.jpg/inside"), "x");

    // An encoder that fails: nothing can be written.
    ExportEncoder failing;
    // Reports failure by its return value and does not throw; the export has to turn that into a
    // cannotWrite error.
    failing.setJpegEncoder([](const Image&, double, std::string&) { return false; });
    const std::string out = dir.file("out/a.jpg");
    try {
        failing.exportImage(
            source, editedWith(0.2), ExportFormat::jpeg, ExportQualityTier::standard, out);
        FAIL() << "expected cannotWrite";
    } catch (const PhotoImageError& error) {
        EXPECT_EQ(error.kind(), PhotoImageError::Kind::cannotWrite);
    }
    EXPECT_TRUE(folderContents(dir.path() + "/out").empty());
}

TEST(ExportEncoderFiles, ReadOnlyFolderLeavesNoFileAndNoTemporary)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    test::TempDir dir;
    const std::string source = test::makeJpeg(dir.file("a.jpg"));
    const std::string folder = dir.file("locked/x");
    files::createDirectories(folder);
    // Read and search stay allowed and writing does not, so the listing below still sees what is
    // there. The mode can stay as it is: removing an empty folder needs write permission on its
    // parent, not on itself.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    for (ExportFormat format : allExportFormats) {
        EXPECT_THROW(
            ExportEncoder {}.exportImage(source, PhotoEdit {}, format, ExportQualityTier::standard,
                folder + "/a." + std::string(fileExtension(format))),
            Error);
        EXPECT_TRUE(folderContents(folder).empty());
    }
}

TEST(ExportEncoderErrors, UnreadableSourceNamesTheFileInBothLanguages)
{
    test::TempDir dir;
    const std::string bad = test::makeBadFile(dir.file("bad.jpg"), test::BadKind::randomBytes);
    struct Case {
        ExportFormat format;
        PhotoEdit edit;
    };
    for (const Case& c :
        { Case { ExportFormat::jpeg, PhotoEdit {} }, Case { ExportFormat::jpeg, editedWith(1) },
            Case { ExportFormat::png, PhotoEdit {} } }) {
        try {
            // Source and destination have different names, so the message checked below shows that
            // a read failure names the source, by its last path component.
            ExportEncoder {}.exportImage(
                bad, c.edit, c.format, ExportQualityTier::ultra, dir.file("out/x.jpg"));
            FAIL() << "expected cannotOpen";
        } catch (const PhotoImageError& error) {
            EXPECT_EQ(error.kind(), PhotoImageError::Kind::cannotOpen);
            EXPECT_STREQ(error.what(), "无法读取图片：bad.jpg");
            // Lives until the end of the handler, so the next case starts in Chinese again.
            EnglishInterface english;
            // Built when read: the same error now speaks English.
            EXPECT_STREQ(error.what(), "Could not read image: bad.jpg");
        }
    }
    EXPECT_TRUE(folderContents(dir.path() + "/out").empty());
}

TEST(ExportEncoderErrors, MessagesOfEveryCase)
{
    struct Case {
        PhotoImageError error;
        const char* chinese;
        const char* english;
    };
    // The errors are built once, while Chinese is in force, and then read in both languages. The
    // text must therefore be made from the stored path at each reading, and it shows just the last
    // path component.
    const Case cases[] = {
        { PhotoImageError::cannotOpen("/a/IMG_1.CR2"), "无法读取图片：IMG_1.CR2",
            "Could not read image: IMG_1.CR2" },
        { PhotoImageError::cannotWrite("/out/IMG_1.jpg"), "无法写入：IMG_1.jpg",
            "Could not write: IMG_1.jpg" },
        { PhotoImageError::cannotRender(), "无法渲染图片", "Could not render image" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.message(), c.chinese);
        {
            EnglishInterface english;
            EXPECT_EQ(c.error.message(), c.english);
            EXPECT_STREQ(c.error.what(), c.english);
        }
        // Read a third time after the switch back, to show that what() does not hold on to the
        // English text.
        EXPECT_STREQ(c.error.what(), c.chinese);
    }
}

TEST(ExportEncoderBatch, RealBatchWritesGoodPhotosAndReportsTheBadOne)
{
    test::TempDir dir;
    std::vector<ExportRequest> requests {
        { test::makeJpeg(dir.file("in/IMG_1.jpg")), editedWith(0.5),
            dir.path() + "/out/IMG_1.jpg" },
        { test::makeBadFile(dir.file("in/bad.jpg"), test::BadKind::truncatedJpeg), PhotoEdit {},
            dir.path() + "/out/bad.jpg" },
        { test::makePng(dir.file("in/IMG_3.png")), PhotoEdit {}, dir.path() + "/out/IMG_3.jpg" },
    };
    // Three workers for three photos, so the order in which they finish is open. The checks below
    // use totals and folder contents for that reason.
    ExportReport report = ExportEngine::exportPhotos(
        requests, ExportFormat::jpeg, ExportQualityTier::standard, 3, nullptr, nullptr);

    EXPECT_EQ(report.successes, 2);
    // Counts the failed photo too: two successes and one failure make three.
    EXPECT_EQ(report.processed, 3);
    ASSERT_EQ(report.failures.size(), 1u);
    // The failure carries the request's own source path, which lets a caller match it to its
    // photo.
    EXPECT_EQ(report.failures[0].source, requests[1].source);
    EXPECT_EQ(report.failures[0].message, "无法读取图片：bad.jpg");
    EXPECT_EQ(
        folderContents(dir.path() + "/out"), (std::set<std::string> { "IMG_1.jpg", "IMG_3.jpg" }));
    // The total covers the two written files and nothing for the bad photo. Both kept their
    // requested names, so the request paths can be used to measure them.
    EXPECT_EQ(report.totalBytes,
        files::stat(requests[0].outputPath)->size + files::stat(requests[2].outputPath)->size);
}

TEST(ExportEncoderBatch, FileThatAppearsAtAReservedNameMidBatchSurvives)
{
    test::TempDir dir;
    const std::string out = dir.path() + "/out";
    std::vector<ExportRequest> requests;
    for (int i = 1; i <= 3; ++i)
        requests.push_back({ test::makeJpeg(dir.file("in/IMG_" + std::to_string(i) + ".jpg")),
            PhotoEdit {}, out + "/IMG_" + std::to_string(i) + ".jpg" });
    for (ExportFormat format : allExportFormats) {
        const std::string ext(fileExtension(format));
        // Each format gets a folder of its own, so files from the previous round cannot take names
        // in this one. The first five characters of IMG_1.jpg are IMG_1, the name without its
        // extension.
        for (auto& request : requests)
            request.outputPath = out + "/" + ext + "/"
                + files::lastPathComponent(request.source).substr(0, 5) + "." + ext;
        // One worker, so the file is in place after the first job and before the second.
        ExportReport report = ExportEngine::exportPhotos(
            requests, format, ExportQualityTier::standard, 1, nullptr, [&](int done, int) {
                // The progress call after the first job is the moment to put a foreign file on the
                // second photo's name, which was free when the batch began.
                if (done == 1)
                    files::writeFileAtomically(requests[1].outputPath, "theirs");
            });
        // A taken name is not a failure: the photo moves to a free one, so three photos and the
        // foreign file make four entries.
        EXPECT_EQ(report.successes, 3) << ext;
        EXPECT_EQ(files::readFile(requests[1].outputPath), "theirs") << ext;
        EXPECT_EQ(folderContents(out + "/" + ext),
            (std::set<std::string> {
                "IMG_1." + ext, "IMG_2." + ext, "IMG_2 2." + ext, "IMG_3." + ext }));
        EXPECT_FALSE(decoded(out + "/" + ext + "/IMG_2 2." + ext).isNull()) << ext;
    }
}

TEST(ExportEncoderBatch, OutOfMemoryInOneJobFailsThatJobAlone)
{
    test::TempDir dir;
    std::vector<ExportRequest> requests {
        { test::makeJpeg(dir.file("in/a.jpg")), editedWith(0.4), dir.path() + "/out/a.jpg" },
        { test::makeJpeg(dir.file("in/b.jpg")), editedWith(0.4), dir.path() + "/out/b.jpg" },
    };
    // The first photo runs out of memory inside its encoder; the second is exported as usual.
    ExportEncoder starved;
    // Throws where a large encode would run out of memory, so the exception has to pass through
    // the export before the engine sees it.
    starved.setJpegEncoder(
        [](const Image&, double, std::string&) -> bool { throw std::bad_alloc(); });
    const ExportEngine::Job starvedJob = starved.job();
    // This job outlives the temporary encoder it comes from, so job() has to return something that
    // keeps its own copy of what it needs.
    const ExportEngine::Job normalJob = ExportEncoder {}.job();
    ExportReport report = ExportEngine::exportPhotos(requests, ExportFormat::jpeg,
        ExportQualityTier::standard, 2, nullptr, nullptr,
        [&](const ExportRequest& request, ExportFormat format, ExportQualityTier tier) {
            // Chosen by source path and not by call order, since two workers may start the photos
            // in either order.
            return (request.source == requests[0].source ? starvedJob : normalJob)(
                request, format, tier);
        });
    EXPECT_EQ(report.successes, 1);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].source, requests[0].source);
    // The text says that memory ran out. The exception is turned into a message for this photo and
    // does not end the batch.
    EXPECT_EQ(report.failures[0].message, "内存不足");
    EXPECT_EQ(folderContents(dir.path() + "/out"), std::set<std::string> { "b.jpg" });
}

TEST(ExportEncoderBatch, AFolderThatCannotBeMadeIsNamedWithItsCauseInTheInterfaceLanguage)
{
    test::TempDir dir;
    files::writeFileAtomically(dir.file("taken"), "a file where the folder would go");
    // Two levels are missing in the path, and the obstacle is the upper one: "taken" is a regular
    // file, so "out" cannot be made inside it.
    const std::vector<ExportRequest> requests {
        { test::makeJpeg(dir.file("in/a.jpg")), PhotoEdit {}, dir.path() + "/taken/out/a.jpg" },
    };
    ExportReport report = ExportEngine::exportPhotos(
        requests, ExportFormat::jpeg, ExportQualityTier::standard, 1, nullptr, nullptr);
    ASSERT_EQ(report.failures.size(), 1u);
    // The message names the folder that was wanted, "out", and gives as cause that something on
    // the way is not a folder.
    EXPECT_EQ(report.failures[0].message, "无法创建文件夹「out」：不是文件夹");
}

TEST(ExportEncoderErrors, JpegWiderOrTallerThanTheFormatHoldsSaysSo)
{
    test::TempDir dir;
    struct Case {
        int width, height;
        PhotoEdit edit;
        bool fixedQuality; // the writer at one quality, not the tier's search
    };
    // JPEG stores width and height in 16 bits, so 65,535 is the largest side and 66,000 does not
    // fit. The cases cover both sides and three ways in: unedited, edited with a search, and one
    // fixed quality.
    const Case cases[] = {
        { 66000, 2, PhotoEdit {}, false },
        { 2, 66000, editedWith(0.3), false },
        { 66000, 2, editedWith(0.3), true },
    };
    for (const Case& c : cases) {
        const std::string source = test::makePng(dir.file("in/wide.png"), { c.width, c.height });
        const std::string out = dir.file("out/wide.jpg");
        try {
            if (c.fixedQuality)
                ExportEncoder {}.exportJPEG(source, c.edit, 0.8, out);
            else
                ExportEncoder {}.exportImage(
                    source, c.edit, ExportFormat::jpeg, ExportQualityTier::standard, out);
            FAIL() << c.width << " x " << c.height << " was written";
        } catch (const PhotoImageError& error) {
            // The error must come from this size limit. A search that shrank the picture to fit
            // its target would hide the reason, or write a much smaller file.
            EXPECT_EQ(error.kind(), PhotoImageError::Kind::tooLargeForJPEG);
            // Names the destination, wide.jpg, and not the PNG source.
            EXPECT_STREQ(error.what(), "图片太大，JPEG 格式无法容纳：wide.jpg");
            EnglishInterface english;
            EXPECT_STREQ(error.what(), "Too large for the JPEG format: wide.jpg");
        }
        EXPECT_TRUE(folderContents(dir.file("out")).empty());
    }
    // PNG holds that size.
    const std::string source = test::makePng(dir.file("in/wide.png"), { 66000, 2 });
    // The returned path goes straight into the decoder, so a wrong return value would fail here
    // too.
    EXPECT_EQ(decoded(ExportEncoder {}.exportImage(source, PhotoEdit {}, ExportFormat::png,
                          ExportQualityTier::standard, dir.file("out/wide.png")))
                  .width(),
        66000);
}

// Every fsync the writers make, with what it was made on and whether the destination was in place
// at that moment: fsync(temporary) → rename → fsync(folder).
namespace {

// One fsync as seen at the moment of the call. The state is captured then because the temporary
// name is gone and the destination is present once the export has returned.
struct RecordedSync {
    std::string path;
    bool directory;
    bool destinationPresent;
};
// These are globals because the hook is a plain function pointer and cannot carry state of its
// own.
std::vector<RecordedSync> recordedSyncs;
std::string syncedDestination;
// Must be set before the hook is installed, since the hook calls through it.
int (*realFsync)(int) = nullptr;

int recordingFsync(int fd)
{
    std::error_code ec;
    // Linux lists each open descriptor as a link to its file, which turns the number into a path.
    // It has to be read during the call, while the temporary still has its own name.
    const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    recordedSyncs.push_back({ path.string(), std::filesystem::is_directory(path, ec),
        ExportEngine::existsOnDisk(syncedDestination) });
    // Still performs the sync and hands back its result, so the writers behave as they do without
    // the recording.
    return realFsync(fd);
}

} // namespace

TEST(ExportEncoderFiles, TemporaryIsSyncedBeforeItIsPlacedAndTheFolderAfter)
{
    test::TempDir dir;
    const std::string source = test::makeJpeg(dir.file("in/IMG_1.jpg"));
    std::vector<RecordedSync>& syncs = recordedSyncs;
    std::string& destination = syncedDestination;
    // A copy of the whole table, needed at the end to put back the calls that the rest of the
    // process shares.
    const files::DurabilityCalls original = files::durabilityCalls();
    realFsync = original.fsync;
    files::durabilityCalls().fsync = &recordingFsync;
    struct Case {
        ExportFormat format;
        PhotoEdit edit;
        bool throughTheEngine; // placed without replacing; else a direct call, replacing
    };
    const Case cases[] = {
        { ExportFormat::jpeg, PhotoEdit {}, true },
        { ExportFormat::jpeg, editedWith(0.5), true },
        { ExportFormat::png, PhotoEdit {}, true },
        { ExportFormat::png, PhotoEdit {}, false },
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new folder for each case, so the destination is absent at the start and its absence at
        // the first sync means something.
        const std::string folder = dir.file("out" + std::to_string(++n));
        destination = folder + "/IMG_1." + std::string(fileExtension(c.format));
        syncs.clear();
        if (c.throughTheEngine) {
            // Runs the job as the engine would, for one request, without the engine's workers.
            ExportEncoder {}.job()(ExportRequest { source, c.edit, destination }, c.format,
                ExportQualityTier::standard);
        } else {
            ExportEncoder {}.exportImage(
                source, c.edit, c.format, ExportQualityTier::standard, destination);
        }
        // Exactly one sync for the file and one for its folder. This check is fatal because the
        // lines below index both entries.
        ASSERT_EQ(syncs.size(), 2u) << n;
        EXPECT_FALSE(syncs[0].directory) << n;
        // The temporary must lie in the destination's folder: a rename is atomic within one file
        // system, and a temporary elsewhere could be on another.
        EXPECT_EQ(files::deletingLastPathComponent(syncs[0].path), folder) << n;
        EXPECT_EQ(files::lastPathComponent(syncs[0].path).rfind(".norvane-", 0), 0u) << n;
        // The content has to be on disk before the final name exists. With the order reversed, a
        // power cut could leave the name pointing at an incomplete file.
        EXPECT_FALSE(syncs[0].destinationPresent) << n;
        EXPECT_TRUE(syncs[1].directory) << n;
        EXPECT_EQ(syncs[1].path, folder) << n;
        // The rename changes the folder, so the folder is synced after it; before that, a crash
        // could still lose the new name.
        EXPECT_TRUE(syncs[1].destinationPresent) << n;
    }
    files::durabilityCalls() = original;
}

// Grain is averaged away in the reduced proxy, so its estimate overshoots at full size; the row
// sample catches that before the full-size encode, which is then the one written, and about as
// large as the file the corrections at full size would have reached.
TEST(ExportEncoderTarget, GrainyPhotoIsEncodedOnceAtFullSizeAndStillNearItsTarget)
{
    struct Case {
        int width, height;
        int grain; // ± levels of per-pixel noise
    };
    // Strong grain, moderate grain and none. The last row is the smooth picture, where the proxy's
    // estimate has no noise to mislead it.
    const Case cases[] = { { 4000, 2400, 10 }, { 2400, 3600, 24 }, { 4000, 2400, 0 } };
    for (const Case& c : cases) {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> noise(-c.grain, c.grain);
        std::vector<uint8_t> pixels(std::size_t(c.width) * c.height * 4);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                uint8_t* p = pixels.data() + (std::size_t(y) * c.width + x) * 4;
                const double u = double(x) / c.width, v = double(y) / c.height;
                // Noise goes into red and blue, and green stays smooth. With the strongest grain
                // red runs from 140 − 80 − 24 = 36 to 244 and blue from 16 to 184, so the clamp
                // does not cut the noise off on one side.
                p[0] = uint8_t(std::clamp(int(140 + 80 * std::sin(u * 7) + noise(random)), 0, 255));
                p[1] = uint8_t(std::clamp(int(120 + 70 * std::cos(v * 5 + u)), 0, 255));
                p[2] = uint8_t(std::clamp(int(100 + 60 * std::sin(v * 9) + noise(random)), 0, 255));
                p[3] = 255;
            }
        const Image image = Image::fromPixels(c.width, c.height, std::move(pixels));
        // A target the grain makes hard to meet: a third of the file at quality 0.9.
        const int64_t target = int64_t(jpegSize(image, 0.9) / 3);
        EncodeLog log;
        ExportEncoder encoder = log.encoder();
        encoder.setTargetBytes([target](int, int, ExportQualityTier) { return target; });
        test::TempDir dir;
        const std::string out = dir.file("out.jpg");
        encoder.writeJPEGToTarget(image, ExportQualityTier::standard, out);

        // Encodes of the proxy and of the row sample have other dimensions, so they are left out
        // of this count.
        int fullSize = 0;
        for (const auto& call : log.calls)
            fullSize += call.width == c.width && call.height == c.height ? 1 : 0;
        const auto size = int64_t(files::readFile(out).size());
        // The corrections made with full-size encodes: the damped linear step, stopped when it
        // no longer moves the quality.
        double quality = ExportEncoder {}.estimatedJPEGQuality(image, target);
        std::size_t corrected = 0;
        // Works out the size that repeated full-size encodes would reach from the same first
        // estimate, as a yardstick for the single encode. It uses neither the logged encoder nor
        // its hook, so the count stays untouched.
        for (int step = 0; step < 3; ++step) {
            corrected = jpegSize(image, quality);
            if (int64_t(corrected) <= target)
                break;
            // A file 1.5 times the target at quality 0.6 gives 0.6 ÷ 1.5 × 0.94 = 0.376. The file
            // is over the target here, so each step lowers the quality by more than 6 percent
            // unless the floor of 0.03 holds it.
            const double next = std::max(0.03, double(target) / corrected * quality * 0.94);
            // A step of 0.005 or less ends the loop. As steps exceed 6 percent, that happens just
            // at qualities below about 0.083 or at the floor.
            if (quality - 0.005 <= next)
                break;
            quality = next;
        }
        EXPECT_EQ(fullSize, 1) << c.width << " x " << c.height << ", grain " << c.grain;
        EXPECT_LE(size, target);
        // Bounds the file from below: a single cautious encode would meet the target easily by
        // being far too small, so it may fall at most 3 percent short of the yardstick.
        EXPECT_GE(double(size), 0.97 * double(corrected))
            << c.width << " x " << c.height << ", grain " << c.grain;
    }
}
