#pragma once

#include "imageio/DecodeOptions.h"
#include "imageio/ExifValues.h"
#include "imageio/ImageFormat.h"
#include "imageio/ImageProperties.h"
#include "platform/Image.h"

#include <memory>
#include <optional>
#include <string>

namespace norvane {

namespace imageio {
    class SourceBytes;
}

/// One photo file opened for reading: its header properties, its EXIF values and decoded bitmaps.
///
/// The decoder is chosen from the file's first bytes, never from its name: JPEG (libjpeg-turbo),
/// PNG (libpng), TIFF (libtiff), WebP (libwebp), BMP (a bounds-checked reader of our own), HEIF
/// (libheif), camera RAW (LibRaw). A file that starts like a TIFF but carries one of the RAW
/// extensions (isRawExtension) goes to LibRaw first; anything unrecognised is offered to LibRaw as
/// a last resort.
///
/// Bad input never throws and never crashes: a corrupt, truncated or hostile file gives a null
/// source, a null image or absent values. A header that claims more than maxPixelCount pixels, or
/// a side longer than maxSideLength, is refused before anything is allocated for it.
///
/// Thread safety: one ImageSource is used by one thread at a time; separate sources may be used
/// from any number of threads at once (the libraries are initialised once, thread-safely, and the
/// colour-transform cache is shared under a lock).
class ImageSource {
public:
    /// The largest picture any decoder accepts (1 gigapixel).
    static constexpr long long maxPixelCount = 1'000'000'000LL;
    /// The longest side any decoder accepts. The row-by-row decoders hold whole rows, and a
    /// picture a gigapixel wide and one pixel high cannot be reduced by rows; libpng's own limit.
    static constexpr long long maxSideLength = 1'000'000LL;

    /// Opens a file and reads its header (only the first bytes of the file are read for most
    /// formats). nullptr when the file cannot be read or is not an image any decoder accepts.
    static std::unique_ptr<ImageSource> open(const std::string& path);
    /// The same over bytes in memory; path-free, so RAW extension rules do not apply unless a name
    /// is given (only its extension is looked at).
    static std::unique_ptr<ImageSource> openData(std::string bytes, const std::string& name = {});

    /// Open and decode in one step; a null image when either fails.
    static Image decodeFile(const std::string& path, const DecodeOptions& options = {});

    /// Prepares the libraries that need global set-up (exiv2's XMP parser and log level, lcms2's
    /// error handler). Called by every operation that needs it; calling it early on the main
    /// thread keeps that one-time cost off the workers. Thread-safe and idempotent.
    static void initializeLibraries();

    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    ImageFormat format() const { return m_properties.format; }
    /// The header probe made when the source was opened (no pixel was decoded, exiv2 not used).
    const ImageProperties& properties() const { return m_properties; }

    /// The camera fields, read with exiv2 (HEIF: libheif's EXIF block; RAW: LibRaw's fields when
    /// exiv2 cannot read the file). Read on first call and kept. All absent when there are none.
    const ExifValues& exif();

    /// Decodes the main picture (or an allowed embedded one, see DecodeOptions) to 8-bit RGBA,
    /// premultiplied, sRGB: an embedded ICC profile (or HEIF nclx description) is converted to sRGB
    /// after the reduction; untagged pixels are taken as sRGB. A null image when decoding fails or
    /// the data ends early: a partial picture is never returned.
    Image decode(const DecodeOptions& options = {});

    /// The path given to open, or the name given to openData.
    const std::string& path() const { return m_path; }

private:
    ImageSource(std::unique_ptr<imageio::SourceBytes> bytes, std::string path);
    bool probe();

    std::unique_ptr<imageio::SourceBytes> m_bytes;
    std::string m_path;
    std::string m_extension; ///< lower case
    ImageProperties m_properties;
    std::optional<ExifValues> m_exif;
};

} // namespace norvane
