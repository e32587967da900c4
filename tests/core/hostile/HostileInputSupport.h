/*
 * Produces image files as byte strings whose headers can promise far more than their data holds,
 * and judges how the decoder copes with them. The integer helpers at the top write and read fields
 * in either byte order, and the format builders are assembled from them. Some builders start from
 * a real file and rewrite its size fields; others lay out the whole file themselves. A finished
 * string goes to decodeInChild, whose Outcome refusedWithinBounds turns into a test result.
 * Sanitizer builds decode in the test process itself and leave memory growth out of the verdict.
 */
#pragma once

// Builders of hostile files, format by format, and the probe that decodes one in a child process
// and measures what the decode touched.

#include "../imageio/ImageTestSupport.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageSource.h"

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers with these macros, while Clang answers through __has_feature. That
// query sits in a nested #if because a preprocessor without it could not parse the call.
#define NORVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NORVANE_SANITIZED 1
#endif
#endif

namespace norvane::test::hostile {

// ----- Bytes --------------------------------------------------------------------------------

inline std::string readAll(const std::string& path)
{
    // A file that can't be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Low byte first: 0x1234 in two bytes becomes 34 12. `bytes` may be at most 4, and higher bits
// that do not fit are dropped.
inline void appendLe(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}

// High byte first: 0x1234 in two bytes becomes 12 34.
inline void appendBe(std::string& s, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        s += char((v >> (8 * i)) & 0xFF);
}

/// Overwrites `bytes` bytes at `at` with v, big-endian.
inline void setBe(std::string& s, size_t at, uint32_t v, int bytes = 4)
{
    // Replaces bytes in place, so the length and all later offsets stay as they were. Nothing
    // checks the range; the caller must keep at + bytes within the string.
    for (int i = 0; i < bytes; ++i)
        s[at + size_t(i)] = char((v >> (8 * (bytes - 1 - i))) & 0xFF);
}

inline uint32_t getLe(const std::string& s, size_t at, int bytes)
{
    uint32_t v = 0;
    // Starts at the highest byte and shifts it up: 34 12 gives 0x12, then 0x1234. An offset beyond
    // the end throws std::out_of_range.
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | uint8_t(s.at(at + size_t(i)));
    return v;
}

// ----- The child's decode -------------------------------------------------------------------

/// What a decode touched beyond the process it started in: a sanitizer's own bookkeeping
/// would swamp the figure, so there only the outcome is checked.
inline constexpr long maxGrowthKiB = 256 * 1024;

// Crosses the pipe as raw bytes, so it may hold only plain values, no strings or pointers.
struct Outcome {
    bool opened = false;
    bool decoded = false;
    long grewKiB = 0; ///< growth of the peak resident size during open and decode
    // Filled in by the parent; the child can't report its own death.
    bool exitedNormally = true;
};

// Linux gives this figure in KiB. It is a high-water mark: freeing memory does not lower it, and
// growth that stays below an earlier peak does not show.
inline long peakResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline Outcome decodeHere(const std::string& bytes, int maxPixelSize, const std::string& name)
{
    Outcome outcome;
    const long before = peakResidentKiB();
    if (auto source = ImageSource::openData(bytes, name)) {
        outcome.opened = true;
        DecodeOptions options;
        options.maxPixelSize = maxPixelSize;
        // A fork copies only the calling thread, so threads of a pool started in the parent would
        // not exist in the child.
        options.maxThreads = 1;
        outcome.decoded = !source->decode(options).isNull();
    }
    // The picture has already been freed here, but the peak still includes it.
    outcome.grewKiB = peakResidentKiB() - before;
    return outcome;
}

/// Opens and decodes in a forked child (single-threaded there), so that neither a crash nor
/// the memory a decode touches reaches the test process.
inline Outcome decodeInChild(
    const std::string& bytes, int maxPixelSize = 0, const std::string& name = {})
{
#ifdef NORVANE_SANITIZED
    // Without a child process a crash here takes the test process down with it. Zeroing the growth
    // makes the later limit check pass.
    Outcome outcome = decodeHere(bytes, maxPixelSize, name);
    outcome.grewKiB = 0;
    return outcome;
#else
    int fds[2];
    if (pipe(fds) != 0)
        return { .exitedNormally = false };
    const pid_t child = fork();
    if (child == 0) {
        ::close(fds[0]);
        const Outcome outcome = decodeHere(bytes, maxPixelSize, name);
        // The struct is far smaller than what a pipe takes in one piece, so the child can write it
        // and exit before the parent reads.
        const ssize_t written = ::write(fds[1], &outcome, sizeof outcome);
        // _exit skips the exit handlers and does not flush output buffers copied from the parent,
        // which would otherwise print twice.
        _exit(written == ssize_t(sizeof outcome) ? 0 : 1);
    }
    ::close(fds[1]);
    Outcome outcome;
    // The parent has closed its own write end, so a child that dies early causes an end of file
    // here instead of an endless wait. If the fork failed, nothing is read.
    const bool read = child > 0 && ::read(fds[0], &outcome, sizeof outcome) == sizeof outcome;
    ::close(fds[0]);
    int status = 0;
    // Collects the child, so that it does not linger as a zombie, and fetches its exit status.
    if (child > 0)
        waitpid(child, &status, 0);
    // Three things must hold: a complete Outcome arrived, no signal ended the child, and its exit
    // code was 0.
    outcome.exitedNormally = read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
#endif
}

// Death is checked first, since the other fields mean nothing then. A refusal may come at opening
// or at decoding; both pass as long as growth stays within 262,144 KiB, which is 256 MiB.
inline ::testing::AssertionResult refusedWithinBounds(const Outcome& outcome)
{
    if (!outcome.exitedNormally)
        return ::testing::AssertionFailure() << "the decoding process died";
    if (outcome.decoded)
        return ::testing::AssertionFailure()
            << "a picture came out (touching " << outcome.grewKiB / 1024 << " MiB)";
    if (outcome.grewKiB > maxGrowthKiB)
        return ::testing::AssertionFailure()
            << "the decode touched " << outcome.grewKiB / 1024 << " MiB";
    return ::testing::AssertionSuccess();
}

// ----- JPEG ---------------------------------------------------------------------------------

/// A small, valid file whose header is rewritten to claim a picture of width × height; the data
/// runs out at once.
inline std::string jpegClaiming(int width, int height)
{
    std::vector<uint8_t> pixels = patternPixels(64, 48);
    std::string jpeg
        = *ImageDestination::encodeJpeg(Image::fromPixels(64, 48, std::move(pixels)), 0.9);
    // FF C0 marks a baseline frame header. Two length bytes and one precision byte follow the
    // marker, which puts the height at +5 and the width at +7. Both fields have 16 bits, so claims
    // can go up to 65535. The encoder has to have written a baseline frame.
    const size_t sof = jpeg.find("\xFF\xC0");
    setBe(jpeg, sof + 5, uint32_t(height), 2);
    setBe(jpeg, sof + 7, uint32_t(width), 2);
    return jpeg;
}

// ----- PNG ----------------------------------------------------------------------------------

inline std::string pngChunk(const char* type, const std::string& body)
{
    std::string chunk;
    // The length counts the body alone, whereas the CRC below covers type and body. An empty IEND
    // therefore takes 12 bytes in all.
    appendBe(chunk, uint32_t(body.size()), 4);
    std::string typed = std::string(type, 4) + body;
    chunk += typed;
    appendBe(chunk,
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))), 4);
    return chunk;
}

/// A real PNG whose IHDR is rewritten to claim width × height, its CRC made good.
inline std::string pngResized(const std::string& png, uint32_t width, uint32_t height)
{
    std::string out = png;
    // The signature takes 8 bytes and the chunk's length and type 4 each, so the width starts at
    // 16 and the height at 20.
    setBe(out, 16, width);
    setBe(out, 20, height);
    // Covers the 4 type bytes and the 13 header bytes from offset 12; 12 + 17 = 29 is where the
    // CRC itself is stored. With a stale CRC a decoder could reject the file before looking at the
    // size.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + 12), 17);
    setBe(out, 29, uint32_t(crc));
    return out;
}

/// A signature, an IHDR of the claimed size, one IDAT of a few compressed zero rows, IEND.
inline std::string pngClaiming(
    uint32_t width, uint32_t height, int bitDepth, int colorType, bool interlaced)
{
    std::string header;
    appendBe(header, width, 4);
    appendBe(header, height, 4);
    header += char(bitDepth);
    header += char(colorType);
    // Compression and filter method, for which PNG defines only 0. With the interlace byte the
    // header comes to 13 bytes.
    header += '\0';
    header += '\0';
    header += char(interlaced ? 1 : 0);
    // Each row starts with a filter byte, and 0 means no filter. For 8-bit grey 1000 pixels wide a
    // row takes 1001 bytes, so the data ends after four full rows.
    const std::string zeros(4096, '\0');
    // compress needs room for the worst case and then sets `size` to the real length, to which the
    // buffer is cut.
    uLongf size = compressBound(uLong(zeros.size()));
    std::string idat(size, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &size,
        reinterpret_cast<const Bytef*>(zeros.data()), uLong(zeros.size()));
    idat.resize(size);
    return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", idat)
        + pngChunk("IEND", "");
}

// ----- TIFF ---------------------------------------------------------------------------------

struct TiffLayout {
    uint32_t width = 64;
    uint32_t height = 48;
    uint32_t rowsPerStrip = 0; ///< 0 = one strip
    uint32_t tileSize = 0; ///< square tiles of this side instead of strips
    uint32_t claimedBytes = 0; ///< each strip's or tile's byte count; 0 = its true size
    // By default one row of 64 pixels, although the default 64 × 48 picture calls for 3072 bytes.
    std::string data = std::string(64, '\x80'); ///< what the file really holds
};

/// Classic little-endian TIFF, 8-bit grey, uncompressed; every strip or tile points at the same
/// data.
inline std::string tiffFile(const TiffLayout& layout)
{
    const bool tiled = layout.tileSize > 0;
    const uint64_t rows = layout.rowsPerStrip ? layout.rowsPerStrip : layout.height;
    uint64_t pieces, pieceBytes;
    if (tiled) {
        // Rounds up, so that a partly covered tile counts as a whole one: width 100 with tiles of
        // 64 gives (100 + 63) / 64 = 2.
        const uint64_t across = (layout.width + layout.tileSize - 1) / layout.tileSize;
        const uint64_t down = (layout.height + layout.tileSize - 1) / layout.tileSize;
        pieces = across * down;
        pieceBytes = uint64_t(layout.tileSize) * layout.tileSize;
    } else {
        // Also rounded up: 48 rows in strips of 20 give 3 strips. The last is claimed at full
        // length although only 8 rows remain.
        pieces = (layout.height + rows - 1) / rows;
        pieceBytes = rows * layout.width;
    }
    // The count field has 32 bits, so larger sizes are capped: 100000 × 100000 pixels in one strip
    // would be 10,000,000,000 bytes and is written as 4,294,967,295.
    const uint32_t count = layout.claimedBytes
        ? layout.claimedBytes
        : uint32_t(std::min<uint64_t>(pieceBytes, UINT32_MAX));

    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    constexpr uint16_t shortType = 3, longType = 4;
    const int entryCount = 9;
    const uint32_t ifdAt = 8;
    const uint32_t arraysAt = ifdAt + 2 + entryCount * 12 + 4;
    const uint32_t offsetsAt = arraysAt;
    const uint32_t countsAt = offsetsAt + uint32_t(pieces) * 4;
    const uint32_t dataAt = countsAt + uint32_t(pieces) * 4;
    // TIFF stores a value of up to four bytes in the entry itself. A single piece therefore puts
    // its offset and byte count there, and more pieces point to arrays.
    const uint32_t one = pieces == 1;
    std::vector<Entry> entries {
        { 256, longType, 1, layout.width },
        { 257, longType, 1, layout.height },
        { 258, shortType, 1, 8 },
        { 259, shortType, 1, 1 },
        { 262, shortType, 1, 1 },
    };
    if (tiled) {
        entries.push_back({ 277, shortType, 1, 1 });
        entries.push_back({ 322, longType, 1, layout.tileSize });
        entries.push_back({ 323, longType, 1, layout.tileSize });
        entries.push_back({ 324, longType, uint32_t(pieces), one ? dataAt : offsetsAt });
        entries.push_back({ 325, longType, uint32_t(pieces), one ? count : countsAt });
    } else {
        // TIFF wants its entries in ascending tag order, so 273 has to go in after 262 and before
        // 277.
        entries.insert(
            entries.begin() + 5, { 273, longType, uint32_t(pieces), one ? dataAt : offsetsAt });
        entries.push_back({ 277, shortType, 1, 1 });
        entries.push_back({ 278, longType, 1, uint32_t(rows) });
        entries.push_back({ 279, longType, uint32_t(pieces), one ? count : countsAt });
    }
    std::string out = "II*";
    // Completes the 16-bit magic number 42 as 2A 00; a zero inside the literal would have ended
    // the string early.
    out += '\0';
    appendLe(out, ifdAt, 4);
    appendLe(out, uint32_t(entries.size()), 2);
    for (const Entry& e : entries) {
        appendLe(out, e.tag, 2);
        appendLe(out, e.type, 2);
        appendLe(out, e.count, 4);
        // A lone short sits in the first two bytes of the value field, and two zero bytes fill it
        // up so that the entry keeps its 12 bytes.
        appendLe(out, e.value, e.type == shortType && e.count == 1 ? 2 : 4);
        if (e.type == shortType && e.count == 1)
            appendLe(out, 0, 2);
    }
    appendLe(out, 0, 4);
    out.resize(arraysAt, '\0');
    if (!one) {
        // Each further piece costs just eight bytes, four here and four in the counts, so a small
        // file can claim a great many.
        for (uint64_t i = 0; i < pieces; ++i)
            appendLe(out, dataAt, 4);
        for (uint64_t i = 0; i < pieces; ++i)
            appendLe(out, count, 4);
    }
    // With a single piece no arrays were written, and this fills their reserved space so that the
    // data still begins at dataAt.
    out.resize(dataAt, '\0');
    return out + layout.data;
}

// ----- HEIF ---------------------------------------------------------------------------------

inline std::string box(const char* type, const std::string& body)
{
    std::string out;
    // The size includes the 8 bytes of size and type, so an empty box says 8.
    appendBe(out, uint32_t(8 + body.size()), 4);
    return out + std::string(type, 4) + body;
}

inline std::string fullBox(const char* type, int version, uint32_t flags, const std::string& body)
{
    std::string head;
    // One word holds both: the version in the top 8 bits and the flags in the lower 24.
    appendBe(head, uint32_t(version) << 24 | flags, 4);
    return box(type, head + body);
}

inline std::string ispe(uint32_t width, uint32_t height)
{
    std::string body;
    appendBe(body, width, 4);
    appendBe(body, height, 4);
    return fullBox("ispe", 0, 0, body);
}

/// The whole box of this type that starts at or after `from` (a plain search: the fixture's
/// files are small and hold each box once).
inline std::string findBox(const std::string& file, const char* type, size_t from = 0)
{
    const size_t at = file.find(type, from);
    // The size field lies in the four bytes before the type, so a match closer to the start than
    // that can't be a box.
    if (at == std::string::npos || at < 4)
        return {};
    const auto* p = reinterpret_cast<const uint8_t*>(file.data() + at - 4);
    const uint32_t size = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return file.substr(at - 4, size);
}

struct HevcTile {
    std::string hvcC; ///< the whole configuration box
    std::string data; ///< the coded picture, as it lies in the file
    int width = 0, height = 0;
};

/// A grid image item whose tiles are all the same coded picture: `rows` × `columns` references
/// to one item. The grid declares outputWidth × outputHeight; the ispe box of the grid says
/// ispeWidth × ispeHeight.
inline std::string heifGrid(const HevcTile& tile, int rows, int columns, uint32_t outputWidth,
    uint32_t outputHeight, uint32_t ispeWidth, uint32_t ispeHeight)
{
    std::string descriptor;
    descriptor += '\0'; // version
    descriptor += '\1'; // 32-bit sizes
    // The format stores counts less one, so a byte covers 1 to 256 rows; zero rows can't be
    // expressed.
    descriptor += char(rows - 1);
    descriptor += char(columns - 1);
    appendBe(descriptor, outputWidth, 4);
    appendBe(descriptor, outputHeight, 4);

    // Item positions are absolute and lie behind this box, so they depend on its own length. That
    // is why the position comes in as a parameter and the box is built twice. Every field has a
    // fixed width, so both passes have the same length.
    auto meta = [&](uint32_t mdatPayloadAt) {
        std::string hdlr(4, '\0');
        hdlr += "pict";
        hdlr += std::string(13, '\0');
        std::string pitm;
        appendBe(pitm, 1, 2);
        auto infe = [](uint16_t id, const char* type) {
            std::string body;
            appendBe(body, id, 2);
            appendBe(body, 0, 2);
            body += std::string(type, 4);
            body += '\0';
            return fullBox("infe", 2, 0, body);
        };
        std::string iinf;
        // Two items: number 1 is the grid and number 2 the coded tile.
        appendBe(iinf, 2, 2);
        iinf += infe(1, "grid") + infe(2, "hvc1");
        std::string dimg;
        appendBe(dimg, 1, 2);
        appendBe(dimg, uint32_t(rows * columns), 2);
        // Every cell refers to item 2, so a 3 × 4 grid costs twelve references of two bytes. The
        // reference count has 16 bits, so rows × columns must not exceed 65535.
        for (int i = 0; i < rows * columns; ++i)
            appendBe(dimg, 2, 2);
        const std::string iref = fullBox("iref", 0, 0, box("dimg", dimg));
        std::string iloc;
        iloc += char(0x44); // 4-byte offsets and lengths
        iloc += '\0'; // no base offsets
        appendBe(iloc, 2, 2);
        // The grid descriptor comes first in mdat and the coded picture directly after it, in the
        // same order as the file is joined at the end.
        const uint32_t extents[2][2] = { { mdatPayloadAt, uint32_t(descriptor.size()) },
            { mdatPayloadAt + uint32_t(descriptor.size()), uint32_t(tile.data.size()) } };
        for (int item = 0; item < 2; ++item) {
            appendBe(iloc, uint32_t(item + 1), 2);
            appendBe(iloc, 0, 2); // this file
            appendBe(iloc, 1, 2);
            appendBe(iloc, extents[item][0], 4);
            appendBe(iloc, extents[item][1], 4);
        }
        // The order matters, since properties are referred to by position counted from 1: the
        // decoder configuration is 1, the tile's size 2 and the grid's size 3.
        const std::string ipco = box("ipco",
            tile.hvcC + ispe(uint32_t(tile.width), uint32_t(tile.height))
                + ispe(ispeWidth, ispeHeight));
        std::string ipma;
        appendBe(ipma, 2, 4);
        appendBe(ipma, 1, 2);
        ipma += char(1);
        // The grid gets only property 3, its own declared size.
        ipma += char(3);
        appendBe(ipma, 2, 2);
        ipma += char(2);
        // The top bit marks the property as essential and the rest is index 1, the configuration
        // the decoder needs for the tile.
        ipma += char(0x81);
        ipma += char(2);
        const std::string iprp = box("iprp", ipco + fullBox("ipma", 0, 0, ipma));
        return fullBox("meta", 0, 0,
            fullBox("hdlr", 0, 0, hdlr) + fullBox("pitm", 0, 0, pitm) + fullBox("iinf", 0, 0, iinf)
                + iref + fullBox("iloc", 0, 0, iloc) + iprp);
    };
    std::string ftyp = "heic";
    appendBe(ftyp, 0, 4);
    ftyp += "mif1heic";
    const std::string head = box("ftyp", ftyp);
    // meta(0) serves only to measure the length; the 8 is the mdat box's own header.
    const uint32_t payloadAt = uint32_t(head.size() + meta(0).size() + 8);
    return head + meta(payloadAt) + box("mdat", descriptor + tile.data);
}

inline std::optional<HevcTile> hevcTile(const std::string& heic, int width, int height)
{
    HevcTile tile;
    tile.hvcC = findBox(heic, "hvcC");
    const std::string mdat = findBox(heic, "mdat");
    // Without a configuration box or any coded bytes there is nothing to build a grid from, and
    // callers get nullopt.
    if (tile.hvcC.empty() || mdat.size() <= 8)
        return std::nullopt;
    // The whole mdat payload counts as the coded picture, so the source file must hold only that
    // one. Width and height are taken from the caller and end up unchecked in the tile's size box.
    tile.data = mdat.substr(8);
    tile.width = width;
    tile.height = height;
    return tile;
}

// ----- BMP ----------------------------------------------------------------------------------

struct BmpHeader {
    uint32_t fileSize = 0; ///< 0 = the true size
    uint32_t headerSize = 40;
    int32_t width = 8;
    int32_t height = 4;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    uint32_t colorsUsed = 0;
};

inline std::string bmpFile(const BmpHeader& h, const std::string& palette, const std::string& data)
{
    std::string info;
    // Only a claim: the block written here is 40 bytes long whatever headerSize says.
    appendLe(info, h.headerSize, 4);
    appendLe(info, uint32_t(h.width), 4);
    // The cast keeps the bits of a negative height, which BMP uses for rows stored top-down.
    appendLe(info, uint32_t(h.height), 4);
    appendLe(info, 1, 2);
    appendLe(info, h.bits, 2);
    appendLe(info, h.compression, 4);
    appendLe(info, h.imageSize, 4);
    appendLe(info, 2835, 4);
    appendLe(info, 2835, 4);
    appendLe(info, h.colorsUsed, 4);
    appendLe(info, 0, 4);
    // Calculated from what is really written, 14 bytes of file header included: a 16-byte palette
    // gives 14 + 40 + 16 = 70. The offset thus stays right when the other fields lie.
    const uint32_t offset = uint32_t(14 + info.size() + palette.size());
    std::string out = "BM";
    appendLe(out, h.fileSize ? h.fileSize : offset + uint32_t(data.size()), 4);
    appendLe(out, 0, 4);
    appendLe(out, offset, 4);
    return out + info + palette + data;
}

/// Rows of 8 blue-green-red pixels, bottom-up, each a whole number of 4-byte words already.
inline std::string rgbRows(int height) { return std::string(size_t(height) * 8 * 3, '\x40'); }

// ----- RAW ----------------------------------------------------------------------------------

/// The fixture DNG (little-endian) with its CFA's ImageWidth and ImageLength rewritten: the CFA
/// is the first SubIFD of IFD0.
inline std::string dngClaimingSensor(const std::string& dng, uint32_t width, uint32_t height)
{
    // Walks one directory, a two-byte count followed by 12-byte entries, and returns the position
    // of the matching entry. A missing tag throws, so a wrong fixture is noticed instead of being
    // patched in the wrong place.
    auto entryOf = [&](size_t ifd, uint16_t tag) -> size_t {
        for (size_t i = 0, n = getLe(dng, ifd, 2); i < n; ++i)
            if (getLe(dng, ifd + 2 + 12 * i, 2) == tag)
                return ifd + 2 + 12 * i;
        throw std::runtime_error("tag not found");
    };
    // Bytes 4 to 7 of the file locate IFD0, and the value field of its tag 330 is read as the
    // position of the sub-directory. That holds when the tag lists a single one, as one four-byte
    // offset fits in the entry.
    const size_t cfa = getLe(dng, entryOf(getLe(dng, 4, 4), 330) + 8, 4);
    std::string out = dng;
    for (auto [tag, value] : { std::pair { 256, width }, std::pair { 257, height } }) {
        const size_t entry = entryOf(cfa, uint16_t(tag));
        // Type 3 is a 16-bit short, so only two bytes are replaced and a larger claim loses its
        // high bits. Any other type is treated as four bytes wide.
        const int bytes = getLe(dng, entry + 2, 2) == 3 ? 2 : 4;
        for (int i = 0; i < bytes; ++i)
            out[entry + 8 + size_t(i)] = char((value >> (8 * i)) & 0xFF);
    }
    return out;
}

// ----- JSON ---------------------------------------------------------------------------------

inline std::string nestedArrays(std::size_t depth, const std::string& inside = "")
{
    // Depth 3 around "1" gives [[[1]]]; the text grows by just two bytes per level.
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

} // namespace norvane::test::hostile
