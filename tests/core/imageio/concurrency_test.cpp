/*
 * Decodes a set of files in several formats on one thread to get reference pixels, then has eight
 * threads decode them again, three rounds each, and compares the bytes. The threads share the path
 * list, the options and the references read-only; the mismatch counter is the one thing they write
 * together.
 */
#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageSource.h"

#include <atomic>
#include <thread>

namespace norvane {
namespace {

    using namespace test;

    // A null image becomes an empty vector, so two failed decodes would compare equal; the last
    // loop of the test rules that out by refusing empty references.
    std::vector<uint8_t> bytesOf(const Image& image)
    {
        return image.isNull()
            ? std::vector<uint8_t> {}
            : std::vector<uint8_t>(image.bits(), image.bits() + image.byteCount());
    }

    // Separate sources on separate threads share only the libraries' one-time set-up and the colour
    // transform cache; every thread must get exactly what one thread alone gets.
    TEST(Concurrency, SeparateSourcesDecodeIdenticallyOnManyThreads)
    {
        TempDir dir;
        JpegOptions p3;
        p3.width = 400;
        p3.height = 300;
        p3.displayP3Profile = true;
        p3.exif.make = "Canon";
        p3.exif.orientation = 6;
        std::vector<std::string> paths {
            makeJpeg(dir.file("p3.jpg"), p3),
            makePng(
                dir.file("a.png"), { .width = 300, .height = 200, .bitDepth = 16, .alpha = true }),
            makeTiff(dir.file("a.tif"), { .width = 300, .height = 200 }),
            makeWebp(dir.file("a.webp"), { .width = 300, .height = 200 }),
            makeBmp(dir.file("a.bmp"), { .width = 300, .height = 200 }),
            makeDng(dir.file("a.dng")),
        };
        // HEIC takes part only where makeHeic can write one; its runtime_error just leaves the
        // format out.
        try {
            paths.push_back(makeHeic(dir.file("a.heic"), { .width = 300, .height = 200 }));
        } catch (const std::runtime_error&) {
        }
        const DecodeOptions options[]
            = { {}, { .maxPixelSize = 100, .useEmbeddedThumbnail = true } };
        // Flat table, path by path: with two options, path 3 with option 1 is at 3 × 2 + 1 = 7.
        std::vector<std::vector<uint8_t>> expected;
        for (const std::string& path : paths)
            for (const DecodeOptions& o : options)
                expected.push_back(bytesOf(ImageSource::decodeFile(path, o)));

        std::atomic<int> mismatches { 0 };
        std::vector<std::thread> threads;
        // t is captured by value because the loop goes on changing it.
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < 3; ++round)
                    for (size_t i = 0; i < paths.size(); ++i) {
                        // Threads start at different files, so different decoders run at the same
                        // time; with 7 paths, threads 0 and 7 begin on the same one.
                        const size_t p = (i + size_t(t)) % paths.size();
                        auto source = ImageSource::open(paths[p]);
                        if (!source) {
                            ++mismatches;
                            continue;
                        }
                        (void)source->exif();
                        for (size_t o = 0; o < std::size(options); ++o)
                            if (bytesOf(source->decode(options[o]))
                                != expected[p * std::size(options) + o])
                                ++mismatches;
                    }
            });
        // Joining comes first: the threads use locals by reference, and the count is final only
        // after it.
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(mismatches.load(), 0);
        for (const auto& e : expected)
            EXPECT_FALSE(e.empty());
    }

} // namespace
} // namespace norvane
