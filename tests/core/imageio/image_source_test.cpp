/*
 * Writes fixture files in many formats into a temporary folder, opens them through ImageSource by
 * path or from memory, and checks the reported properties and the decoded pixels. One table of
 * formats drives several tests, each looping over it and skipping a format that cannot be produced
 * on this machine. The remaining tests cover alpha, camera fields and damaged or foreign input.
 * Failure has two stages here: opening yields a null source when the content is not recognised as
 * a usable image, and decoding yields a null Image when the header is sound but the picture data
 * is not.
 */
#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageSource.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace norvane {
namespace {

    using namespace test;

    // Binary mode keeps the bytes exact, which the tests that cut files at a byte position depend
    // on. A path that cannot be opened gives an empty string, not an error.
    std::string readAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // One row of the format table. The name labels failures and also goes into file names, so it
    // has to be unique; the file name has to be unique too, because a test writes the fixtures of
    // all rows into one folder.
    struct FormatCase {
        const char* name;
        const char* fileName;
        ImageFormat format;
        // Takes the target path, width and height, writes the fixture there and returns the path
        // to open.
        std::function<std::string(const std::string&, int, int)> make;
        // Largest difference per channel accepted by the pattern check. Rows that leave it out get
        // 12; the lossy WebP and HEIC rows raise it to 24.
        int tolerance = 12;
    };

    std::vector<FormatCase> formatCases()
    {
        return {
            { "jpeg", "a.jpg", ImageFormat::jpeg,
                [](const std::string& p, int w, int h) {
                    JpegOptions o;
                    o.width = w;
                    o.height = h;
                    return makeJpeg(p, o);
                } },
            { "png", "a.png", ImageFormat::png,
                [](const std::string& p, int w, int h) {
                    return makePng(p, { .width = w, .height = h });
                } },
            { "png16", "a16.png", ImageFormat::png,
                [](const std::string& p, int w, int h) {
                    return makePng(p, { .width = w, .height = h, .bitDepth = 16 });
                } },
            { "tiff", "a.tif", ImageFormat::tiff,
                [](const std::string& p, int w, int h) {
                    return makeTiff(p, { .width = w, .height = h });
                } },
            { "tiff16", "a16.tiff", ImageFormat::tiff,
                [](const std::string& p, int w, int h) {
                    return makeTiff(p, { .width = w, .height = h, .bitsPerSample = 16 });
                } },
            { "webp", "a.webp", ImageFormat::webp,
                [](const std::string& p, int w, int h) {
                    return makeWebp(p, { .width = w, .height = h });
                },
                24 },
            { "webpLossless", "b.webp", ImageFormat::webp,
                [](const std::string& p, int w, int h) {
                    return makeWebp(p, { .width = w, .height = h, .lossless = true });
                } },
            { "bmp24", "a.bmp", ImageFormat::bmp,
                [](const std::string& p, int w, int h) {
                    return makeBmp(p, { .width = w, .height = h });
                } },
            { "bmp32", "b.bmp", ImageFormat::bmp,
                [](const std::string& p, int w, int h) {
                    return makeBmp(p, { .width = w, .height = h, .kind = BmpKind::rgb32 });
                } },
            { "bmpPalette", "c.bmp", ImageFormat::bmp,
                [](const std::string& p, int w, int h) {
                    return makeBmp(p, { .width = w, .height = h, .kind = BmpKind::palette8 });
                } },
            { "bmpTopDown", "d.bmp", ImageFormat::bmp,
                [](const std::string& p, int w, int h) {
                    return makeBmp(p, { .width = w, .height = h, .kind = BmpKind::rgb24TopDown });
                } },
            { "heic", "a.heic", ImageFormat::heif,
                [](const std::string& p, int w, int h) {
                    return makeHeic(p, { .width = w, .height = h });
                },
                24 },
        };
    }

    // HEIC fixtures need an HEVC encoder in libheif; without one that case is skipped.
    std::optional<std::string> tryMake(const FormatCase& c, const std::string& path, int w, int h)
    {
        try {
            return c.make(path, w, h);
        } catch (const std::runtime_error& e) {
            // For HEIC a runtime error is taken to mean that no encoder is present, and the empty
            // result tells the caller to skip the row. For the other formats the error goes on and
            // fails the test, so a broken fixture writer is not hidden.
            if (c.format == ImageFormat::heif)
                return std::nullopt;
            throw;
        }
    }

    TEST(ImageSource, EveryFormatOpensAndDecodesByItsContentNotItsName)
    {
        TempDir dir;
        for (const auto& c : formatCases()) {
            SCOPED_TRACE(c.name);
            const auto path = tryMake(c, dir.file(c.fileName), 64, 48);
            if (!path)
                continue;
            // The same bytes under a misleading name, and in memory without a name.
            const std::string misnamed = dir.file(std::string("misnamed-") + c.name + ".jpg");
            // copy_file throws if the target exists, so the copy is named after the row's unique
            // name. For most rows the .jpg ending contradicts the content, and the format check
            // below must still give the real one.
            std::filesystem::copy_file(*path, misnamed);
            std::vector<std::unique_ptr<ImageSource>> sources;
            sources.push_back(ImageSource::open(*path));
            sources.push_back(ImageSource::open(misnamed));
            sources.push_back(ImageSource::openData(readAll(*path)));
            for (auto& source : sources) {
                ASSERT_TRUE(source);
                EXPECT_EQ(source->format(), c.format);
                EXPECT_EQ(source->properties().width, 64);
                EXPECT_EQ(source->properties().height, 48);
                EXPECT_EQ(source->properties().orientation, 1);
                const Image image = source->decode();
                ASSERT_FALSE(image.isNull());
                EXPECT_EQ(image.width(), 64);
                EXPECT_EQ(image.height(), 48);
                EXPECT_TRUE(showsPattern(image, c.tolerance));
            }
        }
    }

    TEST(ImageSource, ScaledDecodeKeepsTheAspectAndNeverEnlarges)
    {
        TempDir dir;
        struct SizeCase {
            int width, height, maxPixelSize, wantWidth, wantHeight;
        };
        // The limit bounds the long side and the short side follows: 1000 x 500 at 360 gives 500 *
        // 360 / 1000 = 180. A picture already within the limit keeps its size.
        const SizeCase sizes[] = {
            { 1000, 500, 360, 360, 180 }, { 1000, 500, 16, 16, 8 },
            { 100, 50, 360, 100, 50 }, // never enlarged
            { 1000, 500, 0, 1000, 500 }, // 0: full size
        };
        for (const auto& c : formatCases()) {
            SCOPED_TRACE(c.name);
            const auto path = tryMake(c, dir.file(std::string("big-") + c.fileName), 1000, 500);
            const auto small = tryMake(c, dir.file(std::string("small-") + c.fileName), 100, 50);
            if (!path || !small)
                continue;
            for (const SizeCase& s : sizes) {
                SCOPED_TRACE(s.maxPixelSize);
                // The source width in the row selects which of the two fixtures to open, so a new
                // row has to use 1000 x 500 or 100 x 50.
                auto source = ImageSource::open(s.width == 1000 ? *path : *small);
                ASSERT_TRUE(source);
                const Image image = source->decode({ .maxPixelSize = s.maxPixelSize });
                ASSERT_FALSE(image.isNull());
                EXPECT_EQ(image.width(), s.wantWidth);
                EXPECT_EQ(image.height(), s.wantHeight);
                // The 16 x 8 result is checked for size only. Larger results are also compared
                // with the pattern, with 8 levels of extra tolerance for the scaling.
                if (s.wantWidth >= 32) {
                    EXPECT_TRUE(showsPattern(image, c.tolerance + 8));
                }
            }
        }
    }

    TEST(ImageSource, AlphaComesOutPremultiplied)
    {
        TempDir dir;
        for (int bitDepth : { 8, 16 }) {
            SCOPED_TRACE(bitDepth);
            const std::string path = makePng(dir.file("alpha" + std::to_string(bitDepth) + ".png"),
                { .width = 64, .height = 48, .bitDepth = bitDepth, .alpha = true });
            const Image image = ImageSource::decodeFile(path);
            ASSERT_FALSE(image.isNull());
            // The bottom-right quadrant is white at alpha 128: premultiplied it is 128 grey.
            EXPECT_TRUE(pixelNear(image, 48, 36, { 128, 128, 128, 128 }, 1));
            EXPECT_TRUE(pixelNear(image, 16, 12, { 255, 0, 0, 255 }, 0));
            // Reduced, the transparent block still premultiplied (no colour bleeding from a
            // straight average).
            const Image reduced = ImageSource::decodeFile(path, { .maxPixelSize = 16 });
            ASSERT_EQ(reduced.width(), 16);
            // The reduction is four to one, so pixel (13, 10) covers source columns 52 to 55 and
            // rows 40 to 43. That is well inside the quadrant starting at (32, 24), away from its
            // blended edges.
            EXPECT_TRUE(pixelNear(reduced, 13, 10, { 128, 128, 128, 128 }, 2));
        }
    }

    TEST(ImageSource, OpensNothingThatIsNotAnImage)
    {
        TempDir dir;
        const std::string text = dir.file("notes.jpg");
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before anything opens it.
        std::ofstream(text) << "this is a text file named like a photo\n";
        // Starts with the two signature bytes of a BMP file, so recognising the signature alone is
        // not enough to reject it: the header behind it has to be checked as well.
        const std::string bmpLike = dir.file("bm.txt");
        std::ofstream(bmpLike) << "BM but not a bitmap at all";
        const std::string folder = dir.file("folder.jpg");
        std::filesystem::create_directory(folder);
        const std::string fifo = dir.file("pipe.jpg");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0); // must not block waiting for a writer

        // The bad files are created while this list is built, before the first pass of the loop.
        // The path missing.jpg is only named and never created, which covers a file that does not
        // exist.
        for (const std::string& path : { text, bmpLike, folder, fifo, dir.file("missing.jpg"),
                 makeBadFile(dir.file("empty.jpg"), BadKind::empty),
                 makeBadFile(dir.file("random.jpg"), BadKind::randomBytes),
                 makeBadFile(dir.file("random.dng"), BadKind::randomBytes),
                 makeBadFile(dir.file("huge.png"), BadKind::hugePngHeader) }) {
            SCOPED_TRACE(path);
            EXPECT_FALSE(ImageSource::open(path));
            // decodeFile opens and decodes in one call, and an input that cannot be opened must
            // come back as a null Image, not as an exception.
            EXPECT_TRUE(ImageSource::decodeFile(path, { .maxPixelSize = 360 }).isNull());
        }
        EXPECT_FALSE(ImageSource::openData(""));
    }

    TEST(ImageSource, TruncatedFilesGiveNoImage)
    {
        TempDir dir;
        const std::string truncated = makeBadFile(dir.file("cut.jpg"), BadKind::truncatedJpeg);
        // The header is whole, so it opens; the picture is not, so nothing is decoded.
        auto source = ImageSource::open(truncated);
        ASSERT_TRUE(source);
        EXPECT_TRUE(source->decode().isNull());
        EXPECT_TRUE(source->decode({ .maxPixelSize = 64 }).isNull());

        for (const auto& c : formatCases()) {
            SCOPED_TRACE(c.name);
            const auto path = tryMake(c, dir.file(std::string("whole-") + c.fileName), 200, 150);
            if (!path)
                continue;
            const std::string bytes = readAll(*path);
            for (double fraction : { 0.1, 0.5, 0.9 }) {
                SCOPED_TRACE(fraction);
                auto cut = ImageSource::openData(
                    bytes.substr(0, size_t(double(bytes.size()) * fraction)));
                // Where the cut falls decides which stage notices it. If too little is left to
                // open the source, that is accepted; if it does open, decoding must give nothing
                // instead of a partly filled picture.
                if (cut) {
                    EXPECT_TRUE(cut->decode().isNull());
                }
            }
        }
    }

    TEST(ImageSource, AJpegMissingOnlyItsEndMarkerStillDecodes)
    {
        // Some writers (and some interrupted copies) leave off the final EOI marker; every pixel
        // is still there, so the picture is whole, unlike one cut inside its scan.
        TempDir dir;
        JpegOptions options;
        options.width = 320;
        options.height = 240;
        const std::string bytes = readAll(makeJpeg(dir.file("a.jpg"), options));
        // Confirms that the file ends with the marker, so that dropping two bytes removes the
        // marker and no picture data.
        ASSERT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");
        auto source = ImageSource::openData(bytes.substr(0, bytes.size() - 2));
        ASSERT_TRUE(source);
        // Runs both the full-size decode (0) and a reduced one, as either could treat the missing
        // marker as an error.
        for (int maxPixelSize : { 0, 64 }) {
            SCOPED_TRACE(maxPixelSize);
            const Image image = source->decode({ .maxPixelSize = maxPixelSize });
            EXPECT_TRUE(showsPattern(image));
        }
        // Takes 38 bytes more than the marker, which cuts into the compressed scan. The header
        // stays whole, so opening succeeds and the decode has to detect the loss.
        auto cut = ImageSource::openData(bytes.substr(0, bytes.size() - 40));
        ASSERT_TRUE(cut);
        EXPECT_TRUE(cut->decode().isNull());
    }

    TEST(ImageSource, ReadsTheCameraFieldsWithExiv2)
    {
        TempDir dir;
        JpegOptions options;
        options.exif.make = "Canon";
        options.exif.model = "Canon EOS R5";
        options.exif.lensModel = "RF24-70mm F2.8 L IS USM";
        options.exif.exposureTime = 1.0 / 250;
        options.exif.fNumber = 2.8;
        options.exif.iso = 400;
        options.exif.focalLength = 50;
        options.exif.focalLength35mm = 50;
        options.exif.writeExposureBias = true;
        options.exif.exposureBias = -0.7;
        options.exif.meteringMode = 5;
        auto source = ImageSource::open(makeJpeg(dir.file("camera.jpg"), options));
        ASSERT_TRUE(source);
        const ExifValues& exif = source->exif();
        EXPECT_EQ(exif.make, "Canon");
        EXPECT_EQ(exif.model, "Canon EOS R5");
        EXPECT_EQ(exif.lensModel, "RF24-70mm F2.8 L IS USM");
        ASSERT_TRUE(exif.exposureTime);
        EXPECT_DOUBLE_EQ(*exif.exposureTime, 0.004);
        // A missing value falls back to 0 and fails the comparison, where dereferencing an empty
        // optional would be undefined. The exposure time above is dereferenced, so it is asserted
        // first.
        EXPECT_DOUBLE_EQ(exif.fNumber.value_or(0), 2.8);
        EXPECT_EQ(exif.iso, 400);
        EXPECT_DOUBLE_EQ(exif.focalLength.value_or(0), 50);
        EXPECT_EQ(exif.focalLength35mm, 50);
        EXPECT_DOUBLE_EQ(exif.exposureBias.value_or(0), -0.7);
        EXPECT_EQ(exif.meteringMode, 5);

        // A PNG has none of them.
        auto png = ImageSource::open(makePng(dir.file("plain.png")));
        ASSERT_TRUE(png);
        // Comparing with a default-constructed value checks the fields together, so nothing may be
        // filled in for a file without camera data.
        EXPECT_EQ(png->exif(), ExifValues {});
    }

} // namespace
} // namespace norvane
