// A large JPEG preview is decoded in bands on several threads; the picture must be the very one a
// single decoder makes, seams included, whatever the subsampling, restart intervals, shape or
// scale, and damage must be handled the same way by both.

#include "imageio/ImageSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace norvane {
namespace {

    enum class Sampling { s444, s422, s420 };

    // Produces a baseline test picture wholly in memory. A `restartRows` of 0 writes no restart
    // markers. The standard libjpeg error handler ends the process on a fatal error, so callers
    // get no failure value.
    std::string encodeJpeg(int width, int height, int restartRows, Sampling sampling)
    {
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        // The error manager has to be in place before jpeg_create_compress, which can already
        // report through it.
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        // Starting from a null pointer makes libjpeg allocate and grow the buffer itself. The
        // pointer and size are final only after jpeg_finish_compress, and destroying the
        // compressor does not release the buffer.
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&c, &out, &size);
        c.image_width = JDIMENSION(width);
        c.image_height = JDIMENSION(height);
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 92, TRUE);
        // jpeg_set_defaults leaves both chroma components at 1 x 1, so the luma factors alone set
        // the subsampling: 2 x 1 is 4:2:2 and 2 x 2 is 4:2:0. Set any earlier, they would be
        // overwritten by the defaults.
        c.comp_info[0].h_samp_factor = sampling == Sampling::s444 ? 1 : 2;
        c.comp_info[0].v_samp_factor = sampling == Sampling::s420 ? 2 : 1;
        // Counted in MCU rows, not pixel rows: at 4:2:0 an MCU is 16 lines high, so 3 restarts the
        // coder every 48 lines.
        c.restart_in_rows = restartRows;
        jpeg_start_compress(&c, TRUE);
        std::vector<unsigned char> row(size_t(width) * 3);
        while (c.next_scanline < c.image_height) {
            const int y = int(c.next_scanline);
            for (int x = 0; x < width; ++x) {
                // The sine terms stay within 28 to 228, so the cast cannot overflow. Green depends
                // on y alone and the other channels on both axes, which makes a displaced row
                // visible.
                row[size_t(x) * 3]
                    = static_cast<unsigned char>(128 + 100 * std::sin(x * 0.7 + y * 0.05));
                row[size_t(x) * 3 + 1] = static_cast<unsigned char>(128 + 100 * std::sin(y * 0.9));
                row[size_t(x) * 3 + 2] = static_cast<unsigned char>((x ^ y) & 255);
            }
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&c, &r, 1);
        }
        jpeg_finish_compress(&c);
        std::string bytes(reinterpret_cast<char*>(out), size);
        std::free(out);
        jpeg_destroy_compress(&c);
        return bytes;
    }

    /// The first row where the two differ, or -1.
    int firstDifferingRow(const Image& a, const Image& b)
    {
        // The loops use only the size of `a`, so the caller must have checked that both sizes
        // agree. Alpha bytes are compared as well.
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width() * 4; ++x)
                if (a.row(y)[x] != b.row(y)[x])
                    return y;
        return -1;
    }

    /// The bytes with the first restart marker after the middle broken.
    std::string withBrokenRestartMarker(std::string bytes)
    {
        // Restart markers are FF D0 to FF D7, and the mask drops the low three bits that number
        // them: D3 becomes D0. Coded data stuffs a 00 after an FF byte, so it cannot be mistaken
        // for one. Without a match the bytes come back unchanged.
        for (size_t i = bytes.size() / 2; i + 1 < bytes.size(); ++i)
            if (static_cast<unsigned char>(bytes[i]) == 0xFF
                && (static_cast<unsigned char>(bytes[i + 1]) & 0xF8) == 0xD0) {
                // The replacement has the same length, so everything after it keeps its position.
                bytes[i] = 0x12;
                bytes[i + 1] = 0x00;
                break;
            }
        return bytes;
    }

    TEST(BandedJpegDecode, IsTheSamePictureAsOneDecoderMakes)
    {
        struct Case {
            int width, height, target, restartRows;
            Sampling sampling;
        };
        // Odd sizes leave the last chroma sample only partly covered by real pixels. The targets
        // run from mild to strong reduction, such as 6000 to 400.
        const Case cases[] = {
            { 2650, 1770, 1200, 0, Sampling::s420 },
            { 2650, 1770, 1200, 0, Sampling::s444 },
            { 3010, 2010, 1200, 0, Sampling::s420 },
            { 4000, 3000, 2400, 1, Sampling::s420 },
            { 6000, 4000, 2400, 0, Sampling::s420 },
            { 6000, 4000, 400, 0, Sampling::s420 },
            { 2651, 1771, 1200, 0, Sampling::s422 },
            { 2651, 1771, 1200, 3, Sampling::s420 },
            { 1771, 2651, 1300, 0, Sampling::s420 },
            { 5001, 3001, 2400, 2, Sampling::s422 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                << c.width << " x " << c.height << " to " << c.target << ", restart "
                << c.restartRows << ", sampling " << int(c.sampling));
            const std::string bytes = encodeJpeg(c.width, c.height, c.restartRows, c.sampling);
            std::vector<std::string> variants { bytes };
            // Only files with restart markers have one to break. The damaged copy must still
            // decode, and identically with one thread and four.
            if (c.restartRows)
                variants.push_back(withBrokenRestartMarker(bytes));
            for (const std::string& variant : variants) {
                auto source = ImageSource::openData(variant);
                ASSERT_TRUE(source);
                const Image one = source->decode({ .maxPixelSize = c.target, .maxThreads = 1 });
                const Image bands = source->decode({ .maxPixelSize = c.target, .maxThreads = 4 });
                ASSERT_FALSE(one.isNull());
                ASSERT_FALSE(bands.isNull());
                ASSERT_EQ(one.width(), bands.width());
                ASSERT_EQ(one.height(), bands.height());
                EXPECT_EQ(firstDifferingRow(one, bands), -1);
            }
            // Data that runs out fails in bands as it does in one piece.
            auto cut = ImageSource::openData(bytes.substr(0, bytes.size() * 3 / 4));
            // The headers lie within the first three quarters of the file, so opening succeeds and
            // only decoding fails.
            ASSERT_TRUE(cut);
            EXPECT_TRUE(cut->decode({ .maxPixelSize = c.target, .maxThreads = 4 }).isNull());
            EXPECT_TRUE(cut->decode({ .maxPixelSize = c.target, .maxThreads = 1 }).isNull());
        }
    }

} // namespace
} // namespace norvane
