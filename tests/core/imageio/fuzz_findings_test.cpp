// The fuzzer's findings, replayed: tiny files whose headers make a library allocate gigabytes or
// work for seconds. Each must end in a clear failure, and no single allocation on the way may be
// large; outside sanitizer builds every allocation of the process is metered for that.

#include "FuzzFindings.h"
#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageSource.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <utility>
#include <zlib.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NORVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NORVANE_SANITIZED 1
#endif
#endif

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

    struct Finding {
        const char* what;
        std::string_view bytes;
        std::string name; ///< what the fuzzer called it: a RAW name sends TIFF bytes to LibRaw
    };

    std::vector<Finding> findings()
    {
        using namespace fuzzfindings;
        return {
            { "PNG, zTXt of 2 GiB", bytesOf(pngZtxtClaiming2GiB), "" },
            { "PNG, eXIf of 1 GiB", bytesOf(pngExifClaiming1GiB), "" },
            { "PNG, eXIf of 1.9 GB", bytesOf(pngExifClaiming1900MiB), "" },
            { "PNG, eXIf of 1.2 GB", bytesOf(pngExifClaiming1200MiB), "" },
            { "RAW, 42147 x 3852 in 1 KB", bytesOf(rawTiffClaiming42147x3852), "input.dng" },
            { "RAW, 42147 x 3852 in 1 KB, no RAW name", bytesOf(rawTiffClaiming42147x3852), "" },
            { "RAW, QuickTake 200", bytesOf(rawQuickTake200Claiming28275x19557), "" },
            { "RAW, QuickTake 100", bytesOf(rawQuickTake100Claiming28001x26992), "" },
            { "HEIC, 8192 x 17152 grid", bytesOf(heicGridBehind32x24), "" },
            { "HEIC, 8192 x 16640 grid", bytesOf(heicOtherGridBehind32x24), "" },
        };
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

    ::testing::AssertionResult requestsStayedSmall(const AllocationMeter& meter)
    {
        if (meter.largest() && *meter.largest() > maxRequest)
            return ::testing::AssertionFailure()
                << "an allocation of " << (*meter.largest() >> 20) << " MiB was asked for";
        return ::testing::AssertionSuccess();
    }

    TEST(FuzzFindings, ClaimsTheBytesCannotBackAreRefusedWithoutLargeAllocations)
    {
        TempDir dir;
        for (const Finding& finding : findings()) {
            SCOPED_TRACE(finding.what);
            {
                AllocationMeter meter;
                auto source = ImageSource::openData(std::string(finding.bytes), finding.name);
                EXPECT_TRUE(nothingDecodes(source.get()));
                EXPECT_TRUE(requestsStayedSmall(meter));
            }
            // From a file, LibRaw reads through its own stream and sees the file's size.
            const std::string path = dir.file(finding.name.empty() ? "finding.bin" : finding.name);
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(finding.bytes.data(), std::streamsize(finding.bytes.size()));
            AllocationMeter meter;
            auto source = ImageSource::open(path);
            EXPECT_TRUE(nothingDecodes(source.get()));
            EXPECT_TRUE(requestsStayedSmall(meter));
        }
    }

    std::string readAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    uint32_t getLe(const std::string& s, size_t at, int bytes)
    {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | uint8_t(s.at(at + size_t(i)));
        return v;
    }

    /// The fixture DNG (little-endian) with its CFA's ImageWidth and ImageLength rewritten: the
    /// CFA is the first SubIFD of IFD0.
    std::string dngClaimingSensor(const std::string& dng, uint32_t width, uint32_t height)
    {
        auto entryOf = [&](size_t ifd, uint16_t tag) -> size_t {
            for (size_t i = 0, n = getLe(dng, ifd, 2); i < n; ++i)
                if (getLe(dng, ifd + 2 + 12 * i, 2) == tag)
                    return ifd + 2 + 12 * i;
            throw std::runtime_error("tag not found");
        };
        const size_t cfa = getLe(dng, entryOf(getLe(dng, 4, 4), 330) + 8, 4);
        std::string out = dng;
        for (auto [tag, value] : { std::pair { 256, width }, std::pair { 257, height } }) {
            const size_t entry = entryOf(cfa, uint16_t(tag));
            const int bytes = getLe(dng, entry + 2, 2) == 3 ? 2 : 4;
            for (int i = 0; i < bytes; ++i)
                out[entry + 8 + size_t(i)] = char((value >> (8 * i)) & 0xFF);
        }
        return out;
    }

    // A RAW whose header claims far more sensor than its bytes can hold is not developed (LibRaw
    // would allocate for the claim before finding the data missing), but the preview it carries
    // is still shown.
    TEST(FuzzFindings, RawClaimingAHugeSensorKeepsItsPreview)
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

    void putBe32(std::string& s, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s[at + size_t(i)] = char((v >> (8 * (3 - i))) & 0xFF);
    }

    std::string pngChunk(const std::string& type, const std::string& data)
    {
        std::string chunk(4, '\0');
        putBe32(chunk, 0, uint32_t(data.size()));
        chunk += type + data;
        const std::string crcOf = type + data;
        std::string crc(4, '\0');
        putBe32(crc, 0,
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(crcOf.data()), uInt(crcOf.size()))));
        return chunk + crc;
    }

    // The chunks the PNG reader skips unread are only those it has no use for: a file full of
    // text, EXIF and the like still decodes.
    TEST(FuzzFindings, PngWithSkippedChunksStillDecodes)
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

} // namespace
} // namespace norvane
