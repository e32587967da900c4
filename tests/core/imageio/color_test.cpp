/*
 * Opens pictures that carry an ICC profile and checks that the decoded pixels are sRGB. Three
 * cases use a real profile: Display P3 pictures must be converted, neutral greys must keep their
 * value, and an sRGB tag must leave the pixels identical to the untagged ones. The last one uses a
 * profile that cannot be parsed, which must not stop the decode. Expected pixels come from the
 * test pattern, a solid colour or a second decode of the same JPEG data.
 */
#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageSource.h"

#include <fstream>
#include <lcms2.h>

namespace norvane {
namespace {

    using namespace test;

    std::string srgbProfileBytes()
    {
        // The profile is saved in two calls: with a null buffer lcms only reports the size, then
        // the string of that size is filled.
        cmsHPROFILE profile = cmsCreate_sRGBProfile();
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(profile, nullptr, &size);
        std::string bytes(size, '\0');
        cmsSaveProfileToMem(profile, bytes.data(), &size);
        cmsCloseProfile(profile);
        return bytes;
    }

    TEST(ColorManagement, DisplayP3PicturesComeOutInSrgb)
    {
        TempDir dir;
        JpegOptions options;
        options.width = 64;
        options.height = 48;
        options.displayP3Profile = true;
        options.quality = 98;
        const std::string p3 = makeJpeg(dir.file("p3.jpg"), options);
        // 0 decodes at full size and 16 reduces the 64 × 48 picture, so the conversion is checked
        // with and without scaling.
        for (int maxPixelSize : { 0, 16 }) {
            SCOPED_TRACE(maxPixelSize);
            const Image image = ImageSource::decodeFile(p3, { .maxPixelSize = maxPixelSize });
            EXPECT_TRUE(showsPattern(image, 10));
        }

        // The stored P3 values are visibly different: without conversion the test above would fail.
        const std::string bytes = [&] {
            std::ifstream in(p3, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        // Cutting the ICC segment out leaves the raw P3 numbers.
        const size_t icc = bytes.find("ICC_PROFILE");
        ASSERT_NE(icc, std::string::npos);
        // An APP2 segment is FF E2, two length bytes, then the "ICC_PROFILE" identifier, so the
        // marker starts 4 bytes before the match.
        const size_t segmentStart = icc - 4;
        // The big-endian length counts its own two bytes but not the marker, hence + 2: length
        // bytes 02 30 mean 560, so 562 bytes go.
        const size_t segmentLength
            = (uint8_t(bytes[segmentStart + 2]) << 8 | uint8_t(bytes[segmentStart + 3])) + 2;
        const std::string untagged
            = bytes.substr(0, segmentStart) + bytes.substr(segmentStart + segmentLength);
        auto raw = ImageSource::openData(untagged);
        ASSERT_TRUE(raw);
        const Image unconverted = raw->decode();
        ASSERT_FALSE(unconverted.isNull());
        EXPECT_LT(unconverted.pixel(16, 12)[0], 240); // P3's red is not sRGB's 255
    }

    TEST(ColorManagement, P3GreyStaysThatGrey)
    {
        TempDir dir;
        // Display P3 and sRGB share white point and transfer curve, so equal channels must map to
        // the same number; the tolerance of 2 is for JPEG loss and rounding.
        for (uint8_t grey : { uint8_t(40), uint8_t(90), uint8_t(128), uint8_t(200) }) {
            SCOPED_TRACE(int(grey));
            JpegOptions options;
            options.solid = true;
            options.solidColor = { grey, grey, grey, 255 };
            options.displayP3Profile = true;
            options.quality = 98;
            const Image image = ImageSource::decodeFile(
                makeJpeg(dir.file("grey.jpg"), options), { .maxPixelSize = 16 });
            EXPECT_TRUE(pixelNear(image, 8, 6, { grey, grey, grey, 255 }, 2));
        }
    }

    TEST(ColorManagement, SrgbProfileChangesNothing)
    {
        std::vector<uint8_t> pixels = patternPixels(64, 48);
        // A non-primary colour shows rounding of a needless round trip.
        for (size_t i = 0; i < 64 * 4; i += 4) {
            pixels[i] = 37;
            pixels[i + 1] = 140;
            pixels[i + 2] = 201;
        }
        const std::string plain
            = *ImageDestination::encodeJpeg(Image::fromPixels(64, 48, std::move(pixels)), 0.95);
        const Image untagged = ImageSource::openData(plain)->decode();
        // Both pictures come from the same compressed data, so a differing byte can only be due to
        // the profile.
        const Image tagged
            = ImageSource::openData(withIccProfile(plain, srgbProfileBytes()))->decode();
        ASSERT_FALSE(untagged.isNull());
        ASSERT_FALSE(tagged.isNull());
        EXPECT_EQ(std::vector<uint8_t>(untagged.bits(), untagged.bits() + untagged.byteCount()),
            std::vector<uint8_t>(tagged.bits(), tagged.bits() + tagged.byteCount()));
    }

    TEST(ColorManagement, GarbageProfileIsIgnored)
    {
        std::vector<uint8_t> pixels = patternPixels(64, 48);
        const std::string plain
            = *ImageDestination::encodeJpeg(Image::fromPixels(64, 48, std::move(pixels)), 0.95);
        // 300 bytes is more than the 128-byte ICC header, but the "acsp" signature is not there.
        auto source = ImageSource::openData(withIccProfile(plain, std::string(300, 'x')));
        ASSERT_TRUE(source);
        EXPECT_TRUE(showsPattern(source->decode()));
    }

} // namespace
} // namespace norvane
