// Files built to make a decoder allocate, loop or overflow: headers that claim enormous pictures,
// HEIF grids of absurd size and bitmaps whose sizes lie. Each must give a clear failure (no source
// or a null image) without a crash, and without touching much memory: the decode runs in a child
// process whose peak resident size is measured.

#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageSource.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <zlib.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NORVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NORVANE_SANITIZED 1
#endif
#endif

namespace norvane {
namespace {

    using namespace test;

    /// What a decode touched beyond the process it started in: a sanitizer's own bookkeeping
    /// would swamp the figure, so there only the outcome is checked.
    constexpr long maxGrowthKiB = 256 * 1024;

    struct Outcome {
        bool opened = false;
        bool decoded = false;
        long grewKiB = 0; ///< growth of the peak resident size during open and decode
        bool exitedNormally = true;
    };

    long peakResidentKiB()
    {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    Outcome decodeHere(const std::string& bytes, int maxPixelSize)
    {
        Outcome outcome;
        const long before = peakResidentKiB();
        if (auto source = ImageSource::openData(bytes)) {
            outcome.opened = true;
            DecodeOptions options;
            options.maxPixelSize = maxPixelSize;
            options.maxThreads = 1;
            outcome.decoded = !source->decode(options).isNull();
        }
        outcome.grewKiB = peakResidentKiB() - before;
        return outcome;
    }

    /// Opens and decodes in a forked child (single-threaded there), so that neither a crash nor
    /// the memory a decode touches reaches the test process.
    Outcome decodeInChild(const std::string& bytes, int maxPixelSize = 0)
    {
#ifdef NORVANE_SANITIZED
        Outcome outcome = decodeHere(bytes, maxPixelSize);
        outcome.grewKiB = 0;
        return outcome;
#else
        int fds[2];
        if (pipe(fds) != 0)
            return { .exitedNormally = false };
        const pid_t child = fork();
        if (child == 0) {
            ::close(fds[0]);
            const Outcome outcome = decodeHere(bytes, maxPixelSize);
            const ssize_t written = ::write(fds[1], &outcome, sizeof outcome);
            _exit(written == ssize_t(sizeof outcome) ? 0 : 1);
        }
        ::close(fds[1]);
        Outcome outcome;
        const bool read = child > 0 && ::read(fds[0], &outcome, sizeof outcome) == sizeof outcome;
        ::close(fds[0]);
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
        outcome.exitedNormally = read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return outcome;
#endif
    }

    ::testing::AssertionResult refusedWithinBounds(const Outcome& outcome)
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

    std::string readAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void putLe(std::string& s, uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            s += char((v >> (8 * i)) & 0xFF);
    }
    void putBe(std::string& s, uint32_t v, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i)
            s += char((v >> (8 * i)) & 0xFF);
    }
    void setBe(std::string& s, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s[at + size_t(i)] = char((v >> (8 * (3 - i))) & 0xFF);
    }

    // ----- TIFF ------------------------------------------------------------------------------

    struct TiffLayout {
        uint32_t width = 64;
        uint32_t height = 48;
        uint32_t rowsPerStrip = 0; ///< 0 = one strip
        uint32_t tileSize = 0; ///< square tiles of this side instead of strips
        uint32_t claimedBytes = 0; ///< each strip's or tile's byte count; 0 = its true size
        std::string data = std::string(64, '\x80'); ///< what the file really holds
    };

    // Classic little-endian TIFF, 8-bit grey, uncompressed; every strip or tile points at the
    // same data.
    std::string tiffFile(const TiffLayout& layout)
    {
        const bool tiled = layout.tileSize > 0;
        const uint64_t rows = layout.rowsPerStrip ? layout.rowsPerStrip : layout.height;
        uint64_t pieces, pieceBytes;
        if (tiled) {
            const uint64_t across = (layout.width + layout.tileSize - 1) / layout.tileSize;
            const uint64_t down = (layout.height + layout.tileSize - 1) / layout.tileSize;
            pieces = across * down;
            pieceBytes = uint64_t(layout.tileSize) * layout.tileSize;
        } else {
            pieces = (layout.height + rows - 1) / rows;
            pieceBytes = rows * layout.width;
        }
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
            entries.insert(
                entries.begin() + 5, { 273, longType, uint32_t(pieces), one ? dataAt : offsetsAt });
            entries.push_back({ 277, shortType, 1, 1 });
            entries.push_back({ 278, longType, 1, uint32_t(rows) });
            entries.push_back({ 279, longType, uint32_t(pieces), one ? count : countsAt });
        }
        std::string out = "II*";
        out += '\0';
        putLe(out, ifdAt, 4);
        putLe(out, uint32_t(entries.size()), 2);
        for (const Entry& e : entries) {
            putLe(out, e.tag, 2);
            putLe(out, e.type, 2);
            putLe(out, e.count, 4);
            putLe(out, e.value, e.type == shortType && e.count == 1 ? 2 : 4);
            if (e.type == shortType && e.count == 1)
                putLe(out, 0, 2);
        }
        putLe(out, 0, 4);
        out.resize(arraysAt, '\0');
        if (!one) {
            for (uint64_t i = 0; i < pieces; ++i)
                putLe(out, dataAt, 4);
            for (uint64_t i = 0; i < pieces; ++i)
                putLe(out, count, 4);
        }
        out.resize(dataAt, '\0');
        return out + layout.data;
    }

    TEST(HostileInputs, TiffHeadersClaimingHugePictures)
    {
        // The builder's own control: a true small file reads.
        TiffLayout small;
        small.data = std::string(64 * 48, '\x80');
        const Outcome control = decodeInChild(tiffFile(small));
        ASSERT_TRUE(control.decoded);

        // As wide as any decoder accepts, and whole: it reads, a row at a time.
        TiffLayout wide;
        wide.width = 1'000'000;
        wide.height = 1;
        wide.data = std::string(wide.width, '\x80');
        const Outcome wideThumbnail = decodeInChild(tiffFile(wide), 360);
        EXPECT_TRUE(wideThumbnail.decoded);
        EXPECT_LE(wideThumbnail.grewKiB, maxGrowthKiB);

        // 10 gigapixels: refused on opening.
        TiffLayout huge;
        huge.width = huge.height = 100000;
        EXPECT_EQ(ImageSource::openData(tiffFile(huge)), nullptr);

        struct Case {
            const char* name;
            TiffLayout layout;
        };
        const Case cases[] = {
            { "900 Mpx in one strip", { .width = 30000, .height = 30000 } },
            { "900 Mpx in strips of 1000 rows",
                { .width = 30000, .height = 30000, .rowsPerStrip = 1000 } },
            { "900 Mpx in 4096-pixel tiles",
                { .width = 30000, .height = 30000, .tileSize = 4096 } },
            { "a strip claiming 4 GiB", { .claimedBytes = UINT32_MAX } },
            { "one row of a gigapixel", { .width = 1'000'000'000, .height = 1 } },
            { "one column of a gigapixel", { .width = 1, .height = 1'000'000'000 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string file = tiffFile(c.layout);
            for (int maxPixelSize : { 0, 360 })
                EXPECT_TRUE(refusedWithinBounds(decodeInChild(file, maxPixelSize)))
                    << "maxPixelSize " << maxPixelSize;
        }
    }

    // ----- PNG -------------------------------------------------------------------------------

    std::string pngChunk(const char* type, const std::string& body)
    {
        std::string chunk;
        putBe(chunk, uint32_t(body.size()), 4);
        std::string typed = std::string(type, 4) + body;
        chunk += typed;
        putBe(chunk,
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))),
            4);
        return chunk;
    }

    // A signature, an IHDR of the claimed size, one IDAT of a few compressed zero rows, IEND.
    std::string pngClaiming(
        uint32_t width, uint32_t height, int bitDepth, int colorType, bool interlaced)
    {
        std::string header;
        putBe(header, width, 4);
        putBe(header, height, 4);
        header += char(bitDepth);
        header += char(colorType);
        header += '\0';
        header += '\0';
        header += char(interlaced ? 1 : 0);
        const std::string zeros(4096, '\0');
        uLongf size = compressBound(uLong(zeros.size()));
        std::string idat(size, '\0');
        compress(reinterpret_cast<Bytef*>(idat.data()), &size,
            reinterpret_cast<const Bytef*>(zeros.data()), uLong(zeros.size()));
        idat.resize(size);
        return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header)
            + pngChunk("IDAT", idat) + pngChunk("IEND", "");
    }

    TEST(HostileInputs, PngHeadersClaimingHugePicturesTouchLittleMemory)
    {
        EXPECT_EQ(ImageSource::openData(pngClaiming(100000, 100000, 8, 2, false)), nullptr);
        struct Case {
            const char* name;
            std::string file;
        };
        const Case cases[] = {
            { "900 Mpx RGB", pngClaiming(30000, 30000, 8, 2, false) },
            { "900 Mpx 16-bit RGBA", pngClaiming(30000, 30000, 16, 6, false) },
            { "900 Mpx 16-bit RGBA interlaced", pngClaiming(30000, 30000, 16, 6, true) },
            { "a gigapixel a million wide", pngClaiming(1'000'000, 1000, 8, 6, false) },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (int maxPixelSize : { 0, 360 })
                EXPECT_TRUE(refusedWithinBounds(decodeInChild(c.file, maxPixelSize)))
                    << "maxPixelSize " << maxPixelSize;
        }
    }

    // ----- HEIF ------------------------------------------------------------------------------

    std::string box(const char* type, const std::string& body)
    {
        std::string out;
        putBe(out, uint32_t(8 + body.size()), 4);
        return out + std::string(type, 4) + body;
    }
    std::string fullBox(const char* type, int version, uint32_t flags, const std::string& body)
    {
        std::string head;
        putBe(head, uint32_t(version) << 24 | flags, 4);
        return box(type, head + body);
    }
    std::string ispe(uint32_t width, uint32_t height)
    {
        std::string body;
        putBe(body, width, 4);
        putBe(body, height, 4);
        return fullBox("ispe", 0, 0, body);
    }

    /// The whole box of this type that starts at or after `from` (a plain search: the fixture's
    /// files are small and hold each box once).
    std::string findBox(const std::string& file, const char* type, size_t from = 0)
    {
        const size_t at = file.find(type, from);
        if (at == std::string::npos || at < 4)
            return {};
        const auto* p = reinterpret_cast<const uint8_t*>(file.data() + at - 4);
        const uint32_t size
            = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        return file.substr(at - 4, size);
    }

    struct HevcTile {
        std::string hvcC; ///< the whole configuration box
        std::string data; ///< the coded picture, as it lies in the file
        int width = 0, height = 0;
    };

    /// A grid image item whose tiles are all the same coded picture: `rows` × `columns`
    /// references to one item. The grid declares outputWidth × outputHeight; the ispe box of the
    /// grid says ispeWidth × ispeHeight.
    std::string heifGrid(const HevcTile& tile, int rows, int columns, uint32_t outputWidth,
        uint32_t outputHeight, uint32_t ispeWidth, uint32_t ispeHeight)
    {
        std::string descriptor;
        descriptor += '\0'; // version
        descriptor += '\1'; // 32-bit sizes
        descriptor += char(rows - 1);
        descriptor += char(columns - 1);
        putBe(descriptor, outputWidth, 4);
        putBe(descriptor, outputHeight, 4);

        auto meta = [&](uint32_t mdatPayloadAt) {
            std::string hdlr(4, '\0');
            hdlr += "pict";
            hdlr += std::string(13, '\0');
            std::string pitm;
            putBe(pitm, 1, 2);
            auto infe = [](uint16_t id, const char* type) {
                std::string body;
                putBe(body, id, 2);
                putBe(body, 0, 2);
                body += std::string(type, 4);
                body += '\0';
                return fullBox("infe", 2, 0, body);
            };
            std::string iinf;
            putBe(iinf, 2, 2);
            iinf += infe(1, "grid") + infe(2, "hvc1");
            std::string dimg;
            putBe(dimg, 1, 2);
            putBe(dimg, uint32_t(rows * columns), 2);
            for (int i = 0; i < rows * columns; ++i)
                putBe(dimg, 2, 2);
            const std::string iref = fullBox("iref", 0, 0, box("dimg", dimg));
            std::string iloc;
            iloc += char(0x44); // 4-byte offsets and lengths
            iloc += '\0'; // no base offsets
            putBe(iloc, 2, 2);
            const uint32_t extents[2][2] = { { mdatPayloadAt, uint32_t(descriptor.size()) },
                { mdatPayloadAt + uint32_t(descriptor.size()), uint32_t(tile.data.size()) } };
            for (int item = 0; item < 2; ++item) {
                putBe(iloc, uint32_t(item + 1), 2);
                putBe(iloc, 0, 2); // this file
                putBe(iloc, 1, 2);
                putBe(iloc, extents[item][0], 4);
                putBe(iloc, extents[item][1], 4);
            }
            const std::string ipco = box("ipco",
                tile.hvcC + ispe(uint32_t(tile.width), uint32_t(tile.height))
                    + ispe(ispeWidth, ispeHeight));
            std::string ipma;
            putBe(ipma, 2, 4);
            putBe(ipma, 1, 2);
            ipma += char(1);
            ipma += char(3);
            putBe(ipma, 2, 2);
            ipma += char(2);
            ipma += char(0x81);
            ipma += char(2);
            const std::string iprp = box("iprp", ipco + fullBox("ipma", 0, 0, ipma));
            return fullBox("meta", 0, 0,
                fullBox("hdlr", 0, 0, hdlr) + fullBox("pitm", 0, 0, pitm)
                    + fullBox("iinf", 0, 0, iinf) + iref + fullBox("iloc", 0, 0, iloc) + iprp);
        };
        std::string ftyp = "heic";
        putBe(ftyp, 0, 4);
        ftyp += "mif1heic";
        const std::string head = box("ftyp", ftyp);
        const uint32_t payloadAt = uint32_t(head.size() + meta(0).size() + 8);
        return head + meta(payloadAt) + box("mdat", descriptor + tile.data);
    }

    std::optional<HevcTile> hevcTile(const std::string& heic, int width, int height)
    {
        HevcTile tile;
        tile.hvcC = findBox(heic, "hvcC");
        const std::string mdat = findBox(heic, "mdat");
        if (tile.hvcC.empty() || mdat.size() <= 8)
            return std::nullopt;
        tile.data = mdat.substr(8);
        tile.width = width;
        tile.height = height;
        return tile;
    }

    TEST(HostileInputs, HeifSizeClaimsAndAbsurdGrids)
    {
        TempDir dir;
        std::string heic;
        try {
            heic = readAll(makeHeic(dir.file("tile.heic"), { .width = 64, .height = 48 }));
        } catch (const std::runtime_error&) {
            GTEST_SKIP() << "libheif has no HEVC encoder";
        }
        const std::optional<HevcTile> tile = hevcTile(heic, 64, 48);
        ASSERT_TRUE(tile);

        // The builder's own control: a true 2 × 2 grid reads as the tile four times over.
        const std::string grid = heifGrid(*tile, 2, 2, 128, 96, 128, 96);
        auto source = ImageSource::openData(grid);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->properties().width, 128);
        const Image whole = source->decode();
        ASSERT_EQ(whole.width(), 128);
        EXPECT_TRUE(pixelNear(whole, 16, 12, { 255, 0, 0, 255 }, 40));
        EXPECT_TRUE(pixelNear(whole, 64 + 48, 48 + 36, { 255, 255, 255, 255 }, 40));

        // The picture's ispe boxes (libheif writes two) rewritten to claim far more than it
        // holds.
        auto claiming = [&](uint32_t width, uint32_t height) {
            std::string file = heic;
            for (size_t at = file.find("ispe"); at != std::string::npos;
                 at = file.find("ispe", at + 4)) {
                setBe(file, at + 8, width);
                setBe(file, at + 12, height);
            }
            return file;
        };
        EXPECT_EQ(ImageSource::openData(claiming(100000, 100000)), nullptr);

        struct Case {
            const char* name;
            std::string file;
        };
        const Case cases[] = {
            { "ispe of 900 Mpx over a 64 × 48 picture", claiming(30000, 30000) },
            { "a 10-gigapixel grid", heifGrid(*tile, 2, 2, 100000, 100000, 100000, 100000) },
            // libheif sizes the grid by the grid's own output size; the ispe box says little.
            { "a grid of 900 Mpx that its ispe calls 128 × 96",
                heifGrid(*tile, 2, 2, 30000, 30000, 128, 96) },
            { "a grid of 100 Mpx that its ispe calls 128 × 96",
                heifGrid(*tile, 2, 2, 10000, 10000, 128, 96) },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (int maxPixelSize : { 0, 360 })
                EXPECT_TRUE(refusedWithinBounds(decodeInChild(c.file, maxPixelSize)))
                    << "maxPixelSize " << maxPixelSize;
        }

        // Grids that crop their tiles, as cameras write them, still read: the guard against a
        // grid larger than declared must leave room for tiles larger than the picture.
        for (const auto& [rows, columns, width, height] :
            { std::array { 2, 2, 120, 90 }, std::array { 1, 1, 60, 40 } }) {
            SCOPED_TRACE(testing::Message() << rows << "x" << columns << " to " << width);
            const Image cropped
                = ImageSource::openData(heifGrid(*tile, rows, columns, uint32_t(width),
                                            uint32_t(height), uint32_t(width), uint32_t(height)))
                      ->decode();
            EXPECT_EQ(cropped.width(), width);
            EXPECT_EQ(cropped.height(), height);
        }

        // Tens of thousands of tile references, most of them outside the picture: whatever comes
        // of it, it is quick and small.
        const Outcome references = decodeInChild(heifGrid(*tile, 200, 200, 128, 96, 128, 96), 360);
        EXPECT_TRUE(references.exitedNormally);
        EXPECT_LE(references.grewKiB, maxGrowthKiB);
    }

    // ----- BMP -------------------------------------------------------------------------------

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

    std::string bmpFile(const BmpHeader& h, const std::string& palette, const std::string& data)
    {
        std::string info;
        putLe(info, h.headerSize, 4);
        putLe(info, uint32_t(h.width), 4);
        putLe(info, uint32_t(h.height), 4);
        putLe(info, 1, 2);
        putLe(info, h.bits, 2);
        putLe(info, h.compression, 4);
        putLe(info, h.imageSize, 4);
        putLe(info, 2835, 4);
        putLe(info, 2835, 4);
        putLe(info, h.colorsUsed, 4);
        putLe(info, 0, 4);
        const uint32_t offset = uint32_t(14 + info.size() + palette.size());
        std::string out = "BM";
        putLe(out, h.fileSize ? h.fileSize : offset + uint32_t(data.size()), 4);
        putLe(out, 0, 4);
        putLe(out, offset, 4);
        return out + info + palette + data;
    }

    /// Rows of 8 blue-green-red pixels, bottom-up, each a whole number of 4-byte words already.
    std::string rgbRows(int height) { return std::string(size_t(height) * 8 * 3, '\x40'); }

    TEST(HostileInputs, BitmapsWhoseSizesLie)
    {
        // Size fields the reader has no use for may lie without harm.
        struct Harmless {
            const char* name;
            std::string file;
        };
        std::string greys;
        for (int i = 0; i < 4; ++i)
            greys += std::string(3, char(i * 80)) + '\0';
        const Harmless harmless[] = {
            { "a file size of 4 GiB", bmpFile({ .fileSize = UINT32_MAX }, "", rgbRows(4)) },
            { "a file size of 1", bmpFile({ .fileSize = 1 }, "", rgbRows(4)) },
            { "an image size of 4 GiB", bmpFile({ .imageSize = UINT32_MAX }, "", rgbRows(4)) },
            { "4 billion palette colours",
                bmpFile({ .bits = 8, .colorsUsed = UINT32_MAX }, greys, std::string(32, '\2')) },
        };
        for (const Harmless& c : harmless) {
            SCOPED_TRACE(c.name);
            auto source = ImageSource::openData(c.file);
            ASSERT_TRUE(source);
            const Image image = source->decode();
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.width(), 8);
            EXPECT_EQ(image.height(), 4);
        }

        // Sizes that lie about the picture itself give nothing.
        std::string endOfBitmap("\0\1", 2);
        struct Case {
            const char* name;
            std::string file;
        };
        const Case cases[] = {
            { "a negative width", bmpFile({ .width = -8 }, "", rgbRows(4)) },
            { "the most negative height", bmpFile({ .height = INT32_MIN }, "", rgbRows(4)) },
            { "a header size of 4 GiB", bmpFile({ .headerSize = UINT32_MAX }, "", rgbRows(4)) },
            { "a header size beyond the file", bmpFile({ .headerSize = 124 }, "", "") },
            { "rows more than the file holds", bmpFile({ .height = 4000 }, "", rgbRows(4)) },
            // 32-bit rows 800 MB long: the row length overflows 32 bits when counted in bits.
            { "rows of 200 million pixels",
                bmpFile({ .width = 200'000'000, .height = 5, .bits = 32 }, "", rgbRows(4)) },
            { "a gigapixel row of 24-bit pixels",
                bmpFile({ .width = 1'000'000'000, .height = 1 }, "", rgbRows(4)) },
            { "a run-length row a gigapixel wide",
                bmpFile({ .width = 1'000'000'000, .height = 1, .bits = 8, .compression = 1 }, greys,
                    endOfBitmap) },
            // A few bytes that claim a canvas under the pixel cap but far beyond any real
            // run-length bitmap.
            { "a run-length canvas of 866 megapixels",
                bmpFile({ .width = 6144, .height = 141072, .bits = 8, .compression = 1 }, greys,
                    endOfBitmap) },
            { "a run-length picture of 10 gigapixels",
                bmpFile({ .width = 100000, .height = 100000, .bits = 8, .compression = 1 }, greys,
                    endOfBitmap) },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (int maxPixelSize : { 0, 360 })
                EXPECT_TRUE(refusedWithinBounds(decodeInChild(c.file, maxPixelSize)))
                    << "maxPixelSize " << maxPixelSize;
        }

        // Run-length data need not hold every row: a row as wide as any decoder accepts that
        // ends at once is a true, transparent picture, and its thumbnail costs a thumbnail's
        // memory.
        const Outcome thumbnail = decodeInChild(
            bmpFile({ .width = 1'000'000, .height = 2, .bits = 8, .compression = 1 }, greys,
                endOfBitmap),
            360);
        EXPECT_TRUE(thumbnail.decoded);
        EXPECT_LE(thumbnail.grewKiB, maxGrowthKiB);
    }

} // namespace
} // namespace norvane
