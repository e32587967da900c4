#include "export/ExportEncoder.h"
#include "export/ExportEngine.h"
#include "imageio/ImageSource.h"
#include "platform/Files.h"

#include "Fixtures.h"
#include "TempDir.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace norvane;

namespace {

void appendChunk(std::string& png, const char* type, const std::string& data)
{
    const uint32_t length = htonl(uint32_t(data.size()));
    png.append(reinterpret_cast<const char*>(&length), 4);
    const std::string body = std::string(type, 4) + data;
    png += body;
    const uint32_t crc = htonl(
        uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    png.append(reinterpret_cast<const char*>(&crc), 4);
}

// A grey PNG of width × height that is only a few hundred kilobytes however large it declares
// itself: every 1000 rows are deflated once, after a full flush, so the same bytes serve each
// band of rows.
std::string makeLargeGreyPng(const std::string& path, int width, int height)
{
    constexpr int bandRows = 1000;
    const std::string row = std::string(1, '\0') + std::string(std::size_t(width), char(128));
    std::string band;
    for (int i = 0; i < bandRows; ++i)
        band += row;
    z_stream stream {};
    deflateInit(&stream, 9);
    std::string compressedBand(deflateBound(&stream, uLong(band.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(band.data());
    stream.avail_in = uInt(band.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressedBand.data());
    stream.avail_out = uInt(compressedBand.size());
    deflate(&stream, Z_FULL_FLUSH);
    compressedBand.resize(compressedBand.size() - stream.avail_out);
    deflateEnd(&stream);
    // The first band carries the zlib header; the others are the same deflate blocks without it.
    const std::string header = compressedBand.substr(0, 2);
    const std::string blocks = compressedBand.substr(2);

    std::string data = header;
    uLong adler = ::adler32(0, nullptr, 0);
    const uLong bandAdler
        = ::adler32(1, reinterpret_cast<const Bytef*>(band.data()), uInt(band.size()));
    for (int y = 0; y < height; y += bandRows) {
        EXPECT_EQ(height % bandRows, 0);
        data += blocks;
        adler = ::adler32_combine(adler, bandAdler, z_off_t(band.size()));
    }
    data += std::string("\x03\x00", 2); // an empty final block
    const uint32_t check = htonl(uint32_t(adler));
    data.append(reinterpret_cast<const char*>(&check), 4);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr(13, '\0');
    const uint32_t w = htonl(uint32_t(width)), h = htonl(uint32_t(height));
    std::memcpy(ihdr.data(), &w, 4);
    std::memcpy(ihdr.data() + 4, &h, 4);
    ihdr[8] = 8; // bit depth; colour type 0 (grey), no interlace
    appendChunk(png, "IHDR", ihdr);
    appendChunk(png, "IDAT", data);
    appendChunk(png, "IEND", "");
    files::writeFileAtomically(path, png);
    return path;
}

long mappedBytes()
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * ::sysconf(_SC_PAGESIZE);
}

// Exports the batch in a child process whose address space may grow by `headroom` bytes; the
// report comes back as "source<TAB>message" lines for failures, then "successes N".
std::string exportInChild(const std::vector<ExportRequest>& requests, long headroom, int workers,
    const std::string& reportPath)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlim_t limit = rlim_t(mappedBytes() + headroom);
        const rlimit addressSpace { limit, limit };
        if (::setrlimit(RLIMIT_AS, &addressSpace) != 0)
            std::_Exit(3);
        ExportReport report = ExportEngine::exportPhotos(
            requests, ExportFormat::jpeg, ExportQualityTier::standard, workers, nullptr, nullptr);
        std::ostringstream text;
        for (const ExportFailure& failure : report.failures)
            text << files::lastPathComponent(failure.source) << '\t' << failure.message << '\n';
        text << "successes " << report.successes << '\n';
        files::writeFileAtomically(reportPath, text.str());
        std::_Exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child ended with status " + std::to_string(status);
    return files::readFile(reportPath);
}

} // namespace

// Photos whose headers declare huge pictures, four workers, an address space with room for one of
// them at a time: the batch runs them one after another, refuses the one that can never fit with
// a message of its own, and leaves only whole files.
TEST(ExportMemoryBudget, HugeDeclaredPicturesWaitOrFailAloneUnderAnAddressSpaceLimit)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit leaves";
#endif
    test::TempDir dir;
    ImageSource::initializeLibraries();
    const std::string large = makeLargeGreyPng(dir.file("in/large.png"), 10000, 10000);
    const std::string huge = makeLargeGreyPng(dir.file("in/huge.png"), 31000, 31000);
    const std::string small = test::makeJpeg(dir.file("in/small.jpg"));
    const int64_t oneLarge = ExportEncoder::memoryNeeded(large, ExportFormat::jpeg);
    ASSERT_GT(oneLarge, int64_t(10000) * 10000 * 4);
    // Room for one job as the budget counts it, with its margins, but not for the four bytes a
    // pixel that four of them hold at once.
    const long headroom = long(oneLarge) * 7 / 4;

    struct Case {
        std::vector<std::string> sources;
        std::string expected; // failures, then the success count
    };
    const Case cases[] = {
        { { large, large, large, large }, "successes 4\n" },
        { { huge, small, huge, small },
            "huge.png\t图片太大，内存不足以导出：huge.png\n"
            "huge.png\t图片太大，内存不足以导出：huge.png\n"
            "successes 2\n" },
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = dir.path() + "/out" + std::to_string(++n);
        std::vector<ExportRequest> requests;
        for (std::size_t i = 0; i < c.sources.size(); ++i)
            requests.push_back({ c.sources[i], PhotoEdit {},
                out + "/" + std::to_string(i) + "-" + files::lastPathComponent(c.sources[i])
                    + ".jpg" });
        EXPECT_EQ(exportInChild(requests, headroom, 4, dir.file("report" + std::to_string(n))),
            c.expected)
            << n;
        // Only finished files, in place: no temporary file is left beside them.
        std::size_t written = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(out, ec)) {
            const std::string name = entry.path().filename().string();
            EXPECT_NE(name.rfind(".norvane-", 0), 0u) << name;
            EXPECT_TRUE(ImageSource::open(entry.path().string())) << name;
            ++written;
        }
        EXPECT_EQ(written, std::size_t(c.expected == "successes 4\n" ? 4 : 2)) << n;
    }
}
