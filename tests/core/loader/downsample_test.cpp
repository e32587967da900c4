/*
 * Checks the static PhotoImageLoader::downsample directly, so no cache or queue takes part. Each
 * test writes its pictures or broken files into its own TempDir, reduces them, and looks at the
 * resulting size and at the content through showsPattern or pixelNear. Content matters as much as
 * size here: the embedded thumbnail is one solid colour and the main picture is a pattern, which
 * shows which of the two was decoded.
 */
#include "LoaderTestSupport.h"
#include "TempDir.h"

namespace norvane {
namespace {

    using namespace test;

    struct SizeCase {
        const char* name;
        int width, height; // the upright picture
        int maxPixelSize;
        int wantWidth, wantHeight;
    };

    class DownsampleSize : public ::testing::TestWithParam<SizeCase> { };

    TEST_P(DownsampleSize, ReducesToTheLongSideAndNeverEnlarges)
    {
        const SizeCase& c = GetParam();
        TempDir dir;
        const std::string path = makeJpeg(dir.file("a.jpg"), jpegOfSize(c.width, c.height));
        auto image = PhotoImageLoader::downsample(path, c.maxPixelSize, false);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), c.wantWidth);
        EXPECT_EQ(image->height(), c.wantHeight);
        EXPECT_TRUE(showsPattern(*image, 24));
    }

    // The long side becomes the request and the short side follows: 1000 × 500 at 360 gives 360
    // and 500 × 360 / 1000 = 180. Requests below 16, zero and negative ones included, count as 16,
    // hence 16 × 8.
    INSTANTIATE_TEST_SUITE_P(Table, DownsampleSize,
        ::testing::Values(SizeCase { "landscape", 1000, 500, 360, 360, 180 },
            SizeCase { "portrait", 500, 1000, 360, 180, 360 },
            SizeCase { "tinyRequestClampedTo16", 1000, 500, 10, 16, 8 },
            SizeCase { "zeroRequestClampedTo16", 1000, 500, 0, 16, 8 },
            SizeCase { "negativeRequestClampedTo16", 1000, 500, -5, 16, 8 },
            SizeCase { "smallPictureNotEnlarged", 100, 50, 360, 100, 50 },
            SizeCase { "exactSize", 360, 240, 360, 360, 240 }),
        [](const auto& testInfo) { return std::string(testInfo.param.name); });

    class DownsampleOrientation : public ::testing::TestWithParam<int> { };

    // Scaling and turning happen on the one decode road: the result is upright at the reduced size.
    TEST_P(DownsampleOrientation, AppliesTheOrientationWhileReducing)
    {
        const int orientation = GetParam();
        TempDir dir;
        JpegOptions options = jpegOfSize(200, 100);
        options.exif.orientation = orientation;
        const std::string path = makeJpeg(dir.file("o.jpg"), options);
        auto image = PhotoImageLoader::downsample(path, 100, true);
        ASSERT_TRUE(image);
        // The upright size is the same for all eight values, so orientations 5 to 8, which swap
        // the axes, must also give 100 × 50 and not 50 × 100.
        EXPECT_EQ(image->width(), 100);
        EXPECT_EQ(image->height(), 50);
        EXPECT_TRUE(showsPattern(*image, 24));
    }

    // Range leaves out its end, so this runs 1 to 8, the values EXIF defines.
    INSTANTIATE_TEST_SUITE_P(Orientations, DownsampleOrientation, ::testing::Range(1, 9));

    TEST(Downsample, UsesTheEmbeddedThumbnailOnlyWhenAllowedAndLargeEnough)
    {
        TempDir dir;
        JpegOptions options = jpegOfSize(800, 600);
        options.thumbnailWidth = 400; // solid magenta
        options.thumbnailHeight = 300;
        const std::string path = makeJpeg(dir.file("t.jpg"), options);
        const Rgba magenta { 255, 0, 255, 255 };

        // The 400 × 300 thumbnail covers a request for 360 and is itself reduced: 300 × 360 / 400
        // = 270. Magenta at the centre proves the source.
        auto fromThumbnail = PhotoImageLoader::downsample(path, 360, true);
        ASSERT_TRUE(fromThumbnail);
        EXPECT_EQ(fromThumbnail->width(), 360);
        EXPECT_EQ(fromThumbnail->height(), 270);
        EXPECT_TRUE(pixelNear(*fromThumbnail, 180, 135, magenta));

        auto notAllowed = PhotoImageLoader::downsample(path, 360, false);
        ASSERT_TRUE(notAllowed);
        // The size would be the same from either source; only the pattern shows that the main
        // picture was decoded.
        EXPECT_TRUE(showsPattern(*notAllowed));

        // A 400-pixel thumbnail is not blown up into a 500-pixel request.
        auto tooSmall = PhotoImageLoader::downsample(path, 500, true);
        ASSERT_TRUE(tooSmall);
        EXPECT_EQ(tooSmall->width(), 500);
        EXPECT_TRUE(showsPattern(*tooSmall));
    }

    TEST(Downsample, UndecodableFilesGiveNothing)
    {
        TempDir dir;
        EXPECT_FALSE(PhotoImageLoader::downsample(dir.file("missing.jpg"), 360, true));
        EXPECT_FALSE(PhotoImageLoader::downsample(
            makeBadFile(dir.file("e.jpg"), BadKind::empty), 360, true));
        EXPECT_FALSE(PhotoImageLoader::downsample(
            makeBadFile(dir.file("r.jpg"), BadKind::randomBytes), 360, true));
        EXPECT_FALSE(PhotoImageLoader::downsample(
            makeBadFile(dir.file("h.png"), BadKind::hugePngHeader), 360, true));
        // Never a partial or full-size stand-in for a broken reduced decode.
        EXPECT_FALSE(PhotoImageLoader::downsample(
            makeBadFile(dir.file("t.jpg"), BadKind::truncatedJpeg), 360, true));
    }

} // namespace
} // namespace norvane
