/*
 * Gives ImageSource malformed pictures held in memory and checks that they end in a null result
 * or, for thumbnails of damaged files, an image within the requested size. One test rewrites the
 * size fields in the headers of small valid JPEG and PNG files; the other damages samples of
 * several formats with a seeded generator. Fixture files are loaded whole by readAll, and only the
 * byte strings are changed after that. A null source passes in both tests, because refusing on
 * opening is as good an outcome as a failed decode.
 */
#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageSource.h"

#include <fstream>
#include <random>
#include <zlib.h>

namespace norvane {
namespace {

    using namespace test;

    // A path that cannot be opened gives an empty string, not an error. The damage loop divides by
    // the sample's size, so its samples must not be empty.
    std::string readAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Overwrites bytes in place, most significant first, and never grows the string, so at + bytes
    // must lie within it. With two bytes, 30000 (0x7530) is stored as 0x75, 0x30.
    void putBe(std::string& s, size_t at, uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            s[at + size_t(i)] = char((v >> (8 * (bytes - 1 - i))) & 0xFF);
    }

    // A small, valid file whose header is rewritten to claim a picture of 900 megapixels: under the
    // cap, so it opens, but the data runs out at once. Nothing may be allocated for the whole
    // claim.
    std::string jpegClaiming(int width, int height)
    {
        std::vector<uint8_t> pixels = patternPixels(64, 48);
        std::string jpeg
            = *ImageDestination::encodeJpeg(Image::fromPixels(64, 48, std::move(pixels)), 0.9);
        // After the two marker bytes come a two-byte length and one byte of precision, which puts
        // the height at +5 and the width at +7.
        const size_t sof = jpeg.find("\xFF\xC0");
        putBe(jpeg, sof + 5, uint32_t(height), 2);
        putBe(jpeg, sof + 7, uint32_t(width), 2);
        return jpeg;
    }

    std::string pngClaiming(const std::string& png, uint32_t width, uint32_t height)
    {
        std::string out = png;
        putBe(out, 16, width, 4);
        putBe(out, 20, height, 4);
        // The checksum covers the chunk type and the 13 bytes of IHDR data, 17 in all from offset
        // 12, and is stored right behind them at 29. Left stale, it could get the file rejected
        // for its checksum before the claimed size matters.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + 12), 17);
        putBe(out, 29, uint32_t(crc), 4);
        return out;
    }

    TEST(HostileInput, HeadersClaimingHugePicturesGiveNothingQuickly)
    {
        TempDir dir;
        const std::string png = readAll(makePng(dir.file("a.png")));
        const std::string cases[] = {
            jpegClaiming(30000, 30000), pngClaiming(png, 30000, 30000),
            pngClaiming(png, 100000, 100000), // above the cap
        };
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            auto source = ImageSource::openData(cases[i]);
            if (!source)
                continue;
            for (int maxPixelSize : { 0, 360 })
                EXPECT_TRUE(source->decode({ .maxPixelSize = maxPixelSize }).isNull());
        }
    }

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
        // The fixed seed repeats the same damage on every run. The optional HEIC sample comes
        // last, so its absence does not shift the numbers drawn for the others.
        std::mt19937 random(20240611);
        for (const Sample& sample : samples) {
            SCOPED_TRACE(sample.name);
            for (int round = 0; round < 60; ++round) {
                std::string bytes = sample.bytes;
                switch (random() % 4) {
                case 0: // a few flipped bytes
                    // The XOR value lies between 1 and 255, never 0, so every flip alters the byte
                    // it hits.
                    for (int i = 0, n = 1 + int(random() % 8); i < n; ++i)
                        bytes[random() % bytes.size()] ^= char(1 + random() % 255);
                    break;
                case 1: // cut short
                    // The new length is at most one less than the old and may be 0, so empty input
                    // is covered too.
                    bytes.resize(random() % bytes.size());
                    break;
                case 2: { // a run overwritten, headers included
                    const size_t at = random() % bytes.size();
                    for (size_t i = at; i < std::min(bytes.size(), at + 1 + random() % 64); ++i)
                        bytes[i] = char(random());
                    break;
                }
                default: // a header field set to an extreme
                    // Offsets run from 4 to 67, clamped to the last byte, which leaves the first
                    // four bytes of the signature alone.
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
                // The JPEG sample's embedded thumbnail is 32 pixels wide, so the limit of 24 must
                // hold even when that thumbnail is used.
                if (!image.isNull()) {
                    EXPECT_LE(std::max(image.width(), image.height()), 24);
                }
            }
        }
    }

} // namespace
} // namespace norvane
