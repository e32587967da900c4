/*
 * Turns what a photo file stores into the texts an information panel shows. load() opens the
 * image, collects its properties, EXIF values and file size into Readings, and hands them to
 * compose(), which picks a formatter for each value. A value that is missing, or that its
 * formatter rejects, leaves its text absent instead of failing the whole record. pixelCount() is a
 * separate, lighter path that stops at the image properties, and installAsPixelCountReader() plugs
 * it into the folder scanner.
 */
#include "metadata/PhotoMetadata.h"

#include "imageio/ImageFormat.h"
#include "imageio/ImageSource.h"
#include "l10n/L10n.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "scan/PhotoScanner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace norvane {

namespace {

    // Beyond this a reading is no camera value, and 1e15 still converts to int64 exactly.
    constexpr double maxMagnitude = 1e15;

    // Guards the casts to int64_t below: converting a NaN, an infinity or an out-of-range double
    // to an integer is undefined in C++.
    bool isUsable(double x) { return std::isfinite(x) && std::fabs(x) < maxMagnitude; }

    // ASCII only: camera makes and extensions are ASCII, and multi-byte UTF-8 stays untouched.
    std::string lowered(std::string s)
    {
        std::transform(s.begin(), s.end(), s.begin(),
            [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
        return s;
    }

    std::string uppered(std::string s)
    {
        std::transform(s.begin(), s.end(), s.begin(),
            [](unsigned char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c); });
        return s;
    }

    // One decimal, halves away from zero; a whole result loses its ".0".
    std::optional<std::string> oneDecimal(double x)
    {
        if (!isUsable(x))
            return std::nullopt;
        // 6.94 becomes 69.4, then 69, then 6.9; 49.96 becomes 499.6, then 500, then 50, which
        // takes the whole-number branch.
        const double r = std::round(x * 10) / 10;
        // Going through the integer also drops the sign of a negative zero: -0.04 rounds to -0.0
        // and prints as "0".
        if (r == std::trunc(r))
            return std::to_string(int64_t(r));
        return numbers::formatFixed(r, 1);
    }

    std::optional<std::string> suffixed(std::optional<std::string> text, std::string_view suffix)
    {
        // An absent text stays absent, so a rejected number never shows up as a bare unit.
        if (text)
            text->append(suffix);
        return text;
    }

} // namespace

std::optional<std::string> PhotoMetadata::formatNumber(double x) { return oneDecimal(x); }

std::optional<std::string> PhotoMetadata::formatShutter(double t)
{
    // Written as "not above 0" so that NaN is turned away together with zero and negative times.
    if (!(t > 0) || !isUsable(t))
        return std::nullopt;
    // Exposures below a second read as a fraction with a whole denominator: 0.004 gives 1/t = 250
    // and "1/250 s".
    if (t < 1) {
        // 1/t overflows the integer for tiny times (1e-300 s).
        const double inverse = std::round(1 / t);
        if (!isUsable(inverse))
            return std::nullopt;
        return "1/" + std::to_string(std::max<int64_t>(1, int64_t(inverse))) + " s";
    }
    return suffixed(oneDecimal(t), " s");
}

std::optional<std::string> PhotoMetadata::formatAperture(double f)
{
    if (!isUsable(f))
        return std::nullopt;
    std::string text = numbers::formatFixed(f, 2);
    // The decimal point stops this loop, so zeros of the whole part survive: "10.00" becomes "10."
    // here and "10" after the next step, while "2.80" ends as "2.8".
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return "\u0192/" + text;
}

std::optional<std::string> PhotoMetadata::formatExposureBias(double bias)
{
    if (!isUsable(bias))
        return std::nullopt;
    // Must come before the signed format: a bias of 0.04 would round to 0.0 there and still be
    // given a sign.
    if (std::fabs(bias) < 0.05)
        return "0 EV";
    return numbers::formatFixed(bias, 1, true) + " EV";
}

std::string PhotoMetadata::meteringName(int64_t code)
{
    switch (code) {
    case 1:
        return "平均";
    case 2:
        return "中央重点";
    case 3:
        return "点测";
    case 4:
        return "多点";
    case 5:
        return "矩阵";
    case 6:
        return "局部";
    case 255:
        return "其他";
    default:
        return "未知";
    }
}

std::string PhotoMetadata::formatName(const std::string& path)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> names { {
        { "jpg", "JPEG" },
        { "jpeg", "JPEG" },
        { "png", "PNG" },
        { "heic", "HEIC" },
        { "heif", "HEIF" },
        { "tif", "TIFF" },
        { "tiff", "TIFF" },
        { "bmp", "BMP" },
        { "webp", "WEBP" },
    } };
    // Lower-cased once for all the tests below, whose literals are lower case, so "A.JPG" and
    // "a.jpg" both give "JPEG".
    const std::string extension = lowered(files::pathExtension(path));
    for (const auto& [key, name] : names)
        if (extension == key)
            return std::string(name);
    // Every camera RAW extension but pef, which this panel has always shown as itself.
    if (isRawExtension(extension) && extension != "pef")
        return "RAW";
    return uppered(extension);
}

std::optional<std::string> PhotoMetadata::deviceName(
    const std::optional<std::string>& make, const std::optional<std::string>& model)
{
    if (make && model) {
        // The lowered copies serve only the comparison; the returned text keeps its stored case.
        // The whole make has to match, so "Acme" with "ACME X1" gives "ACME X1", but "Acme Corp"
        // with "Acme X1" gives "Acme Corp Acme X1". A model shorter than the make simply fails to
        // match, and an empty make matches every model.
        const std::string lowerMake = lowered(*make);
        if (lowered(*model).compare(0, lowerMake.size(), lowerMake) == 0)
            return *model;
        return *make + " " + *model;
    }
    if (model)
        return model;
    return make;
}

PhotoMetadata PhotoMetadata::compose(const Readings& readings, const std::string& path)
{
    const ExifValues& exif = readings.exif;
    PhotoMetadata m;
    m.device = deviceName(exif.make, exif.model);
    m.lens = exif.lensModel;
    // A reading being present does not guarantee a text: the double formatters can still return
    // nullopt, which is stored as it is.
    if (exif.focalLength)
        m.focalLength = suffixed(formatNumber(*exif.focalLength), " mm");
    if (exif.focalLength35mm)
        m.focalLength35mm = std::to_string(*exif.focalLength35mm) + " mm";
    if (exif.exposureTime)
        m.shutterSpeed = formatShutter(*exif.exposureTime);
    if (exif.iso)
        m.iso = std::to_string(*exif.iso);
    if (exif.fNumber)
        m.aperture = formatAperture(*exif.fNumber);

    // Copies, so the swap leaves the readings as stored. EXIF orientations 5 to 8 include a
    // quarter turn, which makes the stored width the upright height: 6000 by 4000 with orientation
    // 6 shows as "4000 × 6000".
    auto width = readings.width;
    auto height = readings.height;
    if (readings.orientation && *readings.orientation >= 5 && *readings.orientation <= 8)
        std::swap(width, height);
    if (width && height) {
        m.resolution = std::to_string(*width) + " \u00D7 " + std::to_string(*height);
        // The resolution appears for any pair of sizes, the megapixels only for positive ones.
        // Multiplying as doubles avoids integer overflow: 6000 by 4000 gives 24.0.
        if (*width > 0 && *height > 0)
            m.megapixels
                = numbers::formatFixed(double(*width) * double(*height) / 1'000'000.0, 1) + " MP";
    }

    if (exif.exposureBias)
        m.exposureBias = formatExposureBias(*exif.exposureBias);
    if (exif.meteringMode)
        m.metering = meteringName(*exif.meteringMode);
    m.format = formatName(path);
    if (readings.fileSize)
        m.fileSize = L10n::byteCount(*readings.fileSize);
    return m;
}

std::optional<PhotoMetadata> PhotoMetadata::load(const std::string& path)
{
    auto source = ImageSource::open(path);
    if (!source)
        return std::nullopt;
    const ImageProperties& properties = source->properties();
    Readings readings;
    readings.exif = source->exif();
    readings.width = properties.width;
    readings.height = properties.height;
    readings.orientation = properties.orientation;
    // Followed through a link: the photo's size, not the link's.
    if (auto stat = files::stat(path))
        readings.fileSize = stat->size;
    // A file whose size could not be read still gets its record, just without the size text.
    return compose(readings, path);
}

std::optional<int64_t> PhotoMetadata::pixelCount(const std::string& path)
{
    // open() reads only the header; exif() is deliberately not asked for here, so scanning
    // thousands of photos never parses their metadata.
    auto source = ImageSource::open(path);
    if (!source)
        return std::nullopt;
    const ImageProperties& properties = source->properties();
    if (properties.width <= 0 || properties.height <= 0)
        return std::nullopt;
    // Both factors are widened before multiplying: 60000 by 50000 is 3,000,000,000, more than a
    // signed 32-bit integer holds.
    return int64_t(properties.width) * int64_t(properties.height);
}

void PhotoMetadata::installAsPixelCountReader()
{
    // The reader returns a plain integer, so a failure has to become a number. 0 cannot be
    // mistaken for a real count, because pixelCount() rejects sizes that are not positive.
    PhotoScanner::pixelCountReader
        = [](const std::string& path) -> int64_t { return pixelCount(path).value_or(0); };
}

} // namespace norvane
