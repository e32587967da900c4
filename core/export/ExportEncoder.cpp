#include "export/ExportEncoder.h"

#include "export/PhotoImageError.h"
#include "imageio/AreaResampler.h"
#include "imageio/DecodeOptions.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageSource.h"
#include "imageio/Raster.h"
#include "platform/Files.h"
#include "platform/Uuid.h"
#include "render/PhotoPipeline.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <span>
#include <unistd.h>

namespace norvane {

namespace {

    constexpr double proxyLongSide = 1600;
    constexpr double lowestQuality = 0.03;
    constexpr double highestQuality = 1.0;
    constexpr int bisectionSteps = 5;
    constexpr int maxCorrections = 3;
    constexpr double correctionDamping = 0.94;
    constexpr double correctionStop = 0.005;
    constexpr int maxDownscalePasses = 7;
    // The row sample: bands of 16 rows (one row of 4:2:0 blocks), about as many pixels in all as
    // the proxy has.
    constexpr int sampleBand = 16;
    constexpr int64_t samplePixels = 1600 * 1067;
    // libjpeg's longest side (JPEG_MAX_DIMENSION); the format's own fields stop at 65,535.
    constexpr int maxJPEGSide = 65'500;

    void requireJPEGSize(const Image& image, const std::string& destination)
    {
        if (image.width() > maxJPEGSide || image.height() > maxJPEGSide)
            throw PhotoImageError::tooLargeForJPEG(destination);
    }

    // The full picture, upright, never an embedded thumbnail; one thread, since export workers
    // already run side by side.
    DecodeOptions fullSizeUpright()
    {
        DecodeOptions options;
        options.maxPixelSize = 0;
        options.useEmbeddedThumbnail = false;
        options.applyOrientation = true;
        options.maxThreads = 1;
        return options;
    }

    Image decodeFullSize(const std::string& source)
    {
        auto file = ImageSource::open(source);
        if (!file)
            return {};
        return file->decode(fullSizeUpright());
    }

    bool fits(const std::string& bytes, int64_t target)
    {
        return static_cast<int64_t>(bytes.size()) <= target;
    }

    std::string folderOf(const std::string& path)
    {
        std::string folder = files::deletingLastPathComponent(path);
        return folder.empty() ? "." : folder;
    }

    // Makes a rename in the folder durable; file systems that cannot sync a folder are no error.
    void syncFolder(const std::string& folder)
    {
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        files::durabilityCalls().fsync(fd);
        ::close(fd);
    }

    /// ".norvane-<UUID>.<ext>" in the destination folder, removed on destruction unless it was
    /// moved into place, so no failure (an exception included) leaves it behind.
    class TemporaryFile {
    public:
        TemporaryFile(const std::string& folder, std::string_view extension)
            : m_path(
                folder + "/.norvane-" + Uuid::random().uuidString() + "." + std::string(extension))
        {
            do
                m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            while (m_fd < 0 && errno == EINTR);
            if (m_fd < 0)
                m_error = errno;
        }
        ~TemporaryFile()
        {
            if (m_fd >= 0)
                ::close(m_fd);
            if (created() && !m_placed)
                ::unlink(m_path.c_str());
        }
        TemporaryFile(const TemporaryFile&) = delete;
        TemporaryFile& operator=(const TemporaryFile&) = delete;

        const std::string& path() const { return m_path; }
        /// 0, or the errno of the step that failed (creating, writing, flushing, closing).
        int write(std::string_view bytes)
        {
            if (m_fd < 0)
                return m_error ? m_error : EBADF;
            while (!bytes.empty()) {
                ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    return errno;
                }
                bytes.remove_prefix(static_cast<std::size_t>(n));
            }
            if (files::durabilityCalls().fsync(m_fd) != 0)
                return errno;
            int fd = m_fd;
            m_fd = -1;
            if (::close(fd) != 0)
                return errno;
            return 0;
        }
        void markPlaced() { m_placed = true; }

    private:
        bool created() const { return m_error == 0; }

        std::string m_path;
        int m_fd = -1;
        int m_error = 0;
        bool m_placed = false;
    };

    /// Moves a finished temporary file to the destination by the placement's rule; the final path.
    /// Throws FileError when the move fails.
    std::string place(TemporaryFile& temporary, const std::string& destination,
        const ExportEncoder::Placement& placement)
    {
        std::string placed;
        if (placement.keepExisting) {
            placed = ExportEngine::placeWithoutReplacing(
                temporary.path(), destination, placement.sourceName, placement.format);
        } else {
            if (::rename(temporary.path().c_str(), destination.c_str()) != 0) {
                int code = errno;
                throw FileError("Could not write", destination, code);
            }
            placed = destination;
        }
        temporary.markPlaced();
        syncFolder(folderOf(placed));
        return placed;
    }

    /// Evenly spaced bands of whole rows of the image, in one picture. Its JPEG is made of the
    /// same blocks as the image's, so its size over its share of the rows is the image's size at
    /// the same quality, grain and fine detail included (a reduced proxy averages them away).
    /// Nothing when the image is not much larger than the sample or the memory cannot be had.
    std::optional<Image> rowSample(const Image& image, double& share)
    {
        const int wholeBands = image.height() / sampleBand;
        const int64_t bandPixels = int64_t(image.width()) * sampleBand;
        const int bands = static_cast<int>(std::max<int64_t>(1, samplePixels / bandPixels));
        if (bands * 2 > wholeBands)
            return std::nullopt;
        try {
            const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 4;
            const int height = bands * sampleBand;
            auto pixels = std::make_shared<imageio::PixelBuffer>(rowBytes * height);
            for (int b = 0; b < bands; ++b) {
                // The middle band of each of `bands` equal stretches of the image.
                const int firstRow
                    = static_cast<int>((int64_t(2 * b + 1) * wholeBands) / (2 * bands))
                    * sampleBand;
                for (int y = 0; y < sampleBand; ++y)
                    std::memcpy(pixels->data() + rowBytes * (b * sampleBand + y),
                        image.row(firstRow + y), rowBytes);
            }
            share = static_cast<double>(height) / image.height();
            const uint8_t* bits = pixels->data();
            const std::size_t size = pixels->size();
            return Image::wrapping(image.width(), height, bits, size, std::move(pixels));
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }

    uint8_t toByte(float value)
    {
        return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
    }

    /// The source pixels each output pixel of one axis covers, with the share of each: area
    /// averaging, the right filter for reductions (an enlargement repeats pixels).
    class AreaTaps {
    public:
        struct Tap {
            int index;
            float weight;
        };
        AreaTaps(int sourceLength, int length)
        {
            const double ratio = static_cast<double>(sourceLength) / length;
            m_starts.reserve(static_cast<std::size_t>(length) + 1);
            for (int i = 0; i < length; ++i) {
                m_starts.push_back(m_taps.size());
                const double begin = i * ratio;
                const double end = std::min<double>(sourceLength, (i + 1) * ratio);
                const int last = std::min(sourceLength - 1, static_cast<int>(std::ceil(end)) - 1);
                for (int j = static_cast<int>(begin); j <= last; ++j) {
                    const double overlap
                        = std::min<double>(end, j + 1) - std::max<double>(begin, j);
                    if (overlap > 0)
                        m_taps.push_back({ j, static_cast<float>(overlap / (end - begin)) });
                }
            }
            m_starts.push_back(m_taps.size());
        }
        std::span<const Tap> of(int i) const
        {
            return { m_taps.data() + m_starts[i], m_starts[i + 1] - m_starts[i] };
        }
        int length() const { return static_cast<int>(m_starts.size()) - 1; }

    private:
        std::vector<Tap> m_taps;
        std::vector<std::size_t> m_starts;
    };

    using Pixel = uint8_t __attribute__((vector_size(4)));
    using PixelSum = float __attribute__((vector_size(16)));

    // into += weight × source for one row of RGBA pixels, a pixel per vector operation.
    void addWeightedRow(const uint8_t* source, float weight, float* into, int pixels)
    {
        for (int x = 0; x < pixels; ++x, source += 4, into += 4) {
            Pixel pixel;
            PixelSum sum;
            std::memcpy(&pixel, source, sizeof pixel);
            std::memcpy(&sum, into, sizeof sum);
            sum += weight * __builtin_convertvector(pixel, PixelSum);
            std::memcpy(into, &sum, sizeof sum);
        }
    }

    // One row of column sums reduced across into output pixels.
    void reduceRow(const float* sums, const AreaTaps& columns, uint8_t* out)
    {
        for (int x = 0; x < columns.length(); ++x, out += 4) {
            float r = 0, g = 0, b = 0, a = 0;
            for (const AreaTaps::Tap& tap : columns.of(x)) {
                const float* p = sums + 4 * static_cast<std::size_t>(tap.index);
                r += tap.weight * p[0];
                g += tap.weight * p[1];
                b += tap.weight * p[2];
                a += tap.weight * p[3];
            }
            out[0] = toByte(r);
            out[1] = toByte(g);
            out[2] = toByte(b);
            out[3] = toByte(a);
        }
    }

} // namespace

int64_t ExportEncoder::memoryNeeded(const std::string& source, ExportFormat format)
{
    // Two pictures of four bytes a pixel, and the encoded file held in memory before it is
    // written: up to about two bytes a pixel for a JPEG, four and more for a PNG.
    const int64_t bytesPerPixel = 2 * 4 + (format == ExportFormat::png ? 5 : 2);
    constexpr int64_t codecState = int64_t(32) << 20;
    auto file = ImageSource::open(source);
    if (!file)
        return 0;
    const ImageProperties& header = file->properties();
    return int64_t(header.width) * header.height * bytesPerPixel + codecState;
}

int64_t ExportEncoder::targetBytes(int64_t width, int64_t height, ExportQualityTier tier)
{
    // In this order, in double: the four caps come out as whole numbers of bytes.
    const double bytes = std::floor(maximumMegabytes(tier, width * height) * 1'000'000.0 * 0.98);
    return std::max<int64_t>(1, static_cast<int64_t>(bytes));
}

int64_t ExportEncoder::targetFor(const Image& image, ExportQualityTier tier) const
{
    if (m_targetBytes)
        return m_targetBytes(image.width(), image.height(), tier);
    return targetBytes(image.width(), image.height(), tier);
}

std::string ExportEncoder::exportImage(const std::string& source, const PhotoEdit& edit,
    ExportFormat format, ExportQualityTier tier, const std::string& destination,
    const Placement& placement) const
{
    if (format == ExportFormat::png) {
        Image image = renderForExport(source, edit);
        return writeEncodedImage(image, ExportFormat::png, 1.0, destination, placement);
    }
    if (!edit.hasAdjustments()) {
        if (auto written = exportUneditedJPEG(source, tier, destination, placement))
            return *written;
    }
    Image image = renderForExport(source, edit);
    return writeJPEGToTarget(image, tier, destination, placement);
}

std::string ExportEncoder::exportJPEG(const std::string& source, const PhotoEdit& edit,
    double quality, const std::string& destination, const Placement& placement) const
{
    return exportImage(source, edit, ExportFormat::jpeg, quality, destination, placement);
}

std::string ExportEncoder::exportImage(const std::string& source, const PhotoEdit& edit,
    ExportFormat format, double quality, const std::string& destination,
    const Placement& placement) const
{
    Image image = renderForExport(source, edit);
    return writeEncodedImage(image, format, quality, destination, placement);
}

ExportEngine::Job ExportEncoder::job() const
{
    return [encoder = *this](
               const ExportRequest& request, ExportFormat format, ExportQualityTier tier) {
        return encoder.exportImage(request.source, request.edit, format, tier, request.outputPath,
            Placement::keepingExisting(files::lastPathComponent(request.source), format));
    };
}

ExportEngine::Job ExportEncoder::jpegJob(double quality) const
{
    return
        [encoder = *this, quality](const ExportRequest& request, ExportFormat, ExportQualityTier) {
            return encoder.exportJPEG(request.source, request.edit, quality, request.outputPath,
                Placement::keepingExisting(
                    files::lastPathComponent(request.source), ExportFormat::jpeg));
        };
}

Image ExportEncoder::renderForExport(const std::string& source, const PhotoEdit& edit)
{
    RenderImage recipe;
    {
        Image decoded = decodeFullSize(source);
        if (decoded.isNull())
            throw PhotoImageError::cannotOpen(source);
        recipe = PhotoPipeline::apply(edit, RenderImage(std::move(decoded)));
    }
    // The recipe is the only owner of the decoded bitmap: colour work is done in its memory, and
    // any other render frees it as soon as it is done.
    std::optional<Image> rendered = PhotoPipeline::renderConsuming(std::move(recipe), 1);
    if (!rendered || rendered->isNull())
        throw PhotoImageError::cannotRender();
    return std::move(*rendered);
}

bool ExportEncoder::encodeJPEG(
    const Image& image, double quality, std::string& out, int64_t limit) const
{
    if (!(quality >= 0.01)) // NaN included
        quality = 0.01;
    quality = std::min(quality, 1.0);
    // The picture is sRGB already, so there is no colour conversion to ask for.
    if (m_jpegEncoder)
        return m_jpegEncoder(image, quality, out);
    return ImageDestination::encodeJpeg(
        image, quality, out, static_cast<std::size_t>(std::max<int64_t>(0, limit)));
}

std::optional<double> ExportEncoder::searchJPEGQuality(const Image& image, int64_t target) const
{
    // Every step asks only whether a quality fits, so no encode goes on past the target; the
    // first one, at quality 1, is usually many times too large.
    std::string bytes;
    if (encodeJPEG(image, highestQuality, bytes, target) && fits(bytes, target))
        return highestQuality;
    if (!encodeJPEG(image, lowestQuality, bytes, target) || !fits(bytes, target))
        return std::nullopt;
    double low = lowestQuality;
    double high = highestQuality;
    for (int step = 0; step < bisectionSteps; ++step) {
        const double mid = (low + high) / 2;
        if (!encodeJPEG(image, mid, bytes, target))
            return std::nullopt;
        if (fits(bytes, target))
            low = mid;
        else
            high = mid;
    }
    return low;
}

double ExportEncoder::estimatedJPEGQuality(const Image& image, int64_t target) const
{
    const int longSide = std::max(image.width(), image.height());
    if (longSide > proxyLongSide) {
        if (auto proxy = resized(image, proxyLongSide / longSide)) {
            const double share = static_cast<double>(proxy->width()) * proxy->height()
                / std::max(1.0, static_cast<double>(image.width()) * image.height());
            const int64_t proxyTarget
                = std::max<int64_t>(1, static_cast<int64_t>(std::floor(target * share)));
            return searchJPEGQuality(*proxy, proxyTarget).value_or(lowestQuality);
        }
    }
    return searchJPEGQuality(image, target).value_or(lowestQuality);
}

double ExportEncoder::calibratedJPEGQuality(
    const Image& image, double quality, int64_t target) const
{
    double share = 1;
    const std::optional<Image> sample = rowSample(image, share);
    if (!sample)
        return quality;
    // What the file's headers and tables take once, whatever the picture's size.
    std::string bytes;
    if (!encodeJPEG(Image::fromPixels(sampleBand, sampleBand,
                        std::vector<uint8_t>(std::size_t(sampleBand) * sampleBand * 4, 128)),
            quality, bytes))
        return quality;
    const double fixed = static_cast<double>(bytes.size());
    // The corrections of the full-size encodes, made on the predicted size instead, so that the
    // first full-size encode is usually the one written.
    for (int step = 0; step < maxCorrections; ++step) {
        if (!encodeJPEG(*sample, quality, bytes))
            return quality;
        const double predicted
            = std::max(1.0, (static_cast<double>(bytes.size()) - fixed) / share + fixed);
        if (predicted <= target)
            return quality;
        const double next
            = std::max(lowestQuality, target / predicted * quality * correctionDamping);
        if (quality - correctionStop <= next)
            return quality;
        quality = next;
    }
    return quality;
}

std::string ExportEncoder::writeJPEGToTarget(const Image& image, ExportQualityTier tier,
    const std::string& destination, const Placement& placement) const
{
    requireJPEGSize(image, destination);
    const int64_t target = targetFor(image, tier);
    double quality = calibratedJPEGQuality(image, estimatedJPEGQuality(image, target), target);

    // One buffer for every full-size encode; it also remembers the last one, so the first
    // downscale pass does not repeat an encode at 0.03 the corrections already made.
    std::string bytes;
    double encodedQuality = -1;
    for (int encodes = 0; encodes < maxCorrections; ++encodes) {
        encodedQuality = -1;
        if (!encodeJPEG(image, quality, bytes))
            break;
        encodedQuality = quality;
        if (fits(bytes, target))
            return writeEncodedData(bytes, destination, placement);
        const double next = std::max(lowestQuality,
            static_cast<double>(target) / std::max<double>(1, bytes.size()) * quality
                * correctionDamping);
        if (quality - correctionStop <= next)
            break;
        quality = next;
    }

    Image current = image;
    for (int pass = 0; pass < maxDownscalePasses; ++pass) {
        const bool alreadyEncoded = pass == 0 && encodedQuality == lowestQuality;
        if (!alreadyEncoded && !encodeJPEG(current, lowestQuality, bytes))
            throw PhotoImageError::cannotWrite(destination);
        if (fits(bytes, target))
            return writeEncodedData(bytes, destination, placement);
        if (pass + 1 == maxDownscalePasses)
            break; // the last pass's smaller picture would never be encoded
        const double factor = std::clamp(
            std::sqrt(static_cast<double>(target) / std::max<double>(1, bytes.size())) * 0.97, 0.2,
            0.92);
        auto smaller = resized(current, factor);
        if (!smaller)
            throw PhotoImageError::cannotWrite(destination);
        current = std::move(*smaller);
    }
    throw PhotoImageError::cannotWrite(destination);
}

std::optional<std::string> ExportEncoder::exportUneditedJPEG(const std::string& source,
    ExportQualityTier tier, const std::string& destination, const Placement& placement) const
{
    // Decoded pixels are already 8-bit RGBA sRGB and upright: nothing is left to render.
    Image image = decodeFullSize(source);
    if (image.isNull())
        return std::nullopt;
    requireJPEGSize(image, destination);
    if (tier == ExportQualityTier::compressed)
        return writeJPEGToTarget(image, tier, destination, placement);

    // An encode that outgrows the target is stopped there: its bytes would not be written.
    std::string bytes;
    const int64_t target = targetFor(image, tier);
    if (encodeJPEG(image, jpegQuality(tier), bytes, target) && fits(bytes, target))
        return writeEncodedData(bytes, destination, placement);
    bytes = std::string(); // the search makes its own; do not hold two full-size encodes
    return writeJPEGToTarget(image, tier, destination, placement);
}

std::optional<Image> ExportEncoder::resized(const Image& image, double scale)
{
    if (image.isNull() || !(scale > 0) || !std::isfinite(scale))
        return std::nullopt;
    const double width = std::max(1.0, std::round(image.width() * scale));
    const double height = std::max(1.0, std::round(image.height() * scale));
    if (width * height > static_cast<double>(ImageSource::maxPixelCount))
        return std::nullopt;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    try {
        if (w <= image.width() && h <= image.height()
            && image.stride() == static_cast<std::size_t>(image.width()) * 4) {
            // The same area averaging in fixed point, nearly twice as fast; on this thread, into
            // memory that is written once (not cleared first).
            auto pixels = std::make_shared<imageio::PixelBuffer>(
                static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
            imageio::AreaResampler::resample(
                image.bits(), image.width(), image.height(), pixels->data(), w, h, 1);
            const uint8_t* bits = pixels->data();
            const std::size_t size = pixels->size();
            return Image::wrapping(w, h, bits, size, std::move(pixels));
        }
        const AreaTaps columns(image.width(), w);
        const AreaTaps rows(image.height(), h);
        std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        // Down first, over whole source rows, then across.
        const std::size_t sourceFloats = static_cast<std::size_t>(image.width()) * 4;
        std::vector<float> sum(sourceFloats);
        for (int y = 0; y < h; ++y) {
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (const AreaTaps::Tap& tap : rows.of(y)) {
                const uint8_t* source = image.row(tap.index);
                const float weight = tap.weight;
                addWeightedRow(source, weight, sum.data(), image.width());
            }
            reduceRow(sum.data(), columns, pixels.data() + static_cast<std::size_t>(y) * w * 4);
        }
        return Image::fromPixels(w, h, std::move(pixels));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::string ExportEncoder::writeEncodedImage(const Image& image, ExportFormat format,
    double quality, const std::string& destination, const Placement& placement) const
{
    const std::string folder = folderOf(destination);
    files::createDirectories(folder);

    std::string bytes;
    bool encoded;
    if (format == ExportFormat::png) {
        encoded = ImageDestination::encodePng(image, bytes);
    } else {
        requireJPEGSize(image, destination);
        if (!(quality >= 0.05))
            quality = 0.05;
        encoded = encodeJPEG(image, std::min(quality, 1.0), bytes);
    }
    if (!encoded)
        throw PhotoImageError::cannotWrite(destination);

    TemporaryFile temporary(folder, fileExtension(format));
    if (temporary.write(bytes) != 0)
        throw PhotoImageError::cannotWrite(destination);
    bytes = std::string();
    try {
        return place(temporary, destination, placement);
    } catch (const FileError&) {
        // The file system's own reason is dropped, as for every other failure of this writer.
        throw PhotoImageError::cannotWrite(destination);
    }
}

std::string ExportEncoder::writeEncodedData(
    const std::string& bytes, const std::string& destination, const Placement& placement)
{
    const std::string folder = folderOf(destination);
    files::createDirectories(folder);
    if (!placement.keepExisting) {
        files::writeFileAtomically(destination, bytes);
        return destination;
    }
    TemporaryFile temporary(folder, "jpg");
    if (int code = temporary.write(bytes))
        throw FileError("Could not write", destination, code);
    return place(temporary, destination, placement);
}

} // namespace norvane
