/*
 * Checks when a reduced decode may use a smaller picture embedded in a JPEG, either the EXIF
 * thumbnail or a preview listed in an MPF index, in place of the main picture. The main picture
 * shows the quadrant pattern and the embedded one is usually solid magenta, so the colour of the
 * result tells which of them was decoded. The cases vary one condition at a time: the requested
 * size, the permission in the options, the type in the index, the shape, the colour profile and
 * damage to the preview.
 */
#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageSource.h"

#include <cmath>

namespace norvane {
namespace {

    using namespace test;

    const Rgba magenta { 255, 0, 255, 255 };

    Image solidImage(int width, int height, Rgba colour)
    {
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = colour.r;
            pixels[i + 1] = colour.g;
            pixels[i + 2] = colour.b;
            pixels[i + 3] = colour.a;
        }
        return Image::fromPixels(width, height, std::move(pixels));
    }

    // A JPEG as cameras write it: the primary picture with an MPF index in APP2 that points at a
    // second, smaller JPEG appended after the primary's end.
    std::string jpegWithMpfPreview(
        const Image& primaryImage, const Image& previewImage, uint32_t type = 0x010001)
    {
        // The type goes into the index entry of the second picture; the default is one of the two
        // values that the tests below expect to be accepted as a preview.
        return withMpfPicture(*ImageDestination::encodeJpeg(primaryImage, 0.9),
            *ImageDestination::encodeJpeg(previewImage, 0.9), type);
    }

    // Looks at the centre pixel only, which is enough for a solid picture; the tolerance of 16
    // allows for JPEG loss and scaling.
    bool isMagenta(const Image& image)
    {
        return pixelNear(image, image.width() / 2, image.height() / 2, magenta, 16);
    }

    TEST(EmbeddedThumbnail, ExifThumbnailOnlyWhenAllowedAndLargeEnough)
    {
        TempDir dir;
        JpegOptions options;
        options.width = 640;
        options.height = 480;
        options.thumbnailWidth = 160;
        options.thumbnailHeight = 120;
        // One source serves the whole table, so a decode must also leave it fit for the next one
        // with other options.
        auto source = ImageSource::open(makeJpeg(dir.file("thumb.jpg"), options));
        ASSERT_TRUE(source);

        // wantWidth is the long side of the result; the height is checked through the 4:3 shape.
        struct Case {
            int maxPixelSize;
            bool allowed;
            bool wantThumbnail;
            int wantWidth;
        };
        const Case cases[] = {
            { 160, true, true, 160 }, { 100, true, true, 100 }, // the thumbnail, reduced further
            { 360, true, false, 360 }, // a 160-pixel thumbnail is never blown up into 360
            { 160, false, false, 160 },
            { 0, true, false, 640 }, // full size is always the main picture
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(
                testing::Message() << c.maxPixelSize << (c.allowed ? " allowed" : " refused"));
            DecodeOptions decode;
            decode.maxPixelSize = c.maxPixelSize;
            decode.useEmbeddedThumbnail = c.allowed;
            const Image image = source->decode(decode);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.width(), c.wantWidth);
            // 4:3 without division: 160 × 120 gives 480 on both sides, 100 × 75 gives 300.
            EXPECT_EQ(image.width() * 3, image.height() * 4);
            if (c.wantThumbnail) {
                EXPECT_TRUE(isMagenta(image));
            } else {
                EXPECT_TRUE(showsPattern(image, 20));
            }
        }
    }

    TEST(EmbeddedThumbnail, ExifThumbnailIsTurnedLikeTheMainPicture)
    {
        TempDir dir;
        JpegOptions options;
        options.width = 480; // upright; stored 640 × 480
        options.height = 640;
        // Orientation 6 means the stored rows have to be turned by 90° to stand upright. The
        // thumbnail is stored lying down too, as 160 × 120, and must come out as 120 × 160.
        options.exif.orientation = 6;
        options.thumbnailWidth = 160;
        options.thumbnailHeight = 120;
        auto source = ImageSource::open(makeJpeg(dir.file("turned.jpg"), options));
        ASSERT_TRUE(source);
        DecodeOptions decode;
        // The limit applies to the longer side, here the height, so the turned thumbnail fits
        // without being reduced.
        decode.maxPixelSize = 160;
        decode.useEmbeddedThumbnail = true;
        const Image image = source->decode(decode);
        EXPECT_EQ(image.width(), 120);
        EXPECT_EQ(image.height(), 160);
        EXPECT_TRUE(isMagenta(image));
    }

    TEST(EmbeddedThumbnail, MpfPreviewIsFoundThroughItsIndex)
    {
        std::vector<uint8_t> pattern = patternPixels(800, 600);
        const Image primary = Image::fromPixels(800, 600, std::move(pattern));
        auto source
            = ImageSource::openData(jpegWithMpfPreview(primary, solidImage(400, 300, magenta)));
        ASSERT_TRUE(source);
        // The properties describe the main picture, even though a 400-pixel preview is in the same
        // data.
        EXPECT_EQ(source->properties().width, 800);

        DecodeOptions decode;
        // 360 is below the preview's 400 pixels, so the preview is large enough and is reduced to
        // fit.
        decode.maxPixelSize = 360;
        decode.useEmbeddedThumbnail = true;
        Image image = source->decode(decode);
        EXPECT_EQ(image.width(), 360);
        EXPECT_TRUE(isMagenta(image));

        decode.maxPixelSize = 500; // larger than the preview: the main picture
        image = source->decode(decode);
        EXPECT_EQ(image.width(), 500);
        EXPECT_TRUE(showsPattern(image, 20));

        // Same size as in the first decode, which took the preview; only the permission differs
        // now.
        decode.maxPixelSize = 360;
        decode.useEmbeddedThumbnail = false;
        image = source->decode(decode);
        EXPECT_TRUE(showsPattern(image, 20));
    }

    TEST(EmbeddedThumbnail, OnlyLargeThumbnailsOfTheMpfIndexArePreviews)
    {
        // Phones store an HDR gain map (type "undefined") where cameras put their preview; it
        // is a small dark picture that must never stand for the photo.
        struct Case {
            uint32_t type;
            bool preview;
        };
        // Only the two types starting 0x01 count as previews. The others must lead to the main
        // picture although their entry points at a perfectly decodable JPEG of sufficient size.
        const Case cases[] = { { 0x010001, true }, { 0x010002, true }, { 0x000000, false },
            { 0x020002, false }, { 0x030000, false } };
        std::vector<uint8_t> pattern = patternPixels(800, 600);
        const Image primary = Image::fromPixels(800, 600, std::move(pattern));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << c.type);
            auto source = ImageSource::openData(
                jpegWithMpfPreview(primary, solidImage(400, 300, magenta), c.type));
            ASSERT_TRUE(source);
            DecodeOptions decode;
            decode.maxPixelSize = 360;
            decode.useEmbeddedThumbnail = true;
            const Image image = source->decode(decode);
            // The width is 360 either way, since both pictures are 4:3 and larger than that; only
            // the colour tells them apart.
            ASSERT_EQ(image.width(), 360);
            if (c.preview) {
                EXPECT_TRUE(isMagenta(image));
            } else {
                EXPECT_TRUE(showsPattern(image, 20));
            }
        }
    }

    TEST(EmbeddedThumbnail, OnlyAPictureOfThePhotosShapeIsUsed)
    {
        struct Case {
            int width, height, thumbnailWidth, thumbnailHeight;
            bool used;
        };
        // The shape may differ a little, because thumbnail sides are rounded. For a 900 × 600
        // photo (1.5), 160 × 104 is 1.538, 2.6 % off, and is used; 160 × 100 is 1.6, 6.7 % off,
        // and is not. The limit must lie between the two.
        const Case cases[] = {
            { 896, 600, 160, 120, false }, // 4:3 thumbnail of a 3:2 photo: 11 % out of shape
            { 600, 896, 120, 160, false },
            { 640, 480, 160, 120, true },
            { 900, 600, 160, 107, true }, // 106.7 rounded
            { 900, 600, 160, 106, true },
            { 900, 600, 160, 104, true }, // a side rounded to whole blocks of 8
            { 900, 600, 160, 100, false },
        };
        TempDir dir;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " with "
                                            << c.thumbnailWidth << "x" << c.thumbnailHeight);
            JpegOptions options;
            options.width = c.width;
            options.height = c.height;
            options.thumbnailWidth = c.thumbnailWidth;
            options.thumbnailHeight = c.thumbnailHeight;
            auto source = ImageSource::open(makeJpeg(dir.file("shape.jpg"), options));
            ASSERT_TRUE(source);
            DecodeOptions decode;
            // Equal to the long side of the thumbnails, so a thumbnail that is used comes out
            // unscaled and its exact size can be compared.
            decode.maxPixelSize = 160;
            decode.useEmbeddedThumbnail = true;
            const Image image = source->decode(decode);
            ASSERT_FALSE(image.isNull());
            if (c.used) {
                EXPECT_EQ(image.width(), c.thumbnailWidth);
                EXPECT_EQ(image.height(), c.thumbnailHeight);
                EXPECT_TRUE(isMagenta(image));
            } else {
                // The photo's shape.
                const bool wide = c.width >= c.height;
                // The long side becomes 160 and the other follows the photo: 896 × 600 gives 160 ×
                // 107 (107.1 rounded), not the thumbnail's 160 × 120.
                EXPECT_EQ(image.width(), wide ? 160 : std::lround(160.0 * c.width / c.height));
                EXPECT_EQ(image.height(), wide ? std::lround(160.0 * c.height / c.width) : 160);
                EXPECT_TRUE(showsPattern(image, 20));
            }
        }
    }

    TEST(EmbeddedThumbnail, AnEmbeddedPictureWithoutAProfileTakesTheMainOne)
    {
        // The whole file is Display P3: the main picture says so, its preview does not.
        const Rgba p3 { 180, 90, 40, 255 };
        std::vector<uint8_t> pattern = patternPixels(800, 600);
        std::string file = jpegWithMpfPreview(
            Image::fromPixels(800, 600, std::move(pattern)), solidImage(400, 300, p3));
        cmsHPROFILE profile = createDisplayP3Profile();
        // Spliced in front of the MPF segment, so the MPF offsets (relative to that segment) hold.
        file = withIccProfile(file, profileBytes(profile));
        cmsCloseProfile(profile);
        auto source = ImageSource::openData(file);
        ASSERT_TRUE(source);
        DecodeOptions decode;
        // Half the preview's width, so the preview is what gets decoded; (100, 75) is then the
        // centre of the 200 × 150 result.
        decode.maxPixelSize = 200;
        decode.useEmbeddedThumbnail = true;
        const Image image = source->decode(decode);
        ASSERT_EQ(image.width(), 200);
        const Rgba want = displayP3ToSrgb(p3);
        EXPECT_TRUE(pixelNear(image, 100, 75, want, 3));
        // The counter-check: the unconverted numbers must not pass, or the expectation above would
        // prove nothing.
        EXPECT_FALSE(pixelNear(image, 100, 75, p3, 3));
    }

    TEST(EmbeddedThumbnail, BrokenMpfIndexFallsBackToTheMainPicture)
    {
        std::vector<uint8_t> pattern = patternPixels(800, 600);
        const Image primary = Image::fromPixels(800, 600, std::move(pattern));
        std::string bytes = jpegWithMpfPreview(primary, solidImage(400, 300, magenta));
        // Damage the appended preview's start marker: the index now points at no JPEG.
        const size_t previewAt = bytes.rfind("\xFF\xD8\xFF");
        ASSERT_NE(previewAt, std::string::npos);
        // Position 0 would be the primary itself, and damaging that would test something else.
        ASSERT_GT(previewAt, 0u);
        // Overwriting keeps the length, so the index still points at the same place, which now
        // reads FF 00 instead of FF D8.
        bytes[previewAt + 1] = 0;
        auto source = ImageSource::openData(bytes);
        ASSERT_TRUE(source);
        DecodeOptions decode;
        decode.maxPixelSize = 360;
        decode.useEmbeddedThumbnail = true;
        EXPECT_TRUE(showsPattern(source->decode(decode), 20));
    }

} // namespace
} // namespace norvane
