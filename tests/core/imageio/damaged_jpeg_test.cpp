#include "ImageTestSupport.h"
#include "imageio/ImageSource.h"

#include <csetjmp>
#include <cstring>
#include <jpeglib.h>

namespace norvane {
namespace {

    using namespace test;

    constexpr int width = 256, height = 192;

    // The pattern as a baseline JPEG, 4:4:4 (one MCU is 8 rows); restartRows > 0 puts a restart
    // marker after every that many MCU rows, as cameras write them.
    std::string encodePattern(int restartRows)
    {
        SampleJpegOptions options;
        options.fullChroma = true;
        options.restartRows = restartRows;
        return encodeSamplesJpeg(patternPixels(width, height), width, height, options);
    }

    struct Decoded {
        std::vector<uint8_t> rgba; ///< empty when libjpeg gave up with an error
        long warnings = 0;
    };

    struct PlainErrors {
        jpeg_error_mgr pub;
        jmp_buf jump;
    };

    // libjpeg with its own error handling: warnings are counted and decoding goes on, errors end
    // it. Full size, RGBA, the default (accurate) settings.
    Decoded decodeAsLibjpegDoes(const std::string& bytes)
    {
        Decoded result;
        jpeg_decompress_struct info {};
        PlainErrors errors {};
        info.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit
            = [](j_common_ptr c) { longjmp(reinterpret_cast<PlainErrors*>(c->err)->jump, 1); };
        errors.pub.output_message = [](j_common_ptr) {};
        jpeg_create_decompress(&info);
        if (setjmp(errors.jump)) {
            jpeg_destroy_decompress(&info);
            result.rgba.clear();
            return result;
        }
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        result.rgba.resize(size_t(width) * height * 4);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = result.rgba.data() + size_t(info.output_scanline) * width * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        result.warnings = errors.pub.num_warnings;
        jpeg_destroy_decompress(&info);
        return result;
    }

    // Where the n-th restart marker (RST0 is the first) starts.
    size_t restartMarker(const std::string& jpeg, int n)
    {
        size_t at = jpeg.find("\xFF\xDA");
        for (int seen = -1; at != std::string::npos && seen < n;) {
            at = jpeg.find('\xFF', at + 1);
            if (at == std::string::npos || at + 1 >= jpeg.size())
                return std::string::npos;
            const auto marker = uint8_t(jpeg[at + 1]);
            if (marker >= 0xD0 && marker <= 0xD7)
                ++seen;
        }
        return at;
    }

    bool sameRows(const std::vector<uint8_t>& a, const Image& b, int first, int end)
    {
        for (int y = first; y < end; ++y)
            if (std::memcmp(a.data() + size_t(y) * width * 4, b.row(y), size_t(width) * 4) != 0)
                return false;
        return true;
    }

    TEST(DamagedJpeg, ADamagedSegmentComesBackAsLibjpegRecoversIt)
    {
        // One restart interval per MCU row: the damage is to the interval after RST9, rows 80…87
        // (libjpeg may lose the interval after it too while it resynchronises).
        const std::string clean = encodePattern(1);
        const size_t rst9 = restartMarker(clean, 9), rst10 = restartMarker(clean, 10);
        ASSERT_NE(rst10, std::string::npos);
        struct Case {
            const char* name;
            std::string bytes;
        };
        std::string brokenMarker = clean; // the marker after the interval is lost
        brokenMarker[rst10] = '\x12';
        brokenMarker[rst10 + 1] = '\x34';
        std::string cutShort = clean; // "premature end of data segment"
        cutShort.erase(rst9 + 2 + (rst10 - rst9 - 2) / 3, (rst10 - rst9 - 2) / 3);
        std::string garbled = clean;
        for (size_t i = rst9 + 6; i < rst9 + 30; ++i)
            garbled[i] = char(0x5A ^ (i * 37));
        std::string badMarkerInside = clean; // a byte pair libjpeg skips as no real marker
        badMarkerInside[rst9 + 10] = '\xFF';
        badMarkerInside[rst9 + 11] = '\x02';
        const Case cases[]
            = { { "broken restart marker", brokenMarker }, { "segment cut short", cutShort },
                  { "garbled segment", garbled }, { "marker-like bytes inside", badMarkerInside } };

        const Image whole = ImageSource::openData(clean)->decode();
        ASSERT_FALSE(whole.isNull());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Decoded libjpeg = decodeAsLibjpegDoes(c.bytes);
            ASSERT_FALSE(libjpeg.rgba.empty());
            ASSERT_GT(libjpeg.warnings, 0); // really damaged
            auto source = ImageSource::openData(c.bytes);
            ASSERT_TRUE(source);
            const Image image = source->decode();
            ASSERT_FALSE(image.isNull());
            ASSERT_EQ(image.width(), width);
            ASSERT_EQ(image.height(), height);
            EXPECT_TRUE(sameRows(libjpeg.rgba, image, 0, height));
            // Everything but the damaged intervals is the picture.
            std::vector<uint8_t> wholeRows(whole.bits(), whole.bits() + whole.byteCount());
            EXPECT_TRUE(sameRows(wholeRows, image, 0, 80));
            EXPECT_TRUE(sameRows(wholeRows, image, 96, height));
            EXPECT_FALSE(sameRows(wholeRows, image, 80, 96));
            // Previews and thumbnails too.
            EXPECT_TRUE(showsPattern(source->decode({ .maxPixelSize = 64 })));
        }
    }

    TEST(DamagedJpeg, DataThatRunsOutIsStillAFailure)
    {
        // libjpeg pads all the rest of the picture in these; they stay failures.
        const std::string restarts = encodePattern(1), plain = encodePattern(0);
        const size_t rst9 = restartMarker(restarts, 9);
        const size_t lastRestart = restartMarker(restarts, 22);
        const size_t plainScan = plain.find("\xFF\xDA");
        ASSERT_NE(lastRestart, std::string::npos);
        const std::string end = "\xFF\xD9";
        const std::string cases[] = {
            restarts.substr(0, rst9 + 40), // the file ends inside a segment
            restarts.substr(0, rst9 + 40) + end, // the picture ends inside a segment
            restarts.substr(0, rst9) + end, // at a restart marker
            restarts.substr(0, lastRestart + 20) + end, // in the last segment
            plain.substr(0, plainScan + (plain.size() - plainScan) / 2) + end,
        };
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            auto source = ImageSource::openData(cases[i]);
            ASSERT_TRUE(source);
            EXPECT_TRUE(source->decode().isNull());
            EXPECT_TRUE(source->decode({ .maxPixelSize = 64 }).isNull());
        }
    }

} // namespace
} // namespace norvane
