#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageSource.h"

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

    void putLe16(std::string& s, uint16_t v)
    {
        s += char(v & 0xFF);
        s += char(v >> 8);
    }
    void putLe32(std::string& s, uint32_t v)
    {
        putLe16(s, uint16_t(v & 0xFFFF));
        putLe16(s, uint16_t(v >> 16));
    }

    // A JPEG as cameras write it: the primary picture with an MPF index in APP2 that points at a
    // second, smaller JPEG appended after the primary's end.
    std::string jpegWithMpfPreview(const Image& primaryImage, const Image& previewImage)
    {
        const std::string primary = *ImageDestination::encodeJpeg(primaryImage, 0.9);
        const std::string preview = *ImageDestination::encodeJpeg(previewImage, 0.9);
        std::string tiff = "II*";
        tiff += '\0';
        putLe32(tiff, 8);
        putLe16(tiff, 3); // entries
        putLe16(tiff, 0xB000); // MPFVersion
        putLe16(tiff, 7);
        putLe32(tiff, 4);
        tiff += "0100";
        putLe16(tiff, 0xB001); // NumberOfImages
        putLe16(tiff, 4);
        putLe32(tiff, 1);
        putLe32(tiff, 2);
        putLe16(tiff, 0xB002); // MPEntry
        putLe16(tiff, 7);
        putLe32(tiff, 32);
        const uint32_t entriesAt = uint32_t(tiff.size()) + 4 + 4;
        putLe32(tiff, entriesAt);
        putLe32(tiff, 0); // no next IFD
        const size_t segmentLength = 2 + 4 + tiff.size() + 32;
        const size_t primarySize = primary.size() + 2 + segmentLength;
        const uint32_t tiffStart = 2 + 2 + 2 + 4;
        putLe32(tiff, 0x20030000); // primary picture
        putLe32(tiff, uint32_t(primarySize));
        putLe32(tiff, 0);
        putLe32(tiff, 0);
        putLe32(tiff, 0x00010001); // large thumbnail
        putLe32(tiff, uint32_t(preview.size()));
        putLe32(tiff, uint32_t(primarySize - tiffStart));
        putLe32(tiff, 0);

        std::string out = primary.substr(0, 2);
        out += "\xFF\xE2";
        out += char(segmentLength >> 8);
        out += char(segmentLength & 0xFF);
        out += std::string("MPF\0", 4);
        out += tiff;
        out += primary.substr(2);
        out += preview;
        return out;
    }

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
        auto source = ImageSource::open(makeJpeg(dir.file("thumb.jpg"), options));
        ASSERT_TRUE(source);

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
        options.exif.orientation = 6;
        options.thumbnailWidth = 160;
        options.thumbnailHeight = 120;
        auto source = ImageSource::open(makeJpeg(dir.file("turned.jpg"), options));
        ASSERT_TRUE(source);
        DecodeOptions decode;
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
        EXPECT_EQ(source->properties().width, 800);

        DecodeOptions decode;
        decode.maxPixelSize = 360;
        decode.useEmbeddedThumbnail = true;
        Image image = source->decode(decode);
        EXPECT_EQ(image.width(), 360);
        EXPECT_TRUE(isMagenta(image));

        decode.maxPixelSize = 500; // larger than the preview: the main picture
        image = source->decode(decode);
        EXPECT_EQ(image.width(), 500);
        EXPECT_TRUE(showsPattern(image, 20));

        decode.maxPixelSize = 360;
        decode.useEmbeddedThumbnail = false;
        image = source->decode(decode);
        EXPECT_TRUE(showsPattern(image, 20));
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
        decode.maxPixelSize = 200;
        decode.useEmbeddedThumbnail = true;
        const Image image = source->decode(decode);
        ASSERT_EQ(image.width(), 200);
        const Rgba want = displayP3ToSrgb(p3);
        EXPECT_TRUE(pixelNear(image, 100, 75, want, 3));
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
        ASSERT_GT(previewAt, 0u);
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
