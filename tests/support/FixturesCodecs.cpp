/*
 * Writes the test pattern as PNG, TIFF, WebP and HEIC through the usual libraries. Each maker
 * takes its pixels from patternPixels() or storedPatternPixels(), repacks them into the layout its
 * library wants, and returns the path. The libraries report errors in different ways, by callback,
 * return value or error struct, and the makers turn them into the exception thrown by fail().
 * Since the library handles are plain C objects, they are released by hand before an exception
 * leaves a maker.
 */
#include "FixturesInternal.h"

#include <cstring>
#include <memory>

#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

namespace norvane::test {

using namespace detail;

namespace {

    // libpng requires that its error handler does not return. Throwing meets that and takes
    // control to the catch block in makePng().
    [[noreturn]] void throwPngError(png_structp, png_const_charp message)
    {
        fail(std::string("libpng: ") + message);
    }

    void ignorePngWarning(png_structp, png_const_charp) { }

    // Closes the file when makePng() leaves early; the normal path closes it by hand to see the
    // result.
    struct FileCloser {
        void operator()(FILE* file) const { std::fclose(file); }
    };

} // namespace

std::string makePng(const std::string& path, const PngOptions& options)
{
    const int width = options.width, height = options.height;
    // A depth other than 16 is written as 8.
    const int depth = options.bitDepth == 16 ? 16 : 8;
    const int channels = options.alpha ? 4 : 3;
    std::vector<uint8_t> pixels = patternPixels(width, height);
    const size_t bytesPerSample = size_t(depth / 8);
    // Rows are packed without padding: 64 RGBA pixels of 16 bits take 64 × 4 × 2 = 512 bytes.
    const size_t rowBytes = size_t(width) * channels * bytesPerSample;
    std::vector<uint8_t> rows(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* in = &pixels[(size_t(y) * width + x) * 4];
            // Straight alpha: the colour stays as it is, only the alpha says how much shows.
            if (options.alpha && x >= width / 2 && y >= height / 2)
                in[3] = 128;
            uint8_t* out = &rows[y * rowBytes + size_t(x) * channels * bytesPerSample];
            for (int c = 0; c < channels; ++c) {
                if (depth == 16) {
                    // Writing the byte twice multiplies by 257: 128 becomes 0x8080, or 32896, and
                    // 255 becomes 65535, so full intensity stays full.
                    out[c * 2] = in[c]; // big endian value × 257
                    out[c * 2 + 1] = in[c];
                } else {
                    out[c] = in[c];
                }
            }
        }
    }

    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        fail("cannot create " + path);
    png_structp png
        = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, throwPngError, ignorePngWarning);
    // Stays null when either allocation fails, so the one check below covers both.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        fail("libpng: out of memory");
    }
    // The PNG structs have no owner that would free them, so they are destroyed here before the
    // exception goes on; the file is closed by its unique_ptr.
    try {
        png_init_io(png, file.get());
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth,
            options.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, &rows[y * rowBytes]);
        png_write_end(png, info);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    // release() gives up ownership first, so the file is not closed twice. The result is checked
    // because the last buffered bytes may be written by this call.
    if (std::fclose(file.release()) != 0)
        fail("cannot write " + path);
    return path;
}

std::string makeTiff(const std::string& path, const TiffOptions& options)
{
    const int orientation
        = options.orientation >= 1 && options.orientation <= 8 ? options.orientation : 1;
    // The tags and loops below use the stored size, not the upright one: 64 × 48 with orientation
    // 6 gives a file 48 wide and 64 high.
    auto [width, height] = storedSize(options.width, options.height, orientation);
    const int depth = options.bitsPerSample == 16 ? 16 : 8;
    std::vector<uint8_t> pixels = storedPatternPixels(options.width, options.height, orientation);

    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        fail("libtiff cannot create " + path);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, depth);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    // As many rows per strip as the picture has, which makes it a single strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    bool ok = true;
    if (depth == 8) {
        std::vector<uint8_t> row(size_t(width) * 3);
        for (int y = 0; y < height && ok; ++y) {
            // Copies three of the four bytes of a pixel, leaving out the alpha, which the file has
            // no sample for.
            for (int x = 0; x < width; ++x)
                std::memcpy(&row[size_t(x) * 3], &pixels[(size_t(y) * width + x) * 4], 3);
            ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
        }
    } else {
        // Samples are in the machine's own byte order; libtiff creates the file in that order and
        // says so in its header.
        std::vector<uint16_t> row(size_t(width) * 3);
        for (int y = 0; y < height && ok; ++y) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    row[size_t(x) * 3 + c]
                        = uint16_t(pixels[(size_t(y) * width + x) * 4 + c] * 257);
            ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
        }
    }
    // The directory call stands before ok so that it is made even after a failed row. The handle
    // is then closed before anything can throw.
    ok = TIFFWriteDirectory(tiff) && ok;
    TIFFClose(tiff);
    if (!ok)
        fail("libtiff cannot write " + path);
    return path;
}

std::string makeWebp(const std::string& path, const WebpOptions& options)
{
    const int width = options.width, height = options.height;
    std::vector<uint8_t> pixels = patternPixels(width, height);
    uint8_t* output = nullptr;
    // Both encoders allocate the output themselves and return its size, with 0 for failure. The
    // buffer must go back through WebPFree().
    size_t size = options.lossless
        ? WebPEncodeLosslessRGBA(pixels.data(), width, height, width * 4, &output)
        : WebPEncodeRGBA(pixels.data(), width, height, width * 4, 90, &output);
    if (size == 0) {
        WebPFree(output);
        fail("libwebp cannot encode");
    }
    // writeBytes() throws when the file cannot be written, and the encoder's buffer has to be
    // freed before that passes on.
    try {
        writeBytes(path, output, size);
    } catch (...) {
        WebPFree(output);
        throw;
    }
    WebPFree(output);
    return path;
}

// Does not throw at the point of failure. The first problem is kept as text, later steps are
// skipped, and the exception follows once the libheif objects are released.
std::string makeHeic(const std::string& path, const HeicOptions& options)
{
    const int width = options.width, height = options.height;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    std::string problem;
    // Records the first error and from then on returns false, so a later failure cannot hide the
    // cause.
    auto check = [&](heif_error error, const char* what) {
        if (error.code != heif_error_Ok && problem.empty())
            problem = std::string("libheif ") + what + ": "
                + (error.message ? error.message : "failed");
        return problem.empty();
    };
    if (!context) {
        problem = "libheif: out of memory";
    } else if (check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder),
                   "has no HEVC encoder")) {
        heif_encoder_set_logging_level(encoder, 0);
        heif_encoder_set_lossy_quality(encoder, 90);
        // The && matters: a plane is added only to an image that was created.
        if (check(heif_image_create(
                      width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image),
                "image")
            && check(
                heif_image_add_plane(image, heif_channel_interleaved, width, height, 8), "plane")) {
            // libheif chooses the distance between rows and may pad them, so rows are placed by
            // stride and not by width × 3.
            int stride = 0;
            uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
            std::vector<uint8_t> pixels = patternPixels(width, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    std::memcpy(plane + size_t(y) * stride + size_t(x) * 3,
                        &pixels[(size_t(y) * width + x) * 4], 3);
            heif_image_handle* handle = nullptr;
            // The file is written only when encoding succeeded, so a missing encoder or a failed
            // encode does not reach the path.
            if (check(
                    heif_context_encode_image(context, image, encoder, nullptr, &handle), "encode"))
                check(heif_context_write_to_file(context, path.c_str()), "write");
            heif_image_handle_release(handle);
        }
    }
    // Successes and recorded failures both come down to here, which is why the pointers start out
    // null.
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    // Comes last, as throwing any earlier would leak the objects released above.
    if (!problem.empty())
        fail(problem);
    return path;
}

} // namespace norvane::test
