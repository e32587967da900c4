#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageSource.h"

#include <filesystem>

namespace norvane {
namespace {

    using namespace test;

    TEST(Raw, DngOpensThroughLibRawWithItsSensorSize)
    {
        TempDir dir;
        auto source = ImageSource::open(makeDng(dir.file("a.dng")));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->format(), ImageFormat::raw);
        EXPECT_EQ(source->properties().width, 64);
        EXPECT_EQ(source->properties().height, 48);
        EXPECT_EQ(source->properties().orientation, 1);
        EXPECT_EQ(source->exif().make, "Norvane Test");
        EXPECT_EQ(source->exif().model, "CFA Fixture");
    }

    TEST(Raw, EmbeddedPreviewIsPreferredWheneverAllowed)
    {
        TempDir dir;
        auto source = ImageSource::open(makeDng(dir.file("preview.dng")));
        ASSERT_TRUE(source);
        DecodeOptions options;
        options.maxPixelSize = 360;
        options.useEmbeddedThumbnail = true;
        // The 32 × 24 preview, not enlarged and not replaced by a demosaic.
        const Image preview = source->decode(options);
        EXPECT_EQ(preview.width(), 32);
        EXPECT_EQ(preview.height(), 24);
        EXPECT_TRUE(showsPattern(preview));
    }

    TEST(Raw, FullDecodeDevelopsTheSensorData)
    {
        TempDir dir;
        for (bool withPreview : { true, false }) {
            SCOPED_TRACE(withPreview);
            DngOptions dng;
            if (!withPreview)
                dng.previewWidth = dng.previewHeight = 0;
            auto source
                = ImageSource::open(makeDng(dir.file(withPreview ? "p.dng" : "n.dng"), dng));
            ASSERT_TRUE(source);
            // Refused embedded picture, or none to use: LibRaw develops the CFA.
            DecodeOptions options;
            options.useEmbeddedThumbnail = !withPreview;
            options.maxPixelSize = withPreview ? 0 : 360;
            const Image full = source->decode(options);
            ASSERT_EQ(full.width(), 64);
            ASSERT_EQ(full.height(), 48);
            // Demosaicing blurs the quadrant edges, and auto-brightening lifts the levels a little.
            EXPECT_TRUE(showsPattern(full, 48));
            // At a quarter of the sensor, the half-size road gives the same picture smaller.
            const Image half = source->decode({ .maxPixelSize = 16 });
            ASSERT_EQ(half.width(), 16);
            ASSERT_EQ(half.height(), 12);
            EXPECT_TRUE(showsPattern(half, 64));
        }
    }

    TEST(Raw, TiffMagicWithoutARawNameIsReadAsTiff)
    {
        TempDir dir;
        const std::string dng = makeDng(dir.file("b.dng"));
        const std::string tif = dir.file("b.tif");
        std::filesystem::copy_file(dng, tif);
        // libtiff reads the DNG's first directory: the preview.
        auto source = ImageSource::open(tif);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->format(), ImageFormat::tiff);
        EXPECT_TRUE(showsPattern(source->decode()));
    }

} // namespace
} // namespace norvane
