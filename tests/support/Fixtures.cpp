/*
 * Makes the test pattern and the files that are put together byte by byte: bitmaps, deliberately
 * broken files, and a JPEG carrying a second picture. patternPixel() decides the colour of a
 * point, and the rasters and bitmaps here are drawn from it, so they agree on the quadrants. The
 * file makers gather the whole content in memory and hand it to writeBytes() at the end. Failures
 * go through fail(), which throws, so a returned path means that the file was written and closed
 * without an error.
 */
#include "FixturesInternal.h"

#include <cstdio>
#include <random>
#include <stdexcept>

namespace norvane::test {

namespace detail {

    void fail(const std::string& what) { throw std::runtime_error("fixture: " + what); }

    // Replaces a file already at the path. A size of 0 skips fwrite, so data may then be null, and
    // leaves an empty file.
    void writeBytes(const std::string& path, const void* data, size_t size)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            fail("cannot create " + path);
        bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
        // fclose stands first in the expression so that it runs even after a failed write. Its
        // result counts too, since buffered bytes may reach the disk only here.
        ok = std::fclose(file) == 0 && ok;
        if (!ok)
            fail("cannot write " + path);
    }

    // The colour's alpha is ignored: the pixels come out opaque.
    std::vector<uint8_t> solidPixels(int width, int height, Rgba color)
    {
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = color.r;
            pixels[i + 1] = color.g;
            pixels[i + 2] = color.b;
            pixels[i + 3] = 255;
        }
        return pixels;
    }

} // namespace detail

using namespace detail;

// Halves are cut by integer division, so an odd size gives the extra column or row to the right or
// bottom: at width 5, columns 0 and 1 are left and 2 to 4 are right.
Rgba patternPixel(int x, int y, int width, int height)
{
    bool right = x >= width / 2;
    bool bottom = y >= height / 2;
    if (!bottom)
        return right ? Rgba { 0, 255, 0, 255 } : Rgba { 255, 0, 0, 255 };
    return right ? Rgba { 255, 255, 255, 255 } : Rgba { 0, 0, 255, 255 };
}

std::vector<uint8_t> patternPixels(int width, int height)
{
    return storedPatternPixels(width, height, 1);
}

std::vector<uint8_t> storedPatternPixels(int width, int height, int orientation)
{
    // An orientation outside 1 to 8 is treated as 1, which stores the picture upright.
    if (orientation < 1 || orientation > 8)
        orientation = 1;
    auto [storedWidth, storedHeight] = storedSize(width, height, orientation);
    // Swapping the sides does not change the pixel count, so this size fits for all orientations.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    // Walk the upright picture and put each pixel where the orientation's transform takes it from.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2:
                sx = width - 1 - x;
                break;
            case 3:
                sx = width - 1 - x;
                sy = height - 1 - y;
                break;
            case 4:
                sy = height - 1 - y;
                break;
            case 5:
                sx = y;
                sy = x;
                break;
            // For a 64 × 48 picture the raster is 48 wide and 64 high. The upright corner (0, 0),
            // red, is stored at column 0, row 63, and a quarter turn clockwise brings it back to
            // the top left.
            case 6:
                sx = y;
                sy = width - 1 - x;
                break;
            case 7:
                sx = height - 1 - y;
                sy = width - 1 - x;
                break;
            // The opposite turn: the upright corner (0, 0) of a 64 × 48 picture is stored at
            // column 47, row 0.
            case 8:
                sx = height - 1 - y;
                sy = x;
                break;
            default:
                break;
            }
            Rgba p = patternPixel(x, y, width, height);
            // Rows are storedWidth apart, not width; for orientations 5 to 8 that is the upright
            // height, and using width would shear the picture.
            uint8_t* out = &pixels[(size_t(sy) * storedWidth + sx) * 4];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p.a;
        }
    }
    (void)storedHeight;
    return pixels;
}

namespace {

    void putLe16(std::vector<uint8_t>& out, uint32_t v)
    {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }

    void putLe32(std::vector<uint8_t>& out, uint32_t v)
    {
        putLe16(out, v & 0xffff);
        putLe16(out, v >> 16);
    }

    void putBe32(std::vector<uint8_t>& out, uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(v >> shift));
    }

    // The CRC-32 that PNG prescribes, worked out bit by bit. The term 0u - (crc & 1u) is all ones
    // when the low bit is set and zero otherwise, so it switches the polynomial in without a
    // branch.
    uint32_t crc32(const uint8_t* data, size_t size)
    {
        uint32_t crc = 0xffffffffu;
        for (size_t i = 0; i < size; ++i) {
            crc ^= data[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xffffffffu;
    }

    void putPngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
    {
        putBe32(out, uint32_t(data.size()));
        // Taken after the length is written, because a chunk's CRC covers the type and the data
        // but not the length.
        size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        putBe32(out, crc32(&out[start], out.size() - start));
    }

} // namespace

std::string makeBmp(const std::string& path, const BmpOptions& options)
{
    const int width = options.width, height = options.height;
    const bool palette = options.kind == BmpKind::palette8;
    const int bitCount = palette ? 8 : options.kind == BmpKind::rgb32 ? 32 : 24;
    // Rounds a row up to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, and (15 + 3) &
    // ~3 gives 16.
    const uint32_t rowBytes = (uint32_t(width) * bitCount / 8 + 3) & ~3u;
    const uint32_t paletteBytes = palette ? 4 * 4 : 0;
    // File header, info header and colour table come before the pixels: 54 bytes without a
    // palette, 70 with one.
    const uint32_t dataOffset = 14 + 40 + paletteBytes;
    const uint32_t imageBytes = rowBytes * uint32_t(height);

    // Palette order: red, green, blue, white, the pattern's quadrants.
    const Rgba colours[4]
        = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 255, 255, 255, 255 } };

    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    putLe32(out, dataOffset + imageBytes);
    putLe32(out, 0);
    putLe32(out, dataOffset);
    putLe32(out, 40);
    putLe32(out, uint32_t(width));
    // The sign of the height tells readers the row order. The negative value is stored as two's
    // complement, so -48 becomes 0xffffffd0.
    putLe32(out, options.kind == BmpKind::rgb24TopDown ? uint32_t(-height) : uint32_t(height));
    putLe16(out, 1);
    putLe16(out, uint32_t(bitCount));
    putLe32(out, 0); // BI_RGB
    putLe32(out, imageBytes);
    putLe32(out, 2835); // 72 dpi
    putLe32(out, 2835);
    putLe32(out, palette ? 4 : 0);
    putLe32(out, 0);
    if (palette) {
        for (const Rgba& c : colours) {
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
            out.push_back(0);
        }
    }
    for (int row = 0; row < height; ++row) {
        // Maps the file's row to the picture's: bottom-up at height 48, file row 0 holds picture
        // row 47.
        int y = options.kind == BmpKind::rgb24TopDown ? row : height - 1 - row;
        size_t rowStart = out.size();
        for (int x = 0; x < width; ++x) {
            Rgba p = patternPixel(x, y, width, height);
            if (palette) {
                int index = 0;
                // Stops at 3 without comparing, so the last entry, white, is what remains when the
                // first three do not match.
                while (index < 3 && !(colours[index] == p))
                    ++index;
                out.push_back(uint8_t(index));
            } else {
                out.push_back(p.b);
                out.push_back(p.g);
                out.push_back(p.r);
                if (bitCount == 32)
                    out.push_back(0);
            }
        }
        out.resize(rowStart + rowBytes, 0);
    }
    writeBytes(path, out);
    return path;
}

std::string makeBadFile(const std::string& path, BadKind kind)
{
    std::vector<uint8_t> out;
    switch (kind) {
    case BadKind::empty:
        break;
    case BadKind::truncatedJpeg: {
        // Cut in the middle of the scan, so that the headers read and the pixels run out.
        out = encodeJpeg(patternPixels(256, 192), 256, 192, 90);
        // Starts behind the two-byte start marker and hops from segment to segment until the
        // start-of-scan marker FF DA. A segment's length counts its own two bytes but not the
        // marker, hence the extra 2: a length of 16 moves on by 18.
        size_t scan = 2;
        while (scan + 3 < out.size() && !(out[scan] == 0xff && out[scan + 1] == 0xda))
            scan += 2 + (size_t(out[scan + 2]) << 8 | out[scan + 3]);
        // Keeps the headers and half of what follows them.
        out.resize(scan + (out.size() - scan) / 2);
        break;
    }
    case BadKind::randomBytes: {
        std::mt19937 generator(20240611u); // fixed seed: the same bytes on every run
        out.resize(4096);
        for (uint8_t& b : out)
            b = uint8_t(generator() >> 24);
        break;
    }
    case BadKind::hugePngHeader: {
        const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        out.assign(signature, signature + 8);
        std::vector<uint8_t> header;
        // Decoded, this size would take 30 GB, while the file itself is 68 bytes, so a reader has
        // to judge the picture by its header.
        putBe32(header, 100000);
        putBe32(header, 100000);
        header.insert(
            header.end(), { 8, 2, 0, 0, 0 }); // 8-bit RGB, deflate, no filter, no interlace
        putPngChunk(out, "IHDR", header);
        // An empty but well-formed zlib stream, so the file reads as a PNG up to its pixels.
        putPngChunk(
            out, "IDAT", { 0x78, 0x01, 0x01, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01 });
        putPngChunk(out, "IEND", {});
        break;
    }
    }
    writeBytes(path, out);
    return path;
}

namespace {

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

} // namespace

// Builds the index as a small little-endian TIFF, wraps it in an APP2 segment put right after the
// primary's start marker, and appends the second picture. The sizes are worked out before the
// entries are written, since the entries have to state them.
std::string withMpfPicture(const std::string& primary, const std::string& second, uint32_t type)
{
    if (primary.size() < 4 || primary.compare(0, 2, "\xFF\xD8") != 0)
        detail::fail("withMpfPicture: the primary picture is no JPEG");
    std::string tiff = "II*";
    // Added on its own because the string literal above would end at a zero byte.
    tiff += '\0';
    putLe32(tiff, 8);
    putLe16(tiff, 3); // entries
    putLe16(tiff, 0xB000); // MPFVersion
    putLe16(tiff, 7);
    putLe32(tiff, 4);
    // Four bytes fit into the field's value slot, so they stand there instead of an offset.
    tiff += "0100";
    putLe16(tiff, 0xB001); // NumberOfImages
    putLe16(tiff, 4);
    putLe32(tiff, 1);
    putLe32(tiff, 2);
    putLe16(tiff, 0xB002); // MPEntry
    putLe16(tiff, 7);
    putLe32(tiff, 32);
    // Two entries of 16 bytes do not fit into the slot, so it holds their offset: past this slot
    // and the next-IFD field, which is 42 + 4 + 4 = 50.
    const uint32_t entriesAt = uint32_t(tiff.size()) + 4 + 4;
    putLe32(tiff, entriesAt);
    putLe32(tiff, 0); // no next IFD
    // At this point tiff holds 50 bytes and the entries are still to come, so the length is 2 + 4
    // + 50 + 32 = 88. It counts itself but not the marker.
    const size_t segmentLength = 2 + 4 + tiff.size() + 32;
    // The segment becomes part of the primary picture: a primary of 1000 bytes grows by 2 + 88 to
    // 1090.
    const size_t primarySize = primary.size() + 2 + segmentLength;
    const uint32_t tiffStart = 2 + 2 + 2 + 4; // SOI, APP2 marker, length, "MPF\0"
    putLe32(tiff, 0x20030000); // the primary picture
    putLe32(tiff, uint32_t(primarySize));
    putLe32(tiff, 0);
    putLe32(tiff, 0);
    putLe32(tiff, type);
    putLe32(tiff, uint32_t(second.size()));
    // With that primary the stored offset is 1090 - 10 = 1080, which counted from the TIFF header
    // at byte 10 lands on the second picture.
    putLe32(tiff, uint32_t(primarySize - tiffStart)); // from the MPF TIFF header
    putLe32(tiff, 0);

    std::string out = primary.substr(0, 2);
    out += "\xFF\xE2";
    out += char(segmentLength >> 8);
    out += char(segmentLength & 0xFF);
    // The explicit length keeps the closing zero byte, which is part of the identifier.
    out += std::string("MPF\0", 4);
    out += tiff;
    out += primary.substr(2);
    out += second;
    return out;
}

} // namespace norvane::test
