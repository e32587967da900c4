/*
 * Opens a photo from a file or from memory, identifies it by its first bytes and hands it to the
 * codec for that format. Both open functions set up the libraries, build the object and run probe,
 * which fills m_properties; a source that fails there is never handed out. decode and exif choose
 * their codec by the format stored then, without testing the bytes again. Whatever the codec, a
 * decoded picture passes through finish for its size, colour and orientation. Exceptions from
 * probing, EXIF reading and decoding are caught here and become false, empty values or a null
 * image.
 */
#include "imageio/ImageSource.h"

#include "imageio/BmpCodec.h"
#include "imageio/ExifReader.h"
#include "imageio/HeifCodec.h"
#include "imageio/JpegCodec.h"
#include "imageio/PngCodec.h"
#include "imageio/RawCodec.h"
#include "imageio/SourceBytes.h"
#include "imageio/TiffCodec.h"
#include "imageio/WebpCodec.h"
#include "platform/Files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <lcms2.h>
#include <mutex>
#include <tiffio.h>

namespace norvane {

using namespace imageio;

namespace {

    bool startsWith(std::string_view data, std::string_view prefix)
    {
        return data.size() >= prefix.size() && data.compare(0, prefix.size(), prefix) == 0;
    }

    bool isTiffMagic(std::string_view head)
    {
        using namespace std::string_view_literals;
        // The sv suffix keeps the NUL bytes: an ordinary literal turned into a string_view ends at
        // the first NUL, which would cut the second pattern to "MM" and match far too much.
        return startsWith(head, "II*\0"sv) || startsWith(head, "MM\0*"sv) // classic
            || startsWith(head, "II+\0"sv) || startsWith(head, "MM\0+"sv); // BigTIFF
    }

    // An ISO base media file whose brands say HEIF ("crx " and the video brands do not).
    bool isHeifBrand(std::string_view head)
    {
        // 16 bytes hold the box size, "ftyp", the major brand and the minor version, so the reads
        // and substr calls below stay in range.
        if (head.size() < 16 || head.compare(4, 4, "ftyp") != 0)
            return false;
        const auto* p = reinterpret_cast<const uint8_t*>(head.data());
        const uint32_t boxSize
            = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        // The declared box size limits the brand list, and so does the end of head. With a size of
        // 24 the loop tests the brands at 16 and 20; with a size of 16 or less only the major
        // brand counts.
        const size_t end = std::min<size_t>(head.size(), boxSize);
        static constexpr std::string_view brands[] = { "heic", "heix", "heim", "heis", "hevc",
            "hevx", "hevm", "hevs", "mif1", "msf1", "heif" };
        auto known = [](std::string_view brand) {
            return std::find(std::begin(brands), std::end(brands), brand) != std::end(brands);
        };
        if (known(head.substr(8, 4)))
            return true;
        // Starts at 16 because bytes 12 to 15 are the minor version, not a brand.
        for (size_t at = 16; at + 4 <= end; at += 4)
            if (known(head.substr(at, 4)))
                return true;
        return false;
    }

    std::string lowerExtension(const std::string& path)
    {
        std::string extension = files::pathExtension(path);
        // The lambda takes unsigned char because std::tolower is undefined for negative values,
        // which a non-ASCII byte in a plain char can be.
        std::transform(extension.begin(), extension.end(), extension.begin(),
            [](unsigned char c) { return char(std::tolower(c)); });
        return extension;
    }

    void silentTiffHandler(const char*, const char*, va_list) { }

    Image finish(DecodedPicture picture, const DecodeOptions& options)
    {
        // The target comes from the full picture size, not the raster's, since a codec may already
        // have reduced the raster. Reducing before the colour conversion leaves fewer pixels to
        // convert, and orientation comes last because width and height are those of the stored,
        // unturned picture.
        auto [width, height] = fitSize(picture.fullWidth, picture.fullHeight, options.maxPixelSize);
        reduce(picture.raster, width, height, options.maxThreads);
        ColorConverter::convertToSrgb(picture.raster, picture.color);
        Raster raster = std::move(picture.raster);
        if (options.applyOrientation)
            raster = orient(std::move(raster), picture.orientation);
        return toImage(std::move(raster));
    }

    int64_t longSide(const JpegCodec::Header& header)
    {
        return std::max(header.width, header.height);
    }

} // namespace

void ImageSource::initializeLibraries()
{
    static std::once_flag once;
    // These handlers are global to the process, so call_once lets one thread install them while
    // others calling at the same moment wait until it is done.
    std::call_once(once, [] {
        ExifReader::initialize();
        cmsSetLogErrorHandler(nullptr);
        // libtiff would print every complaint about a damaged file to stderr.
        TIFFSetErrorHandler(silentTiffHandler);
        TIFFSetWarningHandler(silentTiffHandler);
    });
}

// The extension is taken from m_path because the path parameter has been moved from by then; this
// relies on m_path being declared before m_extension.
ImageSource::ImageSource(std::unique_ptr<SourceBytes> bytes, std::string path)
    : m_bytes(std::move(bytes))
    , m_path(std::move(path))
    , m_extension(lowerExtension(m_path))
{
}

// Defined here because the header only forward-declares SourceBytes, and unique_ptr needs the
// complete type to delete it.
ImageSource::~ImageSource() = default;

std::unique_ptr<ImageSource> ImageSource::open(const std::string& path)
{
    initializeLibraries();
    auto bytes = SourceBytes::openFile(path);
    if (!bytes)
        return nullptr;
    std::unique_ptr<ImageSource> source(new ImageSource(std::move(bytes), path));
    if (!source->probe())
        return nullptr;
    return source;
}

std::unique_ptr<ImageSource> ImageSource::openData(std::string data, const std::string& name)
{
    initializeLibraries();
    std::unique_ptr<ImageSource> source(
        new ImageSource(SourceBytes::fromData(std::move(data)), name));
    if (!source->probe())
        return nullptr;
    return source;
}

Image ImageSource::decodeFile(const std::string& path, const DecodeOptions& options)
{
    auto source = open(path);
    return source ? source->decode(options) : Image();
}

bool ImageSource::probe()
{
    try {
        const std::string_view head = m_bytes->head(256);
        // For bytes in memory m_path is just a name, so LibRaw gets an empty path rather than one
        // that might point to an unrelated file.
        const std::string filePath = m_bytes->isFile() ? m_path : std::string();
        std::optional<ImageProperties> found;
        if (startsWith(head, "\xFF\xD8\xFF")) {
            if (auto header = JpegCodec::probe(*m_bytes, 0, m_bytes->size()))
                found = ImageProperties { header->width, header->height, header->orientation,
                    ImageFormat::jpeg };
        } else if (startsWith(head, "\x89PNG\r\n\x1A\n")) {
            if (auto header = PngCodec::probe(head))
                found = ImageProperties { header->width, header->height, 1, ImageFormat::png };
        } else if (isTiffMagic(head)) {
            // A RAW that starts like a TIFF goes to LibRaw; a DNG LibRaw refuses may still be a
            // readable TIFF.
            if (isRawExtension(m_extension))
                found = RawCodec::probe(*m_bytes, filePath);
            if (!found)
                found = TiffCodec::probe(*m_bytes);
        } else if (startsWith(head, "RIFF") && head.size() >= 12
            && head.compare(8, 4, "WEBP") == 0) {
            found = WebpCodec::probe(*m_bytes);
        } else if (startsWith(head, "BM")) {
            found = BmpCodec::probe(*m_bytes);
        } else if (isHeifBrand(head)) {
            found = HeifCodec::probe(*m_bytes);
        } else if (!head.empty()) {
            found = RawCodec::probe(*m_bytes, filePath);
        }
        // The two limits catch different shapes: 1,000,001 × 1 is a mere megapixel but too long,
        // while 40,000 × 40,000 has acceptable sides but 1.6 gigapixels.
        if (!found || !pixelCountAllowed(found->width, found->height)
            || std::max(found->width, found->height) > maxSideLength)
            return false;
        // An orientation outside 1…8 counts as upright instead of rejecting the file.
        if (found->orientation < 1 || found->orientation > 8)
            found->orientation = 1;
        m_properties = *found;
        return true;
    } catch (...) { // std::bad_alloc from a hostile header, or a library's own exception
        return false;
    }
}

const ExifValues& ImageSource::exif()
{
    if (m_exif)
        return *m_exif;
    ExifValues values;
    try {
        bool read = false;
        if (m_properties.format != ImageFormat::bmp) {
            if (m_bytes->isFile()) {
                read = ExifReader::readFile(m_path, values);
            } else if (const std::string* all = m_bytes->all()) {
                read = ExifReader::readData(
                    reinterpret_cast<const uint8_t*>(all->data()), all->size(), values);
            }
        }
        const bool empty = values == ExifValues {};
        // The fallback also runs when exiv2 reports success but every field is still at its
        // default.
        if (m_properties.format == ImageFormat::heif && (!read || empty))
            HeifCodec::readExif(*m_bytes, values);
        else if (m_properties.format == ImageFormat::raw && (!read || empty))
            RawCodec::readExif(*m_bytes, m_bytes->isFile() ? m_path : std::string(), values);
    } catch (...) {
        // Drops fields filled in before the exception, so callers never see a half-read set.
        values = {};
    }
    // An empty or failed result is kept too, so later calls do not read the file again.
    m_exif = values;
    return *m_exif;
}

Image ImageSource::decode(const DecodeOptions& options)
{
    const DecodeTarget target { std::max(0, options.maxPixelSize), options.maxThreads };
    // Without a positive size limit there is nothing to measure an embedded picture against, so
    // the main one is decoded.
    const bool embedded = options.useEmbeddedThumbnail && target.maxPixelSize > 0;
    try {
        std::optional<DecodedPicture> picture;
        switch (m_properties.format) {
        case ImageFormat::jpeg: {
            // The main picture's profile is read only for an embedded one that has none of its
            // own: an EXIF thumbnail is in the camera's colour space but carries no profile.
            const auto header = JpegCodec::probe(*m_bytes, 0, m_bytes->size(), embedded);
            if (!header)
                return {};
            if (embedded) {
                // The smallest embedded picture that still fills the request.
                std::optional<ByteRange> best;
                int64_t bestSide = 0;
                std::vector<ByteRange> candidates = header->mpfImages;
                if (header->exifThumbnail)
                    candidates.push_back(*header->exifThumbnail);
                for (const ByteRange& range : candidates) {
                    const auto inner = JpegCodec::probe(*m_bytes, range.offset, range.length);
                    if (!inner || longSide(*inner) < target.maxPixelSize
                        || !sameAspectRatio(
                            inner->width, inner->height, header->width, header->height))
                        continue;
                    // For a request of 1000, candidates with long sides of 160, 1620 and 3000 give
                    // 1620: the first is too small and the last larger than needed. On a tie the
                    // earlier one stays.
                    if (!best || longSide(*inner) < bestSide) {
                        best = range;
                        bestSide = longSide(*inner);
                    }
                }
                if (best) {
                    if (auto data = m_bytes->readExactly(best->offset, size_t(best->length)))
                        picture = JpegCodec::decode(
                            reinterpret_cast<const uint8_t*>(data->data()), data->size(), target);
                    if (picture && picture->color.isEmpty())
                        picture->color.iccProfile = header->iccProfile;
                }
            }
            // Also reached when the chosen embedded picture cannot be read or decoded, so a
            // damaged preview costs time but not the result.
            if (!picture) {
                const std::string* all = m_bytes->all();
                if (!all)
                    return {};
                picture = JpegCodec::decode(
                    reinterpret_cast<const uint8_t*>(all->data()), all->size(), target);
            }
            // JpegCodec::decode leaves the orientation unset. The main header's value is used for
            // an embedded picture too, whatever its own EXIF says.
            if (picture)
                picture->orientation = header->orientation;
            break;
        }
        case ImageFormat::png:
            picture = PngCodec::decode(*m_bytes, target);
            break;
        case ImageFormat::tiff:
            picture = TiffCodec::decode(*m_bytes, target);
            break;
        case ImageFormat::webp:
            picture = WebpCodec::decode(*m_bytes, target);
            break;
        case ImageFormat::bmp:
            picture = BmpCodec::decode(*m_bytes, target);
            break;
        case ImageFormat::heif:
            picture = HeifCodec::decode(*m_bytes, target, embedded);
            break;
        case ImageFormat::raw:
            picture = RawCodec::decode(*m_bytes, m_bytes->isFile() ? m_path : std::string(), target,
                embedded, options.applyOrientation);
            break;
        }
        if (!picture || picture->raster.isEmpty())
            return {};
        return finish(std::move(*picture), options);
    } catch (...) { // std::bad_alloc, cv::Exception: no picture rather than a crash
        return {};
    }
}

} // namespace norvane
