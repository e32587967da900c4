/*
 * Writes the same 80 x 40 upright picture as JPEG and TIFF under each of the eight orientation
 * values and decodes every file three ways: full size, reduced, and with the orientation left
 * unapplied. The first two must look identical for all values, while the last must match the
 * stored layout.
 */
#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageSource.h"

namespace norvane {
namespace {

    using namespace test;

    // Each file stores the pattern turned so that its orientation tag brings it back upright.
    TEST(Orientation, EveryExifOrientationGivesTheUprightPattern)
    {
        TempDir dir;
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(orientation);
            JpegOptions jpeg;
            jpeg.width = 80;
            jpeg.height = 40;
            jpeg.exif.orientation = orientation;
            TiffOptions tiff;
            tiff.width = 80;
            tiff.height = 40;
            tiff.orientation = orientation;
            const std::string paths[] = {
                makeJpeg(dir.file("o" + std::to_string(orientation) + ".jpg"), jpeg),
                makeTiff(dir.file("o" + std::to_string(orientation) + ".tif"), tiff),
            };
            for (const std::string& path : paths) {
                SCOPED_TRACE(path);
                auto source = ImageSource::open(path);
                ASSERT_TRUE(source);
                const ImageProperties& p = source->properties();
                EXPECT_EQ(p.orientation, orientation);
                EXPECT_EQ(p.uprightWidth(), 80);
                EXPECT_EQ(p.uprightHeight(), 40);
                // Values 5 to 8 swap the axes, so those files are stored as 40 x 80 while the
                // upright size stays 80 x 40.
                EXPECT_EQ(p.width, orientation >= 5 ? 40 : 80);

                const Image full = source->decode();
                ASSERT_EQ(full.width(), 80);
                ASSERT_EQ(full.height(), 40);
                EXPECT_TRUE(showsPattern(full));

                // Reduced as well: the limit applies to the upright long side.
                const Image small = source->decode({ .maxPixelSize = 40 });
                // For a file stored as 40 x 80, limiting the stored width to 40 would change
                // nothing; the upright long side of 80 has to be halved.
                ASSERT_EQ(small.width(), 40);
                ASSERT_EQ(small.height(), 20);
                EXPECT_TRUE(showsPattern(small, 20));

                // Without the orientation the stored pixels come out as stored.
                DecodeOptions stored;
                stored.applyOrientation = false;
                const Image raw = source->decode(stored);
                ASSERT_EQ(raw.width(), p.width);
                const std::vector<uint8_t> want = storedPatternPixels(80, 40, orientation);
                // Samples the centre of the stored top-left quadrant, away from colour edges that
                // JPEG blurs. For a 40 x 80 file this is (10, 20), at byte (20 * 40 + 10) * 4 =
                // 3240 of the expected pixels.
                const uint8_t* centre = raw.pixel(p.width / 4, p.height / 4);
                const uint8_t* expected = &want[(size_t(p.height / 4) * p.width + p.width / 4) * 4];
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(centre[c], expected[c], 12);
            }
        }
    }

} // namespace
} // namespace norvane
