/*
 * Encodes small HEIC files with libheif at test time, then opens them through ImageSource and
 * checks sizes, reported properties and pixels. A HeicSpec chooses what goes into a file, and
 * makeHeicFile turns it into an encoded image, with sRGB pixels first converted by lcms2 when P3
 * is wanted. It returns the path, or nothing if there is no HEVC encoder, in which case the tests
 * skip instead of failing. Each test varies one feature: the thumbnail item, the stored
 * orientation or the nclx colour description.
 */
#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageSource.h"

#include <cstring>
#include <lcms2.h>
#include <libheif/heif.h>

namespace norvane {
namespace {

    using namespace test;

    // The caller owns the returned image and must release it with heif_image_release.
    heif_image* rgbImage(int width, int height, const std::vector<uint8_t>& rgba)
    {
        heif_image* image = nullptr;
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Alpha is dropped, as four bytes are stepped over in the source for every three written.
        // Rows are placed by libheif's stride, which may be wider than width * 3. In a picture 320
        // wide, pixel (2, 1) is read from byte (320 + 2) * 4 = 1288 and written at stride + 6.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::memcpy(plane + size_t(y) * stride + size_t(x) * 3,
                    &rgba[(size_t(y) * width + x) * 4], 3);
        return image;
    }

    // Takes the pixels by value and transforms that copy in place, so the caller's vector changes
    // only if it is moved in and assigned back. The alpha bytes stay as they were, because lcms2
    // does not touch extra channels without a flag asking for it.
    std::vector<uint8_t> srgbToDisplayP3(std::vector<uint8_t> rgba, int width, int height)
    {
        const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
        const cmsCIExyYTRIPLE primaries { { 0.680, 0.320, 1.0 }, { 0.265, 0.690, 1.0 },
            { 0.150, 0.060, 1.0 } };
        // In the order lcms2 wants for type 4: g, a, b, c, d, giving (a * x + b)^g from d upwards
        // and c * x below it. This is the sRGB curve, which Display P3 shares: 0.5 becomes (0.555
        // / 1.055)^2.4, about 0.214.
        const cmsFloat64Number curveParameters[5]
            = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
        cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, curveParameters);
        // One curve serves all three channels, so it is freed once below.
        cmsToneCurve* curves[3] = { curve, curve, curve };
        cmsHPROFILE p3 = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM transform = cmsCreateTransform(
            srgb, TYPE_RGBA_8, p3, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC, 0);
        cmsDoTransform(transform, rgba.data(), rgba.data(), cmsUInt32Number(width * height));
        cmsDeleteTransform(transform);
        cmsCloseProfile(srgb);
        cmsCloseProfile(p3);
        cmsFreeToneCurve(curve);
        return rgba;
    }

    struct HeicSpec {
        int width = 320;
        int height = 240;
        bool displayP3 = false; ///< store P3 pixels labelled with an nclx box
        int thumbnailSize = 0; ///< a magenta thumbnail item of this long side
        int orientation = 1; ///< stored turned, with irot/imir boxes that turn it upright
    };

    // Written here because the fixture maker has neither thumbnails nor colour descriptions.
    // Returns nothing when libheif has no HEVC encoder.
    std::optional<std::string> makeHeicFile(const std::string& path, const HeicSpec& spec)
    {
        heif_context* context = heif_context_alloc();
        heif_encoder* encoder = nullptr;
        // A missing encoder is the only failure reported as an empty result; later ones that are
        // checked throw.
        if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code
            != heif_error_Ok) {
            heif_context_free(context);
            return std::nullopt;
        }
        heif_encoder_set_logging_level(encoder, 0);
        heif_encoder_set_lossy_quality(encoder, 95);
        std::vector<uint8_t> pixels
            = storedPatternPixels(spec.width, spec.height, spec.orientation);
        // Pixels are encoded at the stored size: for orientation 6, an upright 160 x 96 picture is
        // stored as 96 x 160.
        const auto [storedWidth, storedHeight]
            = storedSize(spec.width, spec.height, spec.orientation);
        if (spec.displayP3)
            pixels = srgbToDisplayP3(std::move(pixels), storedWidth, storedHeight);
        heif_image* image = rgbImage(storedWidth, storedHeight, pixels);
        heif_encoding_options* options = heif_encoding_options_alloc();
        options->macOS_compatibility_workaround_no_nclx_profile = 0; // write the colr box
        // The cast works because heif_orientation uses the Exif numbers 1 to 8.
        options->image_orientation = heif_orientation(spec.orientation);
        heif_color_profile_nclx* nclx = nullptr;
        if (spec.displayP3) {
            nclx = heif_nclx_color_profile_alloc();
            nclx->color_primaries = heif_color_primaries_SMPTE_EG_432_1;
            nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
            nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
            nclx->full_range_flag = 1;
            // The profile is given twice: on the image it describes the pixels handed in, in the
            // options it says what the file is to declare. The options only hold the pointer, so
            // nclx must live until encoding is done.
            heif_image_set_nclx_color_profile(image, nclx);
            options->output_nclx_profile = nclx;
        }
        heif_image_handle* handle = nullptr;
        bool ok = heif_context_encode_image(context, image, encoder, options, &handle).code
            == heif_error_Ok;
        // A size of 400 draws 800 x 600 and stores 400 x 300. The main image has to be encoded
        // first, since its handle is what the thumbnail is attached to.
        if (ok && spec.thumbnailSize > 0) {
            // Drawn larger than the thumbnail: libheif scales it down to the box.
            const int w = spec.thumbnailSize * 2, h = spec.thumbnailSize * 3 / 2;
            std::vector<uint8_t> magenta(size_t(w) * h * 4);
            for (size_t i = 0; i < magenta.size(); i += 4) {
                magenta[i] = 255;
                magenta[i + 1] = 0;
                magenta[i + 2] = 255;
                magenta[i + 3] = 255;
            }
            heif_image* thumbnail = rgbImage(w, h, magenta);
            heif_image_handle* thumbnailHandle = nullptr;
            ok = heif_context_encode_thumbnail(context, thumbnail, handle, encoder, nullptr,
                     spec.thumbnailSize, &thumbnailHandle)
                     .code
                == heif_error_Ok;
            heif_image_handle_release(thumbnailHandle);
            heif_image_release(thumbnail);
        }
        // Failures are carried in ok rather than thrown at once, so that the releases below run on
        // either outcome.
        ok = ok && heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
        heif_image_handle_release(handle);
        heif_encoding_options_free(options);
        if (nclx)
            heif_nclx_color_profile_free(nclx);
        heif_image_release(image);
        heif_encoder_release(encoder);
        heif_context_free(context);
        if (!ok)
            throw std::runtime_error("libheif could not write the test file");
        return path;
    }

    TEST(Heif, ThumbnailItemOnlyWhenAllowedAndLargeEnough)
    {
        TempDir dir;
        HeicSpec spec;
        spec.width = 800;
        spec.height = 600;
        spec.thumbnailSize = 400;
        const auto path = makeHeicFile(dir.file("thumb.heic"), spec);
        if (!path)
            GTEST_SKIP() << "libheif has no HEVC encoder";
        auto source = ImageSource::open(*path);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->format(), ImageFormat::heif);
        EXPECT_EQ(source->properties().width, 800);

        struct Case {
            int maxPixelSize;
            bool allowed;
            bool wantThumbnail;
        };
        // The stored thumbnail is 400 long: enough for 360, too small for 500, and not to be used
        // for 360 when the option is off. The last two must therefore come from the main image.
        for (const Case& c :
            { Case { 360, true, true }, Case { 500, true, false }, Case { 360, false, false } }) {
            SCOPED_TRACE(testing::Message() << c.maxPixelSize << " " << c.allowed);
            DecodeOptions options;
            options.maxPixelSize = c.maxPixelSize;
            options.useEmbeddedThumbnail = c.allowed;
            const Image image = source->decode(options);
            ASSERT_EQ(image.width(), c.maxPixelSize);
            ASSERT_EQ(image.height(), c.maxPixelSize * 3 / 4);
            // The colour tells which item was decoded, as both have the same 4:3 shape and give
            // the same output size.
            if (c.wantThumbnail)
                EXPECT_TRUE(pixelNear(
                    image, image.width() / 2, image.height() / 2, { 255, 0, 255, 255 }, 24));
            else
                EXPECT_TRUE(showsPattern(image, 24));
        }
    }

    TEST(Heif, TransformationsAreAppliedByLibheif)
    {
        TempDir dir;
        // 3 is a half turn, which leaves the size alone, so only the pattern can reveal a mistake;
        // 6 and 8 are quarter turns, which also swap width and height.
        for (int orientation : { 3, 6, 8 }) {
            SCOPED_TRACE(orientation);
            HeicSpec spec;
            spec.width = 160;
            spec.height = 96;
            spec.orientation = orientation;
            const auto path
                = makeHeicFile(dir.file("o" + std::to_string(orientation) + ".heic"), spec);
            if (!path)
                GTEST_SKIP() << "libheif has no HEVC encoder";
            auto source = ImageSource::open(*path);
            ASSERT_TRUE(source);
            // Reported upright, with nothing left to turn.
            EXPECT_EQ(source->properties().width, 160);
            EXPECT_EQ(source->properties().height, 96);
            // Any other value would make a caller that honours it turn an already upright picture
            // again.
            EXPECT_EQ(source->properties().orientation, 1);
            const Image image = source->decode({ .maxPixelSize = 80 });
            ASSERT_EQ(image.width(), 80);
            ASSERT_EQ(image.height(), 48);
            EXPECT_TRUE(showsPattern(image, 24));
        }
    }

    // The file holds P3 numbers, so the pattern matches only if the nclx description is honoured.
    // Pure sRGB red, for example, is about (234, 51, 35) in P3 and would look dull if shown
    // unconverted.
    TEST(Heif, NclxDisplayP3IsConvertedToSrgb)
    {
        TempDir dir;
        HeicSpec spec;
        spec.displayP3 = true;
        const auto path = makeHeicFile(dir.file("p3.heic"), spec);
        if (!path)
            GTEST_SKIP() << "libheif has no HEVC encoder";
        // The colours must come out right whatever thread setting the decode is given.
        for (int threads : { 1, 0, 4 }) {
            SCOPED_TRACE(threads);
            DecodeOptions options;
            options.maxThreads = threads;
            EXPECT_TRUE(showsPattern(ImageSource::decodeFile(*path, options), 24));
        }
    }

} // namespace
} // namespace norvane
