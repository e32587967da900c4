/*
 * Writes small pictures straight through the format libraries, in layouts that differ in colour
 * type, bit depth, compression, tiling or metadata, and checks what ImageSource makes of them. The
 * PNG, TIFF and JPEG tests work from one 40 × 30 picture of four coloured quadrants, or a
 * left-right grey split. A writer asks a callback for the samples of a pixel, and the test
 * compares pixels near the quadrant centres with the expected colour, well away from the edges.
 * The WebP and HEIF tests attach hand-built EXIF blocks and check that orientation, maker and
 * model are read from them.
 */
#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageSource.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace norvane {
namespace {

    using namespace test;

    // The sides differ, so swapped width and height would show. 40 × 30 is also no multiple of the
    // 16-pixel TIFF tiles, which leaves partly filled tiles at the right and bottom.
    constexpr int W = 40, H = 30;
    // Order: top left, top right, bottom left, bottom right. The position doubles as the palette
    // index in the palette pictures, so reordering changes those files as well.
    const std::array<Rgba, 4> quadrants { Rgba { 255, 0, 0, 255 }, Rgba { 0, 255, 0, 255 },
        Rgba { 0, 0, 255, 255 }, Rgba { 255, 255, 255, 255 } };
    // Adds 2 for the lower half and 1 for the right half: (25, 20) gives 2 + 1 = 3, white.
    int quadrant(int x, int y) { return (y >= H / 2 ? 2 : 0) + (x >= W / 2 ? 1 : 0); }

    // ----- PNG variants written with libpng ------------------------------------------------------

    struct PngSpec {
        // The test table fills this struct by position, so the order of the fields matters.
        int colorType;
        int bitDepth;
        bool interlaced = false;
        bool transparentIndex = false; ///< palette entry 3 (white) fully transparent via tRNS
        std::function<void(int x, int y, uint8_t* out)> sample; ///< one pixel's samples
    };

    // libpng's write callback; the I/O pointer is the string that writePng passed to
    // png_set_write_fn, so the file grows in memory.
    void appendToString(png_structp png, png_bytep data, size_t length)
    {
        static_cast<std::string*>(png_get_io_ptr(png))
            ->append(reinterpret_cast<char*>(data), length);
    }

    std::string writePng(const PngSpec& spec)
    {
        std::string out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // No error handlers were given, so libpng reports an error by jumping back here. The write
        // struct is freed, and the failure goes on as an exception.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            throw std::runtime_error("libpng write failed");
        }
        png_set_write_fn(png, &out, appendToString, nullptr);
        png_set_IHDR(png, info, W, H, spec.bitDepth, spec.colorType,
            spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Palette and transparency have to be set before png_write_info, which writes the chunks
        // that precede the pixels.
        if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_color palette[4];
            for (int i = 0; i < 4; ++i)
                palette[i]
                    = { quadrants[size_t(i)].r, quadrants[size_t(i)].g, quadrants[size_t(i)].b };
            png_set_PLTE(png, info, palette, 4);
            if (spec.transparentIndex) {
                // One alpha value per palette entry; the 0 belongs to entry 3, the bottom-right
                // quadrant.
                png_byte alpha[4] = { 255, 255, 255, 0 };
                png_set_tRNS(png, info, alpha, 4, nullptr);
            }
        }
        png_write_info(png, info);
        // PNG stores 16-bit samples with the high byte first, so libpng has to swap the bytes of
        // these rows.
        if (spec.bitDepth == 16)
            png_set_swap(png); // rows below are little-endian 16-bit
        // 7 passes for Adam7, otherwise 1. libpng picks the pixels of a pass itself but wants the
        // full rows again each time, which is why they are built up front and kept.
        const int passes = png_set_interlace_handling(png);
        // Follows from the colour type: 1 for palette and grey, 2 for grey with alpha, 3 for RGB.
        const int channels = png_get_channels(png, info);
        // Samples below 8 bits also take a whole byte at first; they are packed further down.
        const size_t bytesPerSample = spec.bitDepth == 16 ? 2 : 1;
        std::vector<std::vector<uint8_t>> rows(H);
        for (int y = 0; y < H; ++y) {
            std::vector<uint8_t> samples(size_t(W) * size_t(channels) * bytesPerSample);
            for (int x = 0; x < W; ++x)
                spec.sample(x, y, &samples[size_t(x) * size_t(channels) * bytesPerSample]);
            if (spec.bitDepth < 8) { // pack sub-byte samples, first pixel in the high bits
                // Rounded up to whole bytes: 40 pixels of 2 bits are 80 bits, so 10 bytes. Packing
                // reads one sample per pixel, which fits palette and grey, the PNG types that
                // allow fewer than 8 bits.
                std::vector<uint8_t> packed(size_t((W * spec.bitDepth + 7) / 8), 0);
                // For x = 5 at 2 bits the bit position is 10: byte 1, shifted left by 8 − 2 − 2 =
                // 4. The samples are combined with OR, so the row must start as zeros and a value
                // must fit its depth.
                for (int x = 0; x < W; ++x)
                    packed[size_t(x * spec.bitDepth / 8)] |= uint8_t(
                        samples[size_t(x)] << (8 - spec.bitDepth - (x * spec.bitDepth) % 8));
                samples = packed;
            }
            rows[size_t(y)] = samples;
        }
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < H; ++y)
                png_write_row(png, rows[size_t(y)].data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return out;
    }

    // Writes three bytes only; a caller with an alpha channel fills in the fourth itself.
    void rgbSample(int x, int y, uint8_t* out)
    {
        const Rgba c = quadrants[size_t(quadrant(x, y))];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
    }

    TEST(FormatVariants, PngColourTypesDepthsAndInterlacing)
    {
        struct Case {
            const char* name;
            PngSpec spec;
            // Takes full-size coordinates, also when the picture is decoded at a reduced size.
            std::function<Rgba(int x, int y)> want;
        };
        auto pattern = [](int x, int y) { return quadrants[size_t(quadrant(x, y))]; };
        // Grey: dark on the left, light on the right (2-bit: levels 0 and 3).
        auto grey = [](int x, int) {
            return x >= W / 2 ? Rgba { 255, 255, 255, 255 } : Rgba { 0, 0, 0, 255 };
        };
        const Case cases[] = {
            { "palette",
                { PNG_COLOR_TYPE_PALETTE, 8, false, false,
                    [](int x, int y, uint8_t* o) { o[0] = uint8_t(quadrant(x, y)); } },
                pattern },
            { "palette 2-bit",
                { PNG_COLOR_TYPE_PALETTE, 2, false, false,
                    [](int x, int y, uint8_t* o) { o[0] = uint8_t(quadrant(x, y)); } },
                pattern },
            { "palette with tRNS",
                { PNG_COLOR_TYPE_PALETTE, 8, false, true,
                    [](int x, int y, uint8_t* o) { o[0] = uint8_t(quadrant(x, y)); } },
                [](int x, int y) {
                    // Decoded pixels carry colour multiplied by alpha, so the fully transparent
                    // white comes out as four zeros and not as white with alpha 0.
                    return quadrant(x, y) == 3 ? Rgba { 0, 0, 0, 0 }
                                               : quadrants[size_t(quadrant(x, y))];
                } },
            { "grey 2-bit",
                { PNG_COLOR_TYPE_GRAY, 2, false, false,
                    [](int x, int, uint8_t* o) { o[0] = x >= W / 2 ? 3 : 0; } },
                grey },
            { "grey+alpha 16-bit",
                { PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false,
                    [](int x, int, uint8_t* o) {
                        // The extremes of 16 bits, which must land exactly on the extremes of 8
                        // bits: 65535 becomes 255 and 0 stays 0.
                        const uint16_t v = x >= W / 2 ? 65535 : 0;
                        // Copied bytewise, since the row is a plain byte buffer; this leaves the
                        // machine's byte order, which writePng has libpng swap.
                        std::memcpy(o, &v, 2);
                        const uint16_t a = 65535;
                        std::memcpy(o + 2, &a, 2);
                    } },
                grey },
            { "interlaced RGB", { PNG_COLOR_TYPE_RGB, 8, true, false, rgbSample }, pattern },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto source = ImageSource::openData(writePng(c.spec));
            ASSERT_TRUE(source);
            EXPECT_EQ(source->properties().width, W);
            for (int maxPixelSize : { 0, 20 }) {
                SCOPED_TRACE(maxPixelSize);
                const Image image = source->decode({ .maxPixelSize = maxPixelSize });
                ASSERT_FALSE(image.isNull());
                // At limit 20 the picture is 20 × 15. The rows sampled are then 3 and 11, which
                // map back to 6 and 22 of 30, and the columns 5 and 14 map to 10 and 28 of 40: one
                // point inside each quadrant.
                const int w = image.width(), h = image.height();
                ASSERT_EQ(w, maxPixelSize ? 20 : W);
                // Quadrant centres, mapped back to full-size coordinates for the expectation.
                for (int qy : { h / 4, h - 1 - h / 4 })
                    for (int qx : { w / 4, w - 1 - w / 4 })
                        EXPECT_TRUE(pixelNear(image, qx, qy, c.want(qx * W / w, qy * H / h), 1));
            }
        }
    }

    // ----- TIFF variants written with libtiff ----------------------------------------------------

    struct TiffSpec {
        uint16_t photometric = PHOTOMETRIC_RGB;
        uint16_t compression = COMPRESSION_NONE;
        bool tiled = false;
        // Used for strips only; writeTiff does not look at it when the picture is tiled.
        uint32_t rowsPerStrip = 4;
        bool alpha = false; ///< unassociated alpha, bottom-right quadrant at 128
    };

    // Returns the path it was given, so that the call can stand inside ImageSource::open.
    std::string writeTiff(const std::string& path, const TiffSpec& spec)
    {
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        // Alpha counts only together with RGB; palette and grey pictures have a single channel.
        const int channels = spec.photometric == PHOTOMETRIC_RGB ? (spec.alpha ? 4 : 3) : 1;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(W));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(H));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spec.photometric);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, spec.compression);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Tells readers that the fourth channel is alpha and that the colours are stored without
        // being multiplied by it.
        if (spec.alpha) {
            const uint16_t extra[1] = { EXTRASAMPLE_UNASSALPHA };
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
        }
        std::vector<uint16_t> map[3];
        // A TIFF colour map has a separate table for red, green and blue, and each needs 256
        // entries at 8 bits per sample, although only the first four are used here.
        if (spec.photometric == PHOTOMETRIC_PALETTE) {
            for (auto& m : map)
                m.assign(256, 0);
            for (int i = 0; i < 4; ++i) {
                // Colour map values are 16-bit; × 257 spreads 0…255 over the full range, as 255 ×
                // 257 = 65535.
                map[0][size_t(i)] = uint16_t(quadrants[size_t(i)].r * 257);
                map[1][size_t(i)] = uint16_t(quadrants[size_t(i)].g * 257);
                map[2][size_t(i)] = uint16_t(quadrants[size_t(i)].b * 257);
            }
            TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
        }
        // Shared by the tile and strip branches, so both layouts hold the same picture.
        auto pixel = [&](int x, int y, uint8_t* out) {
            if (spec.photometric == PHOTOMETRIC_PALETTE) {
                out[0] = uint8_t(quadrant(x, y));
            } else if (spec.photometric == PHOTOMETRIC_MINISBLACK) {
                out[0] = x >= W / 2 ? 255 : 0;
            } else {
                rgbSample(x, y, out);
                if (spec.alpha)
                    out[3] = quadrant(x, y) == 3 ? 128 : 255;
            }
        };
        if (spec.tiled) {
            // TIFF tile sides must be multiples of 16. 40 × 30 needs 3 × 2 tiles: the last column
            // holds 8 pixels of picture, the lower row of tiles 14 lines.
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(16));
            TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(16));
            std::vector<uint8_t> tile(16 * 16 * size_t(channels));
            for (int ty = 0; ty < H; ty += 16)
                for (int tx = 0; tx < W; tx += 16) {
                    // The buffer is reused, so without clearing it the unused part of an edge tile
                    // would hold samples of the tile before.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int y = ty; y < std::min(H, ty + 16); ++y)
                        for (int x = tx; x < std::min(W, tx + 16); ++x)
                            pixel(x, y,
                                &tile[(size_t(y - ty) * 16 + size_t(x - tx)) * size_t(channels)]);
                    // The library always takes a full tile; the position is that of its top-left
                    // pixel in the picture, not a tile number.
                    TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0);
                }
        } else {
            // The strip heights of the cases also cover a short last strip: 30 rows in strips of 4
            // make 7 full strips and one of 2 rows, while 30 puts the whole picture in one strip.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip);
            std::vector<uint8_t> row(size_t(W) * size_t(channels));
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x)
                    pixel(x, y, &row[size_t(x) * size_t(channels)]);
                TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
            }
        }
        TIFFWriteDirectory(tif);
        TIFFClose(tif);
        return path;
    }

    TEST(FormatVariants, TiffLayoutsCompressionAndPhotometrics)
    {
        TempDir dir;
        auto pattern = [](int x, int y) { return quadrants[size_t(quadrant(x, y))]; };
        struct Case {
            const char* name;
            TiffSpec spec;
            std::function<Rgba(int, int)> want;
        };
        // Each case pairs a pixel layout with another compression or strip height, so a failure's
        // name points at the combination and not at one property alone.
        const Case cases[] = {
            { "LZW strips", { PHOTOMETRIC_RGB, COMPRESSION_LZW, false, 4, false }, pattern },
            { "deflate tiles", { PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, true, 4, false },
                pattern },
            { "palette", { PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS, false, 7, false }, pattern },
            { "grey", { PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false, 30, false },
                [](int x, int) {
                    return x >= W / 2 ? Rgba { 255, 255, 255, 255 } : Rgba { 0, 0, 0, 255 };
                } },
            { "unassociated alpha", { PHOTOMETRIC_RGB, COMPRESSION_NONE, false, 5, true },
                [](int x, int y) {
                    // White at alpha 128 is expected multiplied: 255 × 128 / 255 = 128 in the
                    // colour channels as well. The stored value is still 255, so this checks that
                    // the decoder does the multiplication.
                    return quadrant(x, y) == 3 ? Rgba { 128, 128, 128, 128 }
                                               : quadrants[size_t(quadrant(x, y))];
                } },
        };
        // Gives every case a file name of its own: v0.tif, v1.tif and so on.
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto source = ImageSource::open(
                writeTiff(dir.file("v" + std::to_string(n++) + ".tif"), c.spec));
            ASSERT_TRUE(source);
            EXPECT_EQ(source->format(), ImageFormat::tiff);
            const Image image = source->decode();
            ASSERT_EQ(image.width(), W);
            // Rows 7 and 22, columns 10 and 29: one point inside each quadrant.
            for (int y : { H / 4, H - 1 - H / 4 })
                for (int x : { W / 4, W - 1 - W / 4 })
                    EXPECT_TRUE(pixelNear(image, x, y, c.want(x, y), 1));
        }
    }

    // ----- JPEG colour spaces other than YCbCr ------------------------------------------------

    // Samples per pixel as given: 1 (grey) or 4 (CMYK, stored inverted as Adobe writes it).
    std::string writeJpeg(
        J_COLOR_SPACE space, int components, const std::function<void(int, int, uint8_t*)>& sample)
    {
        // Samples lie row by row without padding: with 4 components, pixel (1, 0) starts at byte 4
        // and pixel (0, 1) at byte 160.
        std::vector<uint8_t> samples(size_t(W) * size_t(H) * size_t(components));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                sample(x, y, &samples[(size_t(y) * size_t(W) + size_t(x)) * size_t(components)]);
        SampleJpegOptions options;
        options.components = components;
        options.colorSpace = space;
        options.quality = 95;
        return encodeSamplesJpeg(samples, W, H, options);
    }

    TEST(FormatVariants, GreyAndCmykJpegs)
    {
        const std::string grey = writeJpeg(
            JCS_GRAYSCALE, 1, [](int x, int, uint8_t* o) { o[0] = x >= W / 2 ? 255 : 0; });
        const Image g = ImageSource::openData(grey)->decode();
        // The grey depends on x alone, so one row is enough for both halves.
        EXPECT_TRUE(pixelNear(g, W / 4, H / 2, { 0, 0, 0, 255 }, 2));
        EXPECT_TRUE(pixelNear(g, W - 1 - W / 4, H / 2, { 255, 255, 255, 255 }, 2));

        const std::string cmyk = writeJpeg(JCS_CMYK, 4, [](int x, int y, uint8_t* o) {
            // Red, for example, is stored as 255, 0, 0, 255: no cyan, full magenta and yellow, no
            // black. Reading the values as plain ink amounts would give a quite different colour.
            const Rgba c = quadrants[size_t(quadrant(x, y))];
            // Inverted CMYK with K = 0 ink: 255 − ink, the ink being 255 − colour.
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
            o[3] = 255;
        });
        auto source = ImageSource::openData(cmyk);
        ASSERT_TRUE(source);
        const Image image = source->decode();
        for (int y : { H / 4, H - 1 - H / 4 })
            for (int x : { W / 4, W - 1 - W / 4 })
                EXPECT_TRUE(pixelNear(image, x, y, quadrants[size_t(quadrant(x, y))], 3));
    }

    // ----- WebP with EXIF and ICC chunks --------------------------------------------------------

    std::string exifWithOrientation(int orientation)
    {
        // "II", 42, IFD at 8: one entry, Orientation SHORT 1.
        std::string tiff("II*\0\x08\0\0\0", 8);
        // The parts are built with explicit lengths because they contain zero bytes, at which a
        // plain C string would end. This one is the number of entries, 1, low byte first.
        tiff += std::string("\x01\0", 2);
        // Tag 0x0112 (Orientation), type 3 (SHORT), count 1.
        tiff += std::string("\x12\x01\x03\0\x01\0\0\0", 8);
        // A SHORT sits in the first two bytes of the 4-byte value field. Orientations run from 1
        // to 8, so the low byte is enough and the three zeros after it fill the field.
        tiff += char(orientation);
        tiff += std::string("\0\0\0", 3);
        // Offset 0: no further IFD follows. The block is 8 + 2 + 12 + 4 = 26 bytes.
        tiff += std::string("\0\0\0\0", 4);
        return tiff;
    }

    TEST(FormatVariants, WebpOrientationComesFromItsExifChunk)
    {
        // Orientation 6 exchanges the sides: the 40 × 30 picture is stored as 30 × 40 and has to
        // be turned when decoded.
        const int orientation = 6;
        auto [storedWidth, storedHeight] = storedSize(W, H, orientation);
        std::vector<uint8_t> pixels = storedPatternPixels(W, H, orientation);
        uint8_t* encoded = nullptr;
        // Lossless, so the small tolerance at the end is enough. The return value is the size, 0
        // on failure, and the buffer belongs to the caller until WebPFree.
        const size_t size = WebPEncodeLosslessRGBA(
            pixels.data(), storedWidth, storedHeight, storedWidth * 4, &encoded);
        ASSERT_GT(size, 0u);
        WebPMux* mux = WebPMuxNew();
        WebPData image { encoded, size };
        // The last argument, 1, makes the mux keep its own copy of the data; the same goes for the
        // EXIF chunk.
        ASSERT_EQ(WebPMuxSetImage(mux, &image, 1), WEBP_MUX_OK);
        const std::string exif = exifWithOrientation(orientation);
        WebPData exifData { reinterpret_cast<const uint8_t*>(exif.data()), exif.size() };
        ASSERT_EQ(WebPMuxSetChunk(mux, "EXIF", &exifData, 1), WEBP_MUX_OK);
        WebPData assembled;
        ASSERT_EQ(WebPMuxAssemble(mux, &assembled), WEBP_MUX_OK);
        // The string takes a copy first, because WebPDataClear frees the assembled file.
        const std::string file(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
        WebPDataClear(&assembled);
        WebPMuxDelete(mux);
        WebPFree(encoded);

        auto source = ImageSource::openData(file);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->properties().orientation, orientation);
        // The properties give the stored width, 30, while the decoded picture below is upright and
        // 40 wide.
        EXPECT_EQ(source->properties().width, storedWidth);
        const Image upright = source->decode();
        EXPECT_EQ(upright.width(), W);
        EXPECT_TRUE(showsPattern(upright, 2));
    }

    // ----- HEIF EXIF block ----------------------------------------------------------------------

    TEST(FormatVariants, HeifExifBlockIsRead)
    {
        heif_context* context = heif_context_alloc();
        heif_encoder* encoder = nullptr;
        // HEVC encoding is an optional part of libheif. GTEST_SKIP returns from the test, so the
        // context has to be freed before it.
        if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code
            != heif_error_Ok) {
            heif_context_free(context);
            GTEST_SKIP() << "libheif has no HEVC encoder";
        }
        heif_encoder_set_logging_level(encoder, 0);
        heif_image* image = nullptr;
        // The picture is only there to carry the metadata; the expectations at the end look at the
        // EXIF fields and not at pixels.
        heif_image_create(64, 48, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, 64, 48, 8);
        heif_image_handle* handle = nullptr;
        ASSERT_EQ(heif_context_encode_image(context, image, encoder, nullptr, &handle).code,
            heif_error_Ok);
        // IFD0 with Make "Norvane" and Model "HEIF Test".
        std::string tiff("II*\0\x08\0\0\0", 8);
        // Two entries. The offsets in them count from the start of the TIFF header: 8 bytes of
        // header, 2 of entry count, 2 × 12 of entries and 4 of next-IFD offset put the first text
        // at 38.
        tiff += std::string("\x02\0", 2);
        // Make is tag 0x010F, type 2 (ASCII), 8 bytes long including its closing zero, found at
        // 0x26 = 38. Texts longer than 4 bytes do not fit the value field, which is why it holds
        // an offset.
        tiff += std::string("\x0F\x01\x02\0\x08\0\0\0", 8) + std::string("\x26\0\0\0", 4);
        // Model, tag 0x0110, 10 bytes at 0x2E = 46, right behind the 8 bytes of Make. Changing the
        // first text's length moves this offset.
        tiff += std::string("\x10\x01\x02\0\x0A\0\0\0", 8) + std::string("\x2E\0\0\0", 4);
        tiff += std::string("\0\0\0\0", 4);
        tiff += std::string("Norvane\0", 8);
        tiff += std::string("HEIF Test\0", 10);
        ASSERT_EQ(
            heif_context_add_exif_metadata(context, handle, tiff.data(), int(tiff.size())).code,
            heif_error_Ok);
        // libheif hands the finished file to this callback; user is the pointer given to
        // heif_context_write, here the string below. The leading 1 is the version of the writer
        // struct.
        heif_writer writer { 1, [](heif_context*, const void* data, size_t size, void* user) {
                                static_cast<std::string*>(user)->append(
                                    static_cast<const char*>(data), size);
                                return heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
                            } };
        std::string file;
        ASSERT_EQ(heif_context_write(context, &writer, &file).code, heif_error_Ok);
        // By now the file is a copy in the string, so the libheif objects can go before it is
        // decoded.
        heif_image_handle_release(handle);
        heif_image_release(image);
        heif_encoder_release(encoder);
        heif_context_free(context);

        auto source = ImageSource::openData(file);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->exif().make, "Norvane");
        EXPECT_EQ(source->exif().model, "HEIF Test");
    }

} // namespace
} // namespace norvane
