/*
 * Builds BMP files in memory and checks what ImageSource decodes from them. Most tests share a 10
 * x 6 picture of four coloured quadrants: the row helpers turn it into packed or run-length data,
 * BmpWriter puts headers in front, and the decoded image is compared pixel by pixel. The quadrant
 * colours and their layout feed both the written files and the expectations, so changing them
 * moves both sides together. The other tests cover row order, alpha, skipped pixels and malformed
 * input.
 */
#include "ImageTestSupport.h"
#include "imageio/ImageSource.h"

#include <array>
#include <functional>

namespace norvane {
namespace {

    using namespace test;

    // Bitmaps built byte by byte, so every variant of the format is covered without a writer.
    class BmpWriter {
    public:
        // Appends the low 16 bits, low byte first, and drops the rest: 0x1234 becomes 34 12.
        static void le16(std::string& s, uint32_t v)
        {
            s += char(v & 0xFF);
            s += char((v >> 8) & 0xFF);
        }
        // The low half goes first, so 0xF800 is written as 00 F8 00 00.
        static void le32(std::string& s, uint32_t v)
        {
            le16(s, v & 0xFFFF);
            le16(s, v >> 16);
        }

        /// headerSize 12 (OS/2 core), 40, 108 or 124; masks are written inside 108/124 headers.
        static std::string file(int headerSize, int width, int height, int bits,
            uint32_t compression, const std::string& afterHeader, const std::string& data,
            std::array<uint32_t, 4> masks = {})
        {
            // The header is completed first because the pixel offset depends on its size. No
            // argument is validated, which lets tests write impossible depths and sizes.
            std::string header;
            le32(header, uint32_t(headerSize));
            if (headerSize == 12) {
                // This header has 16-bit dimensions and no compression field, so `compression` has
                // no effect here.
                le16(header, uint32_t(width));
                le16(header, uint32_t(height));
                le16(header, 1);
                le16(header, uint32_t(bits));
            } else {
                le32(header, uint32_t(width));
                // A negative height keeps its two's complement bits: -6 is written as FA FF FF FF.
                le32(header, uint32_t(height));
                le16(header, 1);
                le16(header, uint32_t(bits));
                le32(header, compression);
                le32(header, uint32_t(data.size()));
                le32(header, 2835);
                le32(header, 2835);
                // A colour count of zero stands for the full 2^bits entries in this format,
                // although the palettes here hold only two or four.
                le32(header, 0);
                le32(header, 0);
                // The masks take bytes 40 to 55 and zeros fill the rest of the header. A 40-byte
                // header has no room for them, so its masks are passed in `afterHeader`.
                if (headerSize > 40) {
                    for (uint32_t m : masks)
                        le32(header, m);
                    header.resize(size_t(headerSize), '\0');
                }
            }
            std::string out = "BM";
            // The 14 bytes are the file header. With a 40-byte header and a 16-byte palette the
            // pixels start at 70.
            const uint32_t offset = uint32_t(14 + header.size() + afterHeader.size());
            le32(out, offset + uint32_t(data.size()));
            le32(out, 0);
            le32(out, offset);
            return out + header + afterHeader + data;
        }
    };

    constexpr int W = 10, H = 6; // odd row lengths exercise the 4-byte row padding

    // Indexed by quadrant(): top left, top right, bottom left, bottom right. The palettes use the
    // same order, so a quadrant number doubles as a palette index.
    const std::array<Rgba, 4> quadrantColours { Rgba { 255, 0, 0, 255 }, Rgba { 0, 255, 0, 255 },
        Rgba { 0, 0, 255, 255 }, Rgba { 255, 255, 255, 255 } };

    // Here y counts from the top of the picture: (7, 1) is quadrant 1 and (0, 5) is quadrant 2.
    int quadrant(int x, int y) { return (y >= H / 2 ? 2 : 0) + (x >= W / 2 ? 1 : 0); }

    // Entries are stored blue, green, red. The 12-byte header goes with 3-byte entries, the longer
    // ones with a fourth, zero byte.
    std::string palette(int entrySize)
    {
        std::string s;
        for (const Rgba& c : quadrantColours) {
            s += char(c.b);
            s += char(c.g);
            s += char(c.r);
            if (entrySize == 4)
                s += '\0';
        }
        return s;
    }

    // Rows bottom-up, each padded to 4 bytes.
    std::string packedRows(int bits, const std::function<uint32_t(int x, int y)>& value)
    {
        std::string data;
        // `value` receives picture coordinates with y from the top, so walking y downwards is what
        // puts the bottom row first.
        for (int y = H - 1; y >= 0; --y) {
            std::string row;
            uint32_t acc = 0;
            int accBits = 0;
            for (int x = 0; x < W; ++x) {
                const uint32_t v = value(x, y);
                if (bits < 8) {
                    // Earlier pixels move into the higher bits: at 4 bits, indices 2 and 3 give
                    // 0x23. The test for exactly 8 collected bits works only for depths that
                    // divide 8.
                    acc = acc << bits | v;
                    accBits += bits;
                    if (accBits == 8) {
                        row += char(acc);
                        acc = 0;
                        accBits = 0;
                    }
                } else {
                    // Whole-byte depths are written low byte first, so a 24-bit value from bgr()
                    // comes out as blue, green, red.
                    for (int b = 0; b < bits; b += 8)
                        row += char((v >> b) & 0xFF);
                }
            }
            // Left-over pixels belong in the high bits of the last byte. Ten 1-bit pixels would
            // leave two, shifted up by 6.
            if (accBits > 0)
                row += char(acc << (8 - accBits));
            // Ten 24-bit pixels take 30 bytes and grow to 32; ten 4-bit ones take 5 and grow to 8.
            while (row.size() % 4)
                row += '\0';
            data += row;
        }
        return data;
    }

    // Blue sits in the low byte and the top byte stays zero, so the red quadrant is 0x00FF0000.
    uint32_t bgr(int x, int y)
    {
        const Rgba c = quadrantColours[size_t(quadrant(x, y))];
        return uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16;
    }

    // The bottom row becomes 05 02 05 03 00 00, and a final 00 01 ends the bitmap. The escape
    // pairs need explicit lengths because they start with a NUL.
    std::string rle8Rows()
    {
        std::string data;
        for (int y = H - 1; y >= 0; --y) {
            // One encoded run per half row, then end of line.
            data += char(W / 2);
            data += char(quadrant(0, y));
            data += char(W - W / 2);
            data += char(quadrant(W - 1, y));
            data += std::string("\0\0", 2);
        }
        return data + std::string("\0\1", 2);
    }

    // Mixes both kinds of run. An encoded run alternates between the two nibbles of its byte, so
    // the index is repeated in both: 0x22 for index 2.
    std::string rle4Rows()
    {
        std::string data;
        for (int y = H - 1; y >= 0; --y) {
            const int left = quadrant(0, y), right = quadrant(W - 1, y);
            data += char(W / 2);
            data += char(left << 4 | left);
            // An absolute run for the right half: 5 nibbles in 3 bytes, padded to 4.
            data += '\0';
            // A count of 3 or more after the zero byte means literal pixels; 0, 1 and 2 are escape
            // codes. The bottom row gives 00 05 33 33 30 00. The data bytes are laid out for
            // exactly five pixels, so a different W needs a different layout.
            data += char(W - W / 2);
            data += char(right << 4 | right);
            data += char(right << 4 | right);
            data += char(right << 4);
            data += '\0';
            data += std::string("\0\0", 2);
        }
        return data + std::string("\0\1", 2);
    }

    // The size is asserted before any pixel is read, which keeps the coordinates inside the image.
    // A failed ASSERT leaves only this helper, not the test that called it.
    void expectQuadrants(const Image& image, int tolerance = 0)
    {
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.width(), W);
        ASSERT_EQ(image.height(), H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_TRUE(
                    pixelNear(image, x, y, quadrantColours[size_t(quadrant(x, y))], tolerance));
    }

    TEST(Bmp, EveryLayoutReadsTheSamePicture)
    {
        using B = BmpWriter;
        const uint32_t rgb = 0, rle8 = 1, rle4 = 2, bitfields = 3;
        // With a 40-byte header the three masks stand between the header and the pixels, 12 bytes
        // in all.
        std::string masks565;
        B::le32(masks565, 0xF800);
        B::le32(masks565, 0x07E0);
        B::le32(masks565, 0x001F);
        struct Case {
            const char* name;
            std::string file;
        };
        // In the V5 case the colour is shifted up by 8 bits to match its masks. Its alpha mask is
        // 0, so the pixels must come out opaque.
        const Case cases[] = {
            { "8-bit palette",
                B::file(40, W, H, 8, rgb, palette(4),
                    packedRows(8, [](int x, int y) { return uint32_t(quadrant(x, y)); })) },
            { "4-bit palette",
                B::file(40, W, H, 4, rgb, palette(4),
                    packedRows(4, [](int x, int y) { return uint32_t(quadrant(x, y)); })) },
            { "24-bit", B::file(40, W, H, 24, rgb, "", packedRows(24, bgr)) },
            { "24-bit OS/2", B::file(12, W, H, 24, rgb, "", packedRows(24, bgr)) },
            { "8-bit OS/2 palette",
                B::file(12, W, H, 8, rgb, palette(3),
                    packedRows(8, [](int x, int y) { return uint32_t(quadrant(x, y)); })) },
            { "32-bit", B::file(40, W, H, 32, rgb, "", packedRows(32, bgr)) },
            { "16-bit 555",
                B::file(40, W, H, 16, rgb, "",
                    packedRows(16,
                        [](int x, int y) {
                            const uint32_t c = bgr(x, y);
                            // Keeps the top five bits of each channel: red 255 becomes 31 << 10,
                            // or 0x7C00.
                            return ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31);
                        })) },
            { "16-bit 565 bitfields",
                B::file(40, W, H, 16, bitfields, masks565,
                    packedRows(16,
                        [](int x, int y) {
                            const uint32_t c = bgr(x, y);
                            // Green keeps six bits here, hence the shift by 10 instead of 11. Pure
                            // red gives 0xF800, the same bits as the red mask.
                            return ((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31);
                        })) },
            { "32-bit V5 bitfields",
                B::file(124, W, H, 32, bitfields, "",
                    packedRows(32, [](int x, int y) { return bgr(x, y) << 8; }),
                    { 0xFF000000, 0x00FF0000, 0x0000FF00, 0 }) },
            { "RLE8", B::file(40, W, H, 8, rle8, palette(4), rle8Rows()) },
            { "RLE4", B::file(40, W, H, 4, rle4, palette(4), rle4Rows()) },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto source = ImageSource::openData(c.file);
            ASSERT_TRUE(source);
            EXPECT_EQ(source->format(), ImageFormat::bmp);
            // An exact match is possible even at 5 bits per channel, because each channel is 0 or
            // 255 and the decoder must widen 31 to 255.
            expectQuadrants(source->decode());
        }
    }

    TEST(Bmp, TopDownRowsAndOneBitPalette)
    {
        using B = BmpWriter;
        // 1-bit: black and white columns; a negative height stores the top row first.
        std::string twoColours = std::string("\0\0\0\0", 4) + std::string("\xFF\xFF\xFF\0", 4);
        std::string data;
        for (int y = 0; y < H; ++y) {
            // Top half 0110..., bottom half inverted, so a flip shows.
            std::string row(4, '\0');
            // The highest bit is column 0, so 0b01100000 makes columns 1 and 2 white. The second
            // byte holds columns 8 and 9 in its top two bits, and the other bits are padding.
            row[0] = char(y < H / 2 ? 0b01100000 : 0b10011111);
            row[1] = char(y < H / 2 ? 0 : 0xFF);
            data += row;
        }
        const std::string file = B::file(40, W, -H, 1, 0, twoColours, data);
        const Image image = ImageSource::openData(file)->decode();
        // The sign only selects the row order; the decoded height must be positive.
        ASSERT_EQ(image.height(), H);
        EXPECT_TRUE(pixelNear(image, 0, 0, { 0, 0, 0, 255 }, 0));
        EXPECT_TRUE(pixelNear(image, 1, 0, { 255, 255, 255, 255 }, 0));
        EXPECT_TRUE(pixelNear(image, 0, H - 1, { 255, 255, 255, 255 }, 0));
        EXPECT_TRUE(pixelNear(image, 1, H - 1, { 0, 0, 0, 255 }, 0));
    }

    TEST(Bmp, AlphaOnlyWhenAMaskSaysSo)
    {
        using B = BmpWriter;
        // Puts alpha in the top byte: 0x80 for the white quadrant and 0xFF elsewhere.
        auto argb = [](int x, int y) {
            return bgr(x, y) | (quadrant(x, y) == 3 ? 0x80000000u : 0xFF000000u);
        };
        const std::string withAlpha = B::file(108, W, H, 32, 3, "", packedRows(32, argb),
            { 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000 });
        const Image image = ImageSource::openData(withAlpha)->decode();
        // White at alpha 128 premultiplies to 255 * 128 / 255 = 128 in each channel.
        EXPECT_TRUE(pixelNear(image, W - 1, H - 1, { 128, 128, 128, 128 }, 1)); // premultiplied
        EXPECT_TRUE(pixelNear(image, 0, 0, { 255, 0, 0, 255 }, 0));

        // BI_RGB has no alpha: the fourth byte is ignored.
        const std::string noAlpha = B::file(40, W, H, 32, 0, "", packedRows(32, argb));
        // The same pixel bytes must now give opaque white in the last quadrant.
        expectQuadrants(ImageSource::openData(noAlpha)->decode());
    }

    TEST(Bmp, RunLengthSkipsAreTransparent)
    {
        using B = BmpWriter;
        // Row 0 (bottom): a delta of 3 columns and 1 row, then 2 pixels of index 1 on row 1.
        std::string data;
        // The third byte moves right and the fourth moves up, since stored rows run from the
        // bottom.
        data += std::string("\0\2\3\1", 4);
        data += std::string("\2\1", 2);
        data += std::string("\0\1", 2);
        const Image image
            = ImageSource::openData(B::file(40, W, H, 8, 1, palette(4), data))->decode();
        ASSERT_FALSE(image.isNull());
        // Stored row 1 is picture row H - 2. Columns 3 and 4 hold the run, and column 5 shows that
        // it stopped after two pixels.
        EXPECT_TRUE(pixelNear(image, 0, H - 1, { 0, 0, 0, 0 }, 0));
        EXPECT_TRUE(pixelNear(image, 3, H - 2, { 0, 255, 0, 255 }, 0));
        EXPECT_TRUE(pixelNear(image, 4, H - 2, { 0, 255, 0, 255 }, 0));
        EXPECT_TRUE(pixelNear(image, 5, H - 2, { 0, 0, 0, 0 }, 0));
    }

    TEST(Bmp, HostileHeadersAndDataGiveNothing)
    {
        using B = BmpWriter;
        const std::string good = B::file(40, W, H, 24, 0, "", packedRows(24, bgr));
        std::string offsetBeyondEnd = good;
        // Bytes 10 and 11 are the low half of the pixel offset, which changes from 54 to 65535 in
        // a file of 246 bytes.
        offsetBeyondEnd[10] = char(0xFF);
        offsetBeyondEnd[11] = char(0xFF);
        // Unlike the skipped pixels of the previous test, this data has no end-of-bitmap code, so
        // the missing rows must make the decode fail.
        std::string rleWithoutEnd = B::file(40, W, H, 8, 1, palette(4), std::string("\2\1", 2));
        const std::string cases[] = {
            good.substr(0, good.size() - 7), // truncated rows
            offsetBeyondEnd,
            B::file(40, 30000, 30000, 24, 0, "",
                packedRows(24, bgr)), // claims 900 Mpx, holds 240 bytes
            B::file(40, 70000, 70000, 24, 0, "", ""), // above the pixel cap
            B::file(40, W, H, 7, 0, "", packedRows(24, bgr)), // no such depth
            B::file(40, W, H, 24, 4, "", packedRows(24, bgr)), // embedded JPEG
            B::file(40, W, H, 16, 3, "", packedRows(16, bgr)), // bitfields without masks
            B::file(40, W, H, 8, 0, "", packedRows(8, bgr)), // palette missing
            B::file(40, W, H, 24, 1, "", rle8Rows()), // RLE8 needs 8 bits
            rleWithoutEnd, // run data ends before the last row
            std::string("BM") + std::string(40, '\0'),
        };
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            auto source = ImageSource::openData(cases[i]);
            // Refusal is accepted at either stage: no source at all, or a source whose full-size
            // and reduced decodes both give a null image.
            if (source) {
                EXPECT_TRUE(source->decode().isNull());
                EXPECT_TRUE(source->decode({ .maxPixelSize = 16 }).isNull());
            }
        }
    }

    TEST(Bmp, RunLengthDataFarPastTheRowEndStaysInTheRow)
    {
        using B = BmpWriter;
        // Enough deltas of 255 columns, with no end of line, to carry a column counter past
        // INT32_MAX; the run after them must land nowhere, not at a negative column.
        constexpr size_t deltas = (size_t(INT32_MAX) / 255) + 2;
        // The count works out to 8421506 deltas, which add up to column 2147484030, 383 past
        // INT32_MAX. That takes about 34 MB of run data, so the string is reserved up front.
        std::string data;
        data.reserve(deltas * 4 + 4);
        for (size_t i = 0; i < deltas; ++i)
            data += std::string("\0\2\xFF\0", 4);
        data += std::string("\1\1", 2);
        data += std::string("\0\1", 2);
        auto source = ImageSource::openData(B::file(40, W, H, 8, 1, palette(4), data));
        ASSERT_TRUE(source);
        const Image image = source->decode();
        ASSERT_FALSE(image.isNull());
        // The deltas never move up, so the stray pixel would belong to the bottom row, which must
        // stay fully transparent.
        for (int x = 0; x < W; ++x)
            EXPECT_TRUE(pixelNear(image, x, H - 1, { 0, 0, 0, 0 }, 0));
    }

} // namespace
} // namespace norvane
