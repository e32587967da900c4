// Files built to make a reader allocate, loop, overflow or block, one table per format: headers
// that claim enormous pictures, grids of absurd size, bitmaps whose sizes lie, damaged copies of
// good files, the fuzzer's findings, and store, preset and XMP texts made to exhaust a parser.
// Each must end in a clear failure or the documented fallback, without a crash and without
// touching much memory.

#include "../store/StoreTestSupport.h"
#include "FuzzFindings.h"
#include "HostileInputSupport.h"
#include "TempDir.h"

#include "imageio/ImageSource.h"
#include "platform/Error.h"
#include "presets/PresetStore.h"
#include "presets/XMPPresetCodec.h"
#include "store/CatalogStore.h"
#include "store/JsonText.h"
#include "store/LuminanceStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <random>

#ifndef NORVANE_SANITIZED
// The C library's allocator under its own names: the definitions below stand in for the public
// ones in the whole test process (libraries included), note the size asked for, and hand over.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
std::atomic<bool> metering { false };
std::atomic<size_t> largestRequest { 0 };

void noteRequest(size_t size)
{
    if (!metering.load(std::memory_order_relaxed))
        return;
    size_t largest = largestRequest.load(std::memory_order_relaxed);
    while (size > largest && !largestRequest.compare_exchange_weak(largest, size)) { }
}
} // namespace

extern "C" void* malloc(size_t size) noexcept
{
    noteRequest(size);
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) noexcept
{
    noteRequest(size && count > SIZE_MAX / size ? SIZE_MAX : count * size);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, size_t size) noexcept
{
    noteRequest(size);
    return __libc_realloc(p, size);
}

extern "C" void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    noteRequest(size);
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    noteRequest(size);
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
#endif

namespace norvane {
namespace {

    using namespace test;
    using namespace test::hostile;

    // ----- How a hostile picture is probed ---------------------------------------------------

    /// The largest single request any of the fuzzer's findings may make: they claim pictures of
    /// hundreds of megapixels, and once asked for 1 to 2 GiB at a time.
    constexpr size_t maxRequest = size_t(64) << 20;

    /// The largest allocation requested while it lives, when this build can see them.
    class AllocationMeter {
    public:
#ifdef NORVANE_SANITIZED
        std::optional<size_t> largest() const { return std::nullopt; }
#else
        AllocationMeter()
        {
            largestRequest = 0;
            metering = true;
        }
        ~AllocationMeter() { metering = false; }
        std::optional<size_t> largest() const { return largestRequest.load(); }
#endif
    };

    ::testing::AssertionResult requestsStayedSmall(const AllocationMeter& meter)
    {
        if (meter.largest() && *meter.largest() > maxRequest)
            return ::testing::AssertionFailure()
                << "an allocation of " << (*meter.largest() >> 20) << " MiB was asked for";
        return ::testing::AssertionSuccess();
    }

    /// Everything the fuzz harness does with a source, then a full-size decode: any picture that
    /// comes out is a failure.
    ::testing::AssertionResult nothingDecodes(ImageSource* source)
    {
        if (!source)
            return ::testing::AssertionSuccess();
        (void)source->exif();
        DecodeOptions small;
        small.maxPixelSize = 64;
        DecodeOptions embedded = small;
        embedded.useEmbeddedThumbnail = true;
        for (const DecodeOptions& options : { small, embedded, DecodeOptions {} }) {
            const Image image = source->decode(options);
            if (!image.isNull())
                return ::testing::AssertionFailure()
                    << "a " << image.width() << " x " << image.height() << " picture came out"
                    << " of a source that says " << source->properties().width << " x "
                    << source->properties().height;
        }
        return ::testing::AssertionSuccess();
    }

    enum class Probe {
        /// Opened and decoded in a child, in full and at 360 px: nothing comes out, and the
        /// child's peak resident size grows little.
        childMemory,
        /// Opened from its bytes and from a file in this process: nothing comes out, whatever is
        /// asked of the source, and no single allocation on the way is large.
        allocations,
    };

    struct HostilePicture {
        const char* what;
        std::string bytes;
        Probe probe = Probe::childMemory;
        std::string name = {}; ///< the file's name: a RAW name sends TIFF bytes to LibRaw
    };

    HostilePicture finding(const char* what, std::string_view bytes, std::string name = {})
    {
        return { what, std::string(bytes), Probe::allocations, std::move(name) };
    }

    void expectRefused(const std::vector<HostilePicture>& table)
    {
        TempDir dir;
        for (const HostilePicture& c : table) {
            SCOPED_TRACE(c.what);
            if (c.probe == Probe::childMemory) {
                for (int maxPixelSize : { 0, 360 })
                    EXPECT_TRUE(refusedWithinBounds(decodeInChild(c.bytes, maxPixelSize, c.name)))
                        << "maxPixelSize " << maxPixelSize;
                continue;
            }
            {
                AllocationMeter meter;
                auto source = ImageSource::openData(c.bytes, c.name);
                EXPECT_TRUE(nothingDecodes(source.get()));
                EXPECT_TRUE(requestsStayedSmall(meter));
            }
            // From a file, LibRaw reads through its own stream and sees the file's size.
            const std::string path = dir.file(c.name.empty() ? "finding.bin" : c.name);
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(c.bytes.data(), std::streamsize(c.bytes.size()));
            AllocationMeter meter;
            auto source = ImageSource::open(path);
            EXPECT_TRUE(nothingDecodes(source.get()));
            EXPECT_TRUE(requestsStayedSmall(meter));
        }
    }

    // ----- JPEG ------------------------------------------------------------------------------

    TEST(HostileInput, JpegClaimsAreRefused)
    {
        expectRefused({
            // Under the cap, so it opens, but the data runs out at once: nothing may be
            // allocated for the whole claim.
            { "a header claiming 900 Mpx over 64 x 48 of data", jpegClaiming(30000, 30000) },
        });
    }

    // ----- PNG -------------------------------------------------------------------------------

    TEST(HostileInput, PngClaimsAreRefused)
    {
        EXPECT_EQ(ImageSource::openData(pngClaiming(100000, 100000, 8, 2, false)), nullptr);
        TempDir dir;
        const std::string png = readAll(makePng(dir.file("a.png")));
        using namespace fuzzfindings;
        expectRefused({
            { "a real file's header claiming 900 Mpx", pngResized(png, 30000, 30000) },
            { "a real file's header claiming 10 gigapixels, above the cap",
                pngResized(png, 100000, 100000) },
            { "900 Mpx RGB", pngClaiming(30000, 30000, 8, 2, false) },
            { "900 Mpx 16-bit RGBA", pngClaiming(30000, 30000, 16, 6, false) },
            { "900 Mpx 16-bit RGBA interlaced", pngClaiming(30000, 30000, 16, 6, true) },
            { "a gigapixel a million wide", pngClaiming(1'000'000, 1000, 8, 6, false) },
            finding("found: zTXt of 2 GiB", bytesOf(pngZtxtClaiming2GiB)),
            finding("found: eXIf of 1 GiB", bytesOf(pngExifClaiming1GiB)),
            finding("found: eXIf of 1.9 GB", bytesOf(pngExifClaiming1900MiB)),
            finding("found: eXIf of 1.2 GB", bytesOf(pngExifClaiming1200MiB)),
        });
    }

    // The chunks the PNG reader skips unread are only those it has no use for: a file full of
    // text, EXIF and the like still decodes.
    TEST(HostileInput, PngWithSkippedChunksStillDecodes)
    {
        TempDir dir;
        std::string png = readAll(makePng(dir.file("a.png")));
        ASSERT_GT(png.size(), 33u);
        const std::string exif = std::string("MM\0*\0\0\0\x08\0\0", 10);
        std::string compressed(64, '\0');
        uLongf length = uLongf(compressed.size());
        const std::string text(200, 'x');
        ASSERT_EQ(compress(reinterpret_cast<Bytef*>(compressed.data()), &length,
                      reinterpret_cast<const Bytef*>(text.data()), uLong(text.size())),
            Z_OK);
        compressed.resize(length);
        const std::string extra = pngChunk("tEXt", std::string("Comment\0hello", 13))
            + pngChunk("zTXt", std::string("Comment\0\0", 9) + compressed)
            + pngChunk("iTXt", std::string("Comment\0\0\0\0\0hello", 17)) + pngChunk("eXIf", exif)
            + pngChunk("tIME", std::string("\x07\xE8\x01\x02\x03\x04\x05", 7))
            + pngChunk("pHYs", std::string(9, '\x01'));
        png.insert(33, extra); // right after IHDR
        auto source = ImageSource::openData(png);
        ASSERT_TRUE(source);
        EXPECT_TRUE(showsPattern(source->decode()));
        EXPECT_TRUE(showsPattern(source->decode({ .maxPixelSize = 32 })));
    }

    // ----- TIFF ------------------------------------------------------------------------------

    TEST(HostileInput, TiffClaimsAreRefused)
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

        expectRefused({
            { "900 Mpx in one strip", tiffFile({ .width = 30000, .height = 30000 }) },
            { "900 Mpx in strips of 1000 rows",
                tiffFile({ .width = 30000, .height = 30000, .rowsPerStrip = 1000 }) },
            { "900 Mpx in 4096-pixel tiles",
                tiffFile({ .width = 30000, .height = 30000, .tileSize = 4096 }) },
            { "a strip claiming 4 GiB", tiffFile({ .claimedBytes = UINT32_MAX }) },
            { "one row of a gigapixel", tiffFile({ .width = 1'000'000'000, .height = 1 }) },
            { "one column of a gigapixel", tiffFile({ .width = 1, .height = 1'000'000'000 }) },
        });
    }

    // ----- BMP -------------------------------------------------------------------------------

    TEST(HostileInput, BmpSizesThatLieAreRefused)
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
        const std::string endOfBitmap("\0\1", 2);
        expectRefused({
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
        });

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

    // ----- HEIF ------------------------------------------------------------------------------

    TEST(HostileInput, HeifClaimsAndAbsurdGridsAreRefused)
    {
        // The fuzzer's findings need no encoder.
        using namespace fuzzfindings;
        expectRefused({
            finding("found: 8192 x 17152 grid", bytesOf(heicGridBehind32x24)),
            finding("found: 8192 x 16640 grid", bytesOf(heicOtherGridBehind32x24)),
        });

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

        expectRefused({
            { "ispe of 900 Mpx over a 64 x 48 picture", claiming(30000, 30000) },
            { "a 10-gigapixel grid", heifGrid(*tile, 2, 2, 100000, 100000, 100000, 100000) },
            // libheif sizes the grid by the grid's own output size; the ispe box says little.
            { "a grid of 900 Mpx that its ispe calls 128 x 96",
                heifGrid(*tile, 2, 2, 30000, 30000, 128, 96) },
            { "a grid of 100 Mpx that its ispe calls 128 x 96",
                heifGrid(*tile, 2, 2, 10000, 10000, 128, 96) },
        });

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

    // ----- RAW -------------------------------------------------------------------------------

    TEST(HostileInput, RawClaimsAreRefused)
    {
        using namespace fuzzfindings;
        expectRefused({
            finding("found: 42147 x 3852 in 1 KB", bytesOf(rawTiffClaiming42147x3852), "input.dng"),
            finding("found: 42147 x 3852 in 1 KB, no RAW name", bytesOf(rawTiffClaiming42147x3852)),
            finding("found: QuickTake 200", bytesOf(rawQuickTake200Claiming28275x19557)),
            finding("found: QuickTake 100", bytesOf(rawQuickTake100Claiming28001x26992)),
        });
    }

    // A RAW whose header claims far more sensor than its bytes can hold is not developed (LibRaw
    // would allocate for the claim before finding the data missing), but the preview it carries
    // is still shown.
    TEST(HostileInput, RawClaimingAHugeSensorKeepsItsPreview)
    {
        TempDir dir;
        const std::string dng = readAll(makeDng(dir.file("a.dng")));
        const std::string claiming = dngClaimingSensor(dng, 20000, 15000);
        AllocationMeter meter;
        auto source = ImageSource::openData(claiming, "a.dng");
        ASSERT_TRUE(source);
        EXPECT_EQ(source->properties().width, 20000);
        EXPECT_TRUE(source->decode({ .maxPixelSize = 360 }).isNull());
        EXPECT_TRUE(source->decode().isNull());
        const Image preview = source->decode({ .maxPixelSize = 360, .useEmbeddedThumbnail = true });
        EXPECT_EQ(preview.width(), 32);
        EXPECT_TRUE(showsPattern(preview));
        EXPECT_TRUE(requestsStayedSmall(meter));
        // The builder's control: the size it found is the one the fixture has.
        auto same = ImageSource::openData(dngClaimingSensor(dng, 64, 48), "a.dng");
        ASSERT_TRUE(same);
        EXPECT_TRUE(showsPattern(same->decode(), 48));
    }

    // ----- Every picture format, damaged -------------------------------------------------------

    // Damaged copies of valid files of every format: whatever comes out, nothing crashes, hangs or
    // throws (run it under AddressSanitizer to see reads out of bounds).
    TEST(HostileInput, DamagedFilesOfEveryFormatAreSurvived)
    {
        TempDir dir;
        JpegOptions jpeg;
        jpeg.exif.orientation = 6;
        jpeg.thumbnailWidth = 32;
        jpeg.thumbnailHeight = 24;
        struct Sample {
            std::string bytes;
            std::string name;
        };
        std::vector<Sample> samples {
            { readAll(makeJpeg(dir.file("a.jpg"), jpeg)), "a.jpg" },
            { readAll(makePng(
                  dir.file("a.png"), { .width = 48, .height = 32, .bitDepth = 16, .alpha = true })),
                "a.png" },
            { readAll(makeTiff(dir.file("a.tif"),
                  { .width = 48, .height = 32, .bitsPerSample = 16, .orientation = 5 })),
                "a.tif" },
            { readAll(makeWebp(dir.file("a.webp"))), "a.webp" },
            { readAll(makeBmp(
                  dir.file("a.bmp"), { .width = 48, .height = 32, .kind = BmpKind::palette8 })),
                "a.bmp" },
            { readAll(makeDng(dir.file("a.dng"))), "a.dng" },
        };
        try {
            samples.push_back({ readAll(makeHeic(dir.file("a.heic"))), "a.heic" });
        } catch (const std::runtime_error&) {
            // no HEVC encoder here
        }
        std::mt19937 random(20240611);
        for (const Sample& sample : samples) {
            SCOPED_TRACE(sample.name);
            for (int round = 0; round < 60; ++round) {
                std::string bytes = sample.bytes;
                switch (random() % 4) {
                case 0: // a few flipped bytes
                    for (int i = 0, n = 1 + int(random() % 8); i < n; ++i)
                        bytes[random() % bytes.size()] ^= char(1 + random() % 255);
                    break;
                case 1: // cut short
                    bytes.resize(random() % bytes.size());
                    break;
                case 2: { // a run overwritten, headers included
                    const size_t at = random() % bytes.size();
                    for (size_t i = at; i < std::min(bytes.size(), at + 1 + random() % 64); ++i)
                        bytes[i] = char(random());
                    break;
                }
                default: // a header field set to an extreme
                    bytes[std::min<size_t>(bytes.size() - 1, 4 + random() % 64)] = char(0xFF);
                    break;
                }
                auto source = ImageSource::openData(bytes, sample.name);
                if (!source)
                    continue;
                (void)source->exif();
                (void)source->decode();
                DecodeOptions small;
                small.maxPixelSize = 24;
                small.useEmbeddedThumbnail = true;
                const Image image = source->decode(small);
                if (!image.isNull()) {
                    EXPECT_LE(std::max(image.width(), image.height()), 24);
                }
            }
        }
    }

    // ----- JSON: the parser's limits, the catalog and the caches -------------------------------

    /// A file of this many bytes that takes no room on disk.
    void makeSparseFile(const std::string& path, off_t size)
    {
        writeBytes(path, "{");
        ASSERT_EQ(::truncate(path.c_str(), size), 0);
    }

    struct HostileFile {
        const char* label;
        std::function<void(const std::string& path)> make;
    };

    /// JSON files that no store should try to read whole or parse to the end.
    std::vector<HostileFile> filesNoParserShouldTake()
    {
        return {
            { "a 1 GiB file, refused before it is read",
                [](const std::string& path) { makeSparseFile(path, off_t(1) << 30); } },
            { "a million nested arrays",
                [](const std::string& path) { writeBytes(path, nestedArrays(1'000'000)); } },
        };
    }

    TEST(HostileInput, JsonDepthAndValueCountAreCheckedOutsideStrings)
    {
        struct Case {
            const char* label;
            std::string text;
            jsontext::Limits limits;
            bool parses;
        };
        const std::vector<Case> cases {
            { "as deep as allowed", nestedArrays(64), {}, true },
            { "one level deeper", nestedArrays(65), {}, false },
            { "a million levels", nestedArrays(1'000'000), {}, false },
            { "brackets inside a string", "[\"[[[[{{{{\"]", { .maxDepth = 1 }, true },
            { "an escaped quote keeps the string open", R"(["\"[[[[", "]]"])", { .maxDepth = 1 },
                true },
            { "values up to the count", "[1,2,3]", { .maxValues = 3 }, true },
            { "one value more", "[1,2,3,4]", { .maxValues = 3 }, false },
            // Each bracket and each comma counts: "[{},{}]" counts four.
            { "empty containers count", "[{},{}]", { .maxValues = 4 }, true },
            { "and one more of them", "[{},{},{}]", { .maxValues = 4 }, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            EXPECT_EQ(jsontext::parse(c.text, c.limits).has_value(), c.parses);
        }
    }

    // Each hostile file reads as empty, quickly and within bounded memory; the catalog, which
    // holds the user's work, is moved aside whole rather than overwritten later.
    TEST(HostileInput, StoreFilesReadAsEmptyAndTheCatalogIsKeptAside)
    {
        std::vector<HostileFile> cases = filesNoParserShouldTake();
        cases.push_back({ "deep nesting inside an edit", [](const std::string& path) {
                             writeBytes(path,
                                 R"({"version":2,"edits":{"/a.jpg":{"exposure":)"
                                     + nestedArrays(100, "1") + "}}}");
                         } });
        for (const HostileFile& c : cases) {
            SCOPED_TRACE(c.label);
            TempDir dir;
            const std::string catalog = dir.file("catalog.json");
            c.make(catalog);
            struct stat before { };
            ASSERT_EQ(::stat(catalog.c_str(), &before), 0);
            EXPECT_EQ(CatalogStore(catalog).loadSnapshot(), CatalogSnapshot {});
            const auto entries = folderEntries(dir.path());
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].rfind("catalog.json.unreadable-", 0), 0u) << entries[0];
            struct stat after { };
            ASSERT_EQ(::stat(dir.file(entries[0]).c_str(), &after), 0);
            EXPECT_EQ(after.st_size, before.st_size);

            const std::string cache = dir.file("luminance.json");
            c.make(cache);
            EXPECT_TRUE(LuminanceStore(cache).load().empty());
        }
    }

    // ----- JSON: the preset library ------------------------------------------------------------

    // Each hostile file gives the empty library at once, within bounded memory, and is moved
    // aside whole so that the next save cannot destroy what it might hold.
    TEST(HostileInput, PresetFilesGiveTheEmptyLibraryAndAreKeptAside)
    {
        std::vector<HostileFile> cases = filesNoParserShouldTake();
        cases.push_back({ "a pipe, which would block a read",
            [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); } });
        for (const HostileFile& c : cases) {
            SCOPED_TRACE(c.label);
            TempDir dir;
            const std::string path = dir.file(PresetStore::fileName);
            c.make(path);
            EXPECT_EQ(PresetStore(path).load(), PresetLibrary {});
            const auto names = folderEntries(dir.path());
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0].rfind("presets.json.unreadable-", 0), 0u) << names[0];
        }
    }

    // ----- XMP presets -------------------------------------------------------------------------

    std::string billionLaughs()
    {
        std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
        for (int level = 1; level <= 9; ++level) {
            std::string previous = level == 1 ? "lol" : "lol" + std::to_string(level - 1);
            xml += " <!ENTITY lol" + std::to_string(level) + " \"";
            for (int i = 0; i < 10; ++i)
                xml += "&" + previous + ";";
            xml += "\">\n";
        }
        return xml + "]>\n<lolz crs:Exposure2012=\"1\" crs:Name=\"&lol9;\">&lol9;</lolz>";
    }

    // No entity is ever read from outside the file, and none is expanded: a document that needs
    // one fails to parse, at once.
    TEST(HostileInput, XmpPresetEntitiesAreNeverReadNorExpanded)
    {
        struct Case {
            const char* label;
            std::string xml;
        };
        const std::vector<Case> cases {
            { "an external entity",
                "<!DOCTYPE x [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>\n"
                "<x crs:Exposure2012=\"1\" crs:Name=\"&xxe;\"/>" },
            { "a billion laughs", billionLaughs() },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            EXPECT_THROW(XMPPresetCodec::read(c.xml, std::nullopt), XMPPresetCodec::ParseError);
        }

        // An external DTD is not fetched either; the document still reads.
        const std::string withDtd = "<!DOCTYPE x SYSTEM \"file:///etc/passwd\">\n"
                                    "<x crs:Exposure2012=\"1\" crs:Name=\"n\"/>";
        XMPPreset preset = XMPPresetCodec::read(withDtd, std::nullopt);
        EXPECT_EQ(preset.name, "n");
        EXPECT_EQ(preset.edit.exposure, 1);
    }

} // namespace
} // namespace norvane
