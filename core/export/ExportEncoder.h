#pragma once

#include "export/ExportEngine.h"
#include "model/ExportFormat.h"
#include "model/ExportQualityTier.h"
#include "model/PhotoEdit.h"
#include "platform/Image.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace norvane {

/// Writes one exported photo: reads the source at full resolution, upright, applies its edit
/// through PhotoPipeline and writes a PNG, or a JPEG whose size stays under the tier's cap.
///
/// This is the export half of the render pipeline: PhotoPipeline (core/render) renders, this class
/// encodes and writes, with the pipeline's operation names (exportImage, exportJPEG,
/// renderForExport, writeJPEGToTarget, …). It is a class rather than more PhotoPipeline functions
/// so that the JPEG encoder and the byte target can be replaced per instance in tests, with no
/// global switch.
///
/// Size targeting: the quality is searched on a proxy no longer than 1600 pixels (five bisection
/// steps between 0.03 and 1), checked against a sample of the image's own rows, corrected with at
/// most three full-size encodes, and when even 0.03
/// is too large the picture is shrunk in at most seven passes. An unedited photo is decoded and
/// encoded without any render step, and when its tier's quality already fits it is encoded once.
///
/// Exported files carry no metadata of the source and their pixels are upright. Files are
/// written through a temporary ".norvane-<UUID>.<ext>" (or the atomic writer) in the destination
/// folder, which is created when missing; a failure leaves no partial or temporary file.
///
/// An encoder holds only its configuration (the JPEG encoder and the byte target, replaceable for
/// tests). Thread safety: the const operations may run on any number of threads at once; every
/// buffer belongs to one call.
class ExportEncoder {
public:
    /// Encodes an image as JPEG at a quality 0…1 into `out`; false on failure.
    using JpegEncoder = std::function<bool(const Image& image, double quality, std::string& out)>;
    /// The byte count a JPEG of width × height pixels must not exceed in a tier.
    using TargetBytes = std::function<int64_t(int width, int height, ExportQualityTier tier)>;

    /// How a finished file reaches its name.
    struct Placement {
        /// False: whatever is at the destination is replaced (direct calls). True: nothing is ever
        /// replaced; when a file has appeared at the destination since its name was chosen, the
        /// next free name for sourceName is taken (ExportEngine::placeWithoutReplacing).
        bool keepExisting = false;
        std::string sourceName;
        ExportFormat format = ExportFormat::jpeg;

        static Placement replacing() { return {}; }
        static Placement keepingExisting(std::string sourceName, ExportFormat format)
        {
            return { true, std::move(sourceName), format };
        }
    };

    /// libjpeg-turbo through ImageDestination, and the tier's cap (targetBytes).
    ExportEncoder() = default;

    void setJpegEncoder(JpegEncoder encoder) { m_jpegEncoder = std::move(encoder); }
    void setTargetBytes(TargetBytes target) { m_targetBytes = std::move(target); }

    /// The export engine's operation. PNG: full size, no cap, the tier plays no part. JPEG: an
    /// unedited photo (status ignored) is re-encoded directly; anything else is rendered and
    /// written to the tier's target. Returns the path written (the destination, unless a
    /// keep-existing placement had to take another name). Throws PhotoImageError, or FileError
    /// when the destination folder cannot be created or the JPEG cannot be written.
    std::string exportImage(const std::string& source, const PhotoEdit& edit, ExportFormat format,
        ExportQualityTier tier, const std::string& destination,
        const Placement& placement = Placement::replacing()) const;

    /// Renders the photo and writes it as JPEG at that quality (limited to 0.05…1), with no cap.
    std::string exportJPEG(const std::string& source, const PhotoEdit& edit, double quality,
        const std::string& destination, const Placement& placement = Placement::replacing()) const;

    /// The same in a chosen format (PNG ignores the quality).
    std::string exportImage(const std::string& source, const PhotoEdit& edit, ExportFormat format,
        double quality, const std::string& destination,
        const Placement& placement = Placement::replacing()) const;

    /// An export engine job that writes with this encoder and never replaces a file.
    ExportEngine::Job job() const;
    /// The same, every job a JPEG at one quality without a cap.
    ExportEngine::Job jpegJob(double quality) const;

    /// The most memory exporting the source can take, from the size its header declares: the
    /// decoded picture and one more picture of that size (a render into new memory or a downscale
    /// pass), the encoded file in memory, plus the codecs' own state. 0 when the header cannot be
    /// read.
    static int64_t memoryNeeded(const std::string& source, ExportFormat format);

    /// max(1, ⌊maximumMegabytes(tier, width × height) × 1,000,000 × 0.98⌋): 14,700,000,
    /// 9,800,000, 4,900,000 and 980,000 bytes up to 30 megapixels. A file fits at or below it.
    static int64_t targetBytes(int64_t width, int64_t height, ExportQualityTier tier);

    // The steps of the two roads, public so that tests and benchmarks can drive them one by one.

    /// The source decoded at full size, upright, with the edit applied and rendered on this
    /// thread: 8-bit RGBA sRGB. Throws cannotOpen when the file cannot be read, cannotRender when
    /// the render gives nothing.
    static Image renderForExport(const std::string& source, const PhotoEdit& edit);

    /// One JPEG at the quality limited to 0.01…1, into `out` (its capacity is reused). With a
    /// limit, libjpeg-turbo stops as soon as the file grows past it and `out` is then only known
    /// to be too long: enough for a search that asks whether a quality fits.
    bool encodeJPEG(
        const Image& image, double quality, std::string& out, int64_t limit = INT64_MAX) const;

    /// The highest quality known to fit: 1 when 1 fits, else five bisection steps from 0.03 up;
    /// nothing when even 0.03 does not fit or an encode fails.
    std::optional<double> searchJPEGQuality(const Image& image, int64_t targetBytes) const;

    /// searchJPEGQuality on a proxy no longer than 1600 pixels with its share of the target (on
    /// the image itself when it is small enough); 0.03 when the search gives nothing.
    double estimatedJPEGQuality(const Image& image, int64_t targetBytes) const;

    /// The estimate checked against the image's own blocks: a sample of evenly spaced bands of
    /// whole rows is encoded and its size scaled to the whole; while that predicts more than the
    /// target, the corrections the full-size encodes would make are made on the prediction (at most
    /// three). The quality unchanged for an image not much larger than the sample.
    double calibratedJPEGQuality(const Image& image, double quality, int64_t targetBytes) const;

    /// Writes the image as the best JPEG that fits the tier's target: estimate, calibration, at
    /// most three corrections, then at most seven downscale passes at 0.03. Throws
    /// tooLargeForJPEG when a side is longer than JPEG can hold, cannotWrite when nothing fits,
    /// an encode at 0.03 fails or a resize fails; FileError when the file cannot be written.
    std::string writeJPEGToTarget(const Image& image, ExportQualityTier tier,
        const std::string& destination, const Placement& placement = Placement::replacing()) const;

    /// The unedited road: decode at full size, upright, and encode with no render step; once at
    /// the tier's quality when that fits (not for compressed), else through writeJPEGToTarget.
    /// The path written, or nothing when the source cannot be opened or decoded this way.
    std::optional<std::string> exportUneditedJPEG(const std::string& source, ExportQualityTier tier,
        const std::string& destination, const Placement& placement = Placement::replacing()) const;

    /// Area averaging to max(1, round(side × scale)) on each side, on the calling thread (an
    /// export job starts no threads of its own); nothing for a null image, a scale that is not
    /// positive, or when the memory cannot be had. Meant for reductions.
    static std::optional<Image> resized(const Image& image, double scale);

    /// The image writer: PNG (alpha kept) or JPEG at the quality limited to 0.05…1, written to a
    /// temporary file in the destination's folder and moved into place. Throws FileError when the
    /// folder cannot be created, tooLargeForJPEG for a side longer than JPEG can hold, cannotWrite
    /// for every other failure.
    std::string writeEncodedImage(const Image& image, ExportFormat format, double quality,
        const std::string& destination, const Placement& placement = Placement::replacing()) const;

    /// Encoded bytes written whole: atomically over the destination, or placed without
    /// replacing. The destination's folder is created. Throws FileError.
    static std::string writeEncodedData(const std::string& bytes, const std::string& destination,
        const Placement& placement = Placement::replacing());

private:
    int64_t targetFor(const Image& image, ExportQualityTier tier) const;

    JpegEncoder m_jpegEncoder;
    TargetBytes m_targetBytes;
};

} // namespace norvane
