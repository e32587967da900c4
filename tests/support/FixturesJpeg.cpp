/*
 * Builds JPEG fixtures: pixels are made, converted to Display P3 if asked, compressed in memory by
 * libjpeg, written out, and then reopened by exiv2 when Exif fields are wanted. makeJpeg drives
 * that path; encodeJpeg is the short RGBA way into encodeSamplesJpeg and also produces the
 * embedded thumbnail. The ICC profile goes in during compression, while Exif is added to the
 * finished file, so the file has to be on disk before writeExif runs.
 */
#include "FixturesInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include <jpeglib.h>
#include <lcms2.h>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace norvane::test {

namespace detail {

    namespace {

        // Replaces libjpeg's default error_exit, which prints the message and ends the process.
        // libjpeg relies on this handler not returning.
        [[noreturn]] void throwJpegError(j_common_ptr info)
        {
            // format_message expects room for JMSG_LENGTH_MAX characters, so the buffer must not
            // be smaller.
            char message[JMSG_LENGTH_MAX];
            (*info->err->format_message)(info, message);
            fail(std::string("libjpeg: ") + message);
        }

    } // namespace

    // Sets quality, chroma and profile and leaves the component count and colour space at the
    // SampleJpegOptions defaults, which must describe four-byte RGBA for the buffer to be read
    // correctly.
    std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rgba, int width, int height,
        int quality, const std::vector<uint8_t>& iccProfile)
    {
        SampleJpegOptions options;
        options.quality = quality;
        options.fullChroma = true;
        options.iccProfile = iccProfile;
        const std::string jpeg = encodeSamplesJpeg(rgba, width, height, options);
        return std::vector<uint8_t>(jpeg.begin(), jpeg.end());
    }

} // namespace detail

using namespace detail;

// Samples must hold height rows of width * components bytes, with no padding between rows.
std::string encodeSamplesJpeg(
    const std::vector<uint8_t>& samples, int width, int height, const SampleJpegOptions& options)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    // jpeg_std_error fills in every default handler, so error_exit is replaced after it. Both come
    // before jpeg_create_compress, which can already report an error.
    info.err = jpeg_std_error(&errors);
    errors.error_exit = throwJpegError;
    // A null buffer with size 0 tells jpeg_mem_dest to allocate the output itself.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::string result;
    try {
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = JDIMENSION(width);
        info.image_height = JDIMENSION(height);
        info.input_components = options.components;
        // A negative colorSpace selects libjpeg-turbo's RGBA input, whose fourth byte is ignored.
        // Any other value is taken as a J_COLOR_SPACE and must agree with the component count.
        info.in_color_space
            = options.colorSpace < 0 ? JCS_EXT_RGBA : J_COLOR_SPACE(options.colorSpace);
        // Derives its settings from in_color_space, so that must be set first; quality, sampling
        // and restarts come afterwards or they would be overwritten.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, options.quality, TRUE);
        // Equal factors keep chroma at full resolution (4:4:4). The YCbCr default halves it in
        // both directions.
        if (options.fullChroma)
            for (int c = 0; c < info.num_components; ++c) {
                info.comp_info[c].h_samp_factor = 1;
                info.comp_info[c].v_samp_factor = 1;
            }
        info.restart_in_rows = options.restartRows;
        jpeg_start_compress(&info, TRUE);
        // libjpeg accepts the profile only after jpeg_start_compress and before the first
        // scanline.
        if (!options.iccProfile.empty())
            jpeg_write_icc_profile(
                &info, options.iccProfile.data(), unsigned(options.iccProfile.size()));
        const std::size_t stride = std::size_t(width) * std::size_t(options.components);
        // jpeg_write_scanlines advances next_scanline, which ends the loop. With 100 RGBA pixels
        // per row the stride is 400, so row 2 starts at byte 800.
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(&samples[info.next_scanline * stride]);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        // The buffer pointer and size are final only once jpeg_finish_compress has flushed the
        // last bytes.
        result.assign(reinterpret_cast<const char*>(buffer), size);
    } catch (...) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw;
    }
    // This releases the compressor's working memory but not the output buffer, which belongs to
    // the caller and needs its own free.
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return result;
}

namespace {

    // Display P3: the P3 primaries with a D65 white and the sRGB tone curve.
    cmsHPROFILE createDisplayP3()
    {
        const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
        const cmsCIExyYTRIPLE primaries { { 0.680, 0.320, 1.0 }, { 0.265, 0.690, 1.0 },
            { 0.150, 0.060, 1.0 } };
        // Parameters g, a, b, c, d of lcms2 curve type 4: (a*x + b)^g from d upwards and c*x below
        // it. At x = 0.04045 both branches give about 0.0031, so the curve has no jump.
        const cmsFloat64Number srgbCurve[5]
            = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
        cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
        cmsToneCurve* curves[3] = { curve, curve, curve };
        // All three channels share one curve. The profile stores its own copies, so the curve can
        // be freed straight away.
        cmsHPROFILE profile = curve ? cmsCreateRGBProfile(&white, &primaries, curves) : nullptr;
        cmsFreeToneCurve(curve);
        if (!profile)
            fail("lcms2 cannot build the Display P3 profile");
        // The description is optional: if the allocation fails, the profile is returned without
        // this name.
        if (cmsMLU* description = cmsMLUalloc(nullptr, 1)) {
            cmsMLUsetASCII(description, "en", "US", "Display P3");
            cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
            cmsMLUfree(description);
        }
        // The caller owns the handle and must close it.
        return profile;
    }

    // Converts sRGB pixels to Display P3 in place and returns the P3 profile's bytes.
    std::vector<uint8_t> convertToDisplayP3(std::vector<uint8_t>& rgba, int width, int height)
    {
        cmsHPROFILE p3 = createDisplayP3();
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        // Input and output have the same pixel layout, which makes the in-place conversion
        // possible. Without a copy-alpha flag lcms2 leaves the alpha bytes as they were.
        cmsHTRANSFORM transform = srgb ? cmsCreateTransform(srgb, TYPE_RGBA_8, p3, TYPE_RGBA_8,
                                      INTENT_RELATIVE_COLORIMETRIC, 0)
                                       : nullptr;
        std::vector<uint8_t> bytes;
        cmsUInt32Number size = 0;
        // A null buffer asks for the profile's size; the second call fills the bytes. An empty
        // vector afterwards stands for failure at whichever step.
        if (transform && cmsSaveProfileToMem(p3, nullptr, &size) && size > 0) {
            cmsDoTransform(transform, rgba.data(), rgba.data(), cmsUInt32Number(width) * height);
            bytes.resize(size);
            if (!cmsSaveProfileToMem(p3, bytes.data(), &size))
                bytes.clear();
        }
        // Handles are released before the result is checked, because fail() does not return.
        if (transform)
            cmsDeleteTransform(transform);
        if (srgb)
            cmsCloseProfile(srgb);
        cmsCloseProfile(p3);
        if (bytes.empty())
            fail("lcms2 cannot convert to Display P3");
        return bytes;
    }

    // Exact for the usual values (1/250 s, f/2.8, 50 mm); otherwise to 1/10000.
    Exiv2::Rational toRational(double value)
    {
        // A reciprocal close to a whole number is kept as one: 0.004 gives 1/250. For 0.7 the
        // inverse is about 1.43, so it goes on to 7000/10000 and is reduced to 7/10.
        if (value > 0 && value < 1) {
            double inverse = 1.0 / value;
            if (std::abs(inverse - std::round(inverse)) < 1e-6)
                return { 1, int32_t(std::round(inverse)) };
        }
        const int32_t denominator = 10000;
        int32_t numerator = int32_t(std::lround(value * denominator));
        int32_t divisor = std::gcd(numerator, denominator);
        if (divisor == 0)
            divisor = 1;
        return { numerator / divisor, denominator / divisor };
    }

    // Mirrors the conditions in writeExif. A field added there must be added here too, or a file
    // with that field alone gets no Exif.
    bool hasExif(const JpegOptions& options)
    {
        const ExifFields& e = options.exif;
        // Zero is a real exposure bias and a real metering mode, so the first has its own flag and
        // the second counts as absent when negative.
        return options.thumbnailWidth > 0 || e.orientation != 0 || !e.make.empty()
            || !e.model.empty() || !e.lensModel.empty() || e.exposureTime > 0 || e.fNumber > 0
            || e.iso > 0 || e.focalLength > 0 || e.focalLength35mm > 0 || e.writeExposureBias
            || e.meteringMode >= 0;
    }

    void writeExif(const std::string& path, const JpegOptions& options)
    {
        const ExifFields& e = options.exif;
        try {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
            image->readMetadata();
            Exiv2::ExifData exif;
            // The integer type picks the Exif type: uint16_t is stored as a Short.
            if (e.orientation != 0)
                exif["Exif.Image.Orientation"] = uint16_t(e.orientation);
            if (!e.make.empty())
                exif["Exif.Image.Make"] = e.make;
            if (!e.model.empty())
                exif["Exif.Image.Model"] = e.model;
            if (!e.lensModel.empty())
                exif["Exif.Photo.LensModel"] = e.lensModel;
            // These tags are unsigned rationals. The casts lose no sign because the three calls
            // below pass values above zero.
            auto putURational = [&](const char* key, double value) {
                Exiv2::Rational r = toRational(value);
                exif[key] = Exiv2::URational(uint32_t(r.first), uint32_t(r.second));
            };
            if (e.exposureTime > 0)
                putURational("Exif.Photo.ExposureTime", e.exposureTime);
            if (e.fNumber > 0)
                putURational("Exif.Photo.FNumber", e.fNumber);
            if (e.iso > 0)
                exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(e.iso);
            if (e.focalLength > 0)
                putURational("Exif.Photo.FocalLength", e.focalLength);
            if (e.focalLength35mm > 0)
                exif["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(e.focalLength35mm);
            // The bias can be negative, so it stays a signed rational; 0 is written as 0/1.
            if (e.writeExposureBias)
                exif["Exif.Photo.ExposureBiasValue"] = toRational(e.exposureBias);
            if (e.meteringMode >= 0)
                exif["Exif.Photo.MeteringMode"] = uint16_t(e.meteringMode);
            // The thumbnail is plain magenta whatever the main picture holds, so the two can be
            // told apart. It must be put into exif before setExifData hands that to the image.
            if (options.thumbnailWidth > 0 && options.thumbnailHeight > 0) {
                const int w = options.thumbnailWidth, h = options.thumbnailHeight;
                std::vector<uint8_t> thumbnail
                    = encodeJpeg(solidPixels(w, h, { 255, 0, 255, 255 }), w, h, 90);
                Exiv2::ExifThumb(exif).setJpegThumbnail(thumbnail.data(), long(thumbnail.size()));
            }
            image->setExifData(exif);
            image->writeMetadata();
        } catch (const Exiv2::AnyError& error) {
            fail(std::string("exiv2: ") + error.what());
        }
    }

} // namespace

std::string makeJpeg(const std::string& path, const JpegOptions& options)
{
    const int orientation = options.exif.orientation;
    // Orientation may change the stored size, so buffers and encoder use width and height from
    // here. storedPatternPixels takes the size from the options plus the orientation, and its
    // result must fit the same dimensions.
    auto [width, height] = storedSize(options.width, options.height, orientation);
    std::vector<uint8_t> pixels = options.solid
        ? solidPixels(width, height, options.solidColor)
        : storedPatternPixels(options.width, options.height, orientation);
    std::vector<uint8_t> icc;
    // Pixels and profile change together; embedding the profile without converting would shift the
    // colours. An empty icc means no profile is embedded.
    if (options.displayP3Profile)
        icc = convertToDisplayP3(pixels, width, height);
    writeBytes(path, encodeJpeg(pixels, width, height, options.quality, icc));
    if (hasExif(options))
        writeExif(path, options);
    return path;
}

std::string makeJpegWithLuminance(const std::string& path, double luminance, int width, int height)
{
    // std::clamp would let NaN through, so non-finite input becomes 0 first, infinity included.
    // The value maps straight to a grey level with no tone curve: 0.5 * 255 = 127.5 rounds to 128.
    double clamped = std::isfinite(luminance) ? std::clamp(luminance, 0.0, 1.0) : 0.0;
    uint8_t grey = uint8_t(std::lround(clamped * 255));
    JpegOptions options;
    options.width = width;
    options.height = height;
    options.solid = true;
    options.solidColor = { grey, grey, grey, 255 };
    options.quality = 95;
    return makeJpeg(path, options);
}

} // namespace norvane::test

#pragma GCC diagnostic pop
