#pragma once

#include "imageio/ExifValues.h"

#include <cstdint>
#include <optional>
#include <string>

namespace norvane {

/// The ready-to-show texts about one photo that the photo information panel displays. Each field
/// is absent when its source value is missing or cannot be read. Numbers are written in the C
/// locale whatever the process locale is ("24.0 MP", never "24,0 MP").
///
/// A plain value; the static functions keep no state, never throw and may be called from any
/// thread at once. Photo files are only read.
struct PhotoMetadata {
    std::optional<std::string> device; ///< "Canon EOS R5"
    std::optional<std::string> lens; ///< the lens model as stored
    std::optional<std::string> focalLength; ///< "50 mm", "6.9 mm"
    std::optional<std::string> focalLength35mm; ///< "28 mm"
    std::optional<std::string> shutterSpeed; ///< "1/250 s", "2.5 s"
    std::optional<std::string> iso; ///< "400"
    std::optional<std::string> aperture; ///< "ƒ/2.8", "ƒ/8"
    std::optional<std::string> resolution; ///< "6000 × 4000", upright
    std::optional<std::string> megapixels; ///< "24.0 MP"
    std::optional<std::string> exposureBias; ///< "0 EV", "+0.3 EV", "-1.3 EV"
    /// The metering mode's Chinese name ("矩阵"); the panel translates it through L10n::t.
    std::optional<std::string> metering;
    std::optional<std::string> format; ///< "JPEG", "RAW", from the file name's extension
    std::optional<std::string> fileSize; ///< "24.6 MB", as L10n::byteCount writes it

    bool operator==(const PhotoMetadata&) const = default;

    /// Reads the photo's header, its EXIF values and its file size. nullopt when the file cannot
    /// be opened as an image; otherwise a record in which any field may be absent (format is
    /// always present).
    static std::optional<PhotoMetadata> load(const std::string& path);

    /// Pixel width × height of the file's main picture, from its header only (no EXIF parsing, no
    /// pixel decoding). nullopt for a file that is missing, not an image, or has no positive size.
    static std::optional<int64_t> pixelCount(const std::string& path);

    /// Makes pixelCount() the folder scanner's pixel-count reader (0 where it gives nothing). The
    /// application model calls it once at start-up, before any scan runs.
    static void installAsPixelCountReader();

    /// What load() reads from a file, before any of it is formatted.
    struct Readings {
        ExifValues exif;
        std::optional<int64_t> width; ///< as stored, before the orientation is applied
        std::optional<int64_t> height;
        std::optional<int64_t> orientation; ///< EXIF 1…8
        std::optional<int64_t> fileSize; ///< bytes
    };
    /// Formats readings into the thirteen texts; the format comes from path's extension.
    static PhotoMetadata compose(const Readings& readings, const std::string& path);

    /// The model alone when it begins with the make (ignoring case), else "make model"; the one
    /// present when only one is; nullopt when neither is.
    static std::optional<std::string> deviceName(
        const std::optional<std::string>& make, const std::optional<std::string>& model);

    // The formatters below give nullopt for a non-finite value or one whose magnitude is 1e15 or
    // more: such a value is no camera reading, and turning it into an integer would overflow.

    /// x rounded to one decimal (halves away from zero): "50", "4.3".
    static std::optional<std::string> formatNumber(double x);
    /// "1/250 s" below one second, else "1 s", "1.3 s"; nullopt unless t > 0.
    static std::optional<std::string> formatShutter(double t);
    /// "ƒ/" and f with two decimals, trailing zeros and then a trailing point removed: "ƒ/2.8".
    static std::optional<std::string> formatAperture(double f);
    /// "0 EV" below 0.05 in magnitude, else signed with one decimal: "+0.3 EV".
    static std::optional<std::string> formatExposureBias(double bias);
    /// The Chinese name of an EXIF metering-mode code; "未知" for codes it does not know (0 too).
    static std::string meteringName(int64_t code);
    /// The display name of a file format from the path's extension (case ignored): "JPEG", "RAW";
    /// any other extension upper-cased ("PEF"); "" without one.
    static std::string formatName(const std::string& path);
};

} // namespace norvane
