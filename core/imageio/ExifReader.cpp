/*
 * Reads a photo's camera fields into an ExifValues through exiv2. Three entry points take a path,
 * an image in memory or a bare TIFF block, and all end in collect(), which looks up each key and
 * passes the value to text(), real() or integer(). These return nullopt for a missing, mistyped or
 * unusable value, so one bad tag doesn't cost the other fields. An exception resets the whole
 * result and returns false. initialize() sets process-wide exiv2 state and has to run before the
 * readers.
 */
#include "imageio/ExifReader.h"

#include "platform/Numbers.h"

#include <cmath>

// exiv2 0.27 hands its images out in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace norvane::imageio {

namespace {

    // Numbers this large are not camera values; converting them would overflow downstream.
    constexpr double maxMagnitude = 1e15;

    // The pointer refers into `data`, so it is good only while that ExifData lives. A key with no
    // components counts as missing, which lets the converters read component 0 without checking.
    const Exiv2::Value* find(const Exiv2::ExifData& data, const char* key)
    {
        auto it = data.findKey(Exiv2::ExifKey(key));
        if (it == data.end() || it->count() == 0)
            return nullptr;
        return &it->value();
    }

    // NULs and spaces may alternate at the end, so both are stripped in one loop; leading spaces
    // stay.
    std::string trimmed(std::string s)
    {
        while (!s.empty() && (s.back() == '\0' || s.back() == ' '))
            s.pop_back();
        return s;
    }

    // The second trim matters when padding precedes a NUL: "Canon", space, NUL, "x" is cut to
    // "Canon" plus a space, then trimmed to "Canon".
    std::optional<std::string> text(const Exiv2::Value* v)
    {
        if (!v || v->typeId() != Exiv2::asciiString)
            return std::nullopt;
        std::string s = trimmed(v->toString());
        // exiv2 stops at the first NUL only in some paths; keep what comes before one.
        if (auto nul = s.find('\0'); nul != std::string::npos)
            s = trimmed(s.substr(0, nul));
        if (s.empty())
            return std::nullopt;
        return s;
    }

    bool isIntegerType(Exiv2::TypeId type)
    {
        switch (type) {
        case Exiv2::unsignedByte:
        case Exiv2::unsignedShort:
        case Exiv2::unsignedLong:
        case Exiv2::signedByte:
        case Exiv2::signedShort:
        case Exiv2::signedLong:
            return true;
        default:
            return false;
        }
    }

    // Every real passes through here, so results are finite and below 1e15 in magnitude; integer()
    // relies on that for its cast to int64_t.
    std::optional<double> finite(double x)
    {
        if (!std::isfinite(x) || std::fabs(x) >= maxMagnitude)
            return std::nullopt;
        return x;
    }

    // The zero test comes before the division, so 1/0 and 0/0 are both absent. Only the first
    // component is used. An unsigned 3000000000/1000000000 gives 3.0 because its parts go to
    // double directly.
    std::optional<double> rational(const Exiv2::Value& v)
    {
        if (v.typeId() == Exiv2::unsignedRational) {
            // toRational() would wrap numerators above 2^31 into negatives.
            const auto* typed = dynamic_cast<const Exiv2::URationalValue*>(&v);
            if (!typed || typed->value_.empty() || typed->value_.front().second == 0)
                return std::nullopt;
            return finite(
                double(typed->value_.front().first) / double(typed->value_.front().second));
        }
        const Exiv2::Rational r = v.toRational(0);
        if (r.second == 0)
            return std::nullopt;
        return finite(double(r.first) / double(r.second));
    }

    // Dispatches on the stored type, not on the one the tag should have, so a number written as
    // text is still read. Other types, such as undefined bytes, give nullopt.
    std::optional<double> real(const Exiv2::Value* v)
    {
        if (!v)
            return std::nullopt;
        const auto type = v->typeId();
        if (type == Exiv2::unsignedRational || type == Exiv2::signedRational)
            return rational(*v);
        if (isIntegerType(type))
            return finite(double(v->toLong(0)));
        if (type == Exiv2::tiffFloat || type == Exiv2::tiffDouble)
            return finite(double(v->toFloat(0)));
        if (type == Exiv2::asciiString) {
            if (auto s = text(v))
                if (auto x = numbers::parseDouble(*s, true))
                    return finite(*x);
        }
        return std::nullopt;
    }

    // Integer types skip finite(), so they stay exact. Text that doesn't parse ends here and isn't
    // retried as a real, whereas a rational 29/10 becomes 2 and -29/10 becomes -2.
    std::optional<int64_t> integer(const Exiv2::Value* v)
    {
        if (!v)
            return std::nullopt;
        const auto type = v->typeId();
        if (isIntegerType(type))
            return int64_t(v->toLong(0));
        if (type == Exiv2::asciiString) {
            if (auto s = text(v))
                return numbers::parseInteger(*s, true);
            return std::nullopt;
        }
        // A real stored where an integer belongs: its whole part, as a number object would give.
        if (auto x = real(v))
            return int64_t(std::trunc(*x));
        return std::nullopt;
    }

    // Assigns every field, so nothing from an earlier read survives in `values`.
    void collect(const Exiv2::ExifData& data, ExifValues& values)
    {
        values.make = text(find(data, "Exif.Image.Make"));
        values.model = text(find(data, "Exif.Image.Model"));
        values.lensModel = text(find(data, "Exif.Photo.LensModel"));
        values.focalLength = real(find(data, "Exif.Photo.FocalLength"));
        values.focalLength35mm = integer(find(data, "Exif.Photo.FocalLengthIn35mmFilm"));
        values.exposureTime = real(find(data, "Exif.Photo.ExposureTime"));
        values.fNumber = real(find(data, "Exif.Photo.FNumber"));
        values.iso = integer(find(data, "Exif.Photo.ISOSpeedRatings"));
        values.exposureBias = real(find(data, "Exif.Photo.ExposureBiasValue"));
        values.meteringMode = integer(find(data, "Exif.Photo.MeteringMode"));
    }

    // Owns the image and frees it on return. readMetadata() must come first, as exifData() is
    // empty until then. True means the image was read, even if it holds no EXIF and every field is
    // absent.
    bool readImage(Exiv2::Image::AutoPtr image, ExifValues& values)
    {
        if (!image.get())
            return false;
        image->readMetadata();
        collect(image->exifData(), values);
        return true;
    }

} // namespace

void ExifReader::initialize()
{
    // Silences exiv2's own messages on stderr; failures are reported through the return values.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
    // exiv2 0.27 refuses ISO BMFF containers such as HEIF unless this is switched on.
    Exiv2::enableBMFF(true);
}

bool ExifReader::readFile(const std::string& path, ExifValues& values)
{
    try {
        // false keeps exiv2 from using curl for the path.
        return readImage(Exiv2::ImageFactory::open(path, false), values);
    } catch (...) { // Exiv2::AnyError, and std::bad_alloc from hostile sizes
        // An exception can arrive when collect() has filled only some fields, so all are cleared.
        values = {};
        return false;
    }
}

bool ExifReader::readData(const uint8_t* data, size_t size, ExifValues& values)
{
    try {
        return readImage(Exiv2::ImageFactory::open(data, long(size)), values);
    } catch (...) {
        values = {};
        return false;
    }
}

// Unlike the other two readers, returns false when the block parses but holds no entries.
bool ExifReader::readTiffBlock(const uint8_t* data, size_t size, ExifValues& values)
{
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, data, uint32_t(size));
        collect(exif, values);
        return !exif.empty();
    } catch (...) {
        values = {};
        return false;
    }
}

} // namespace norvane::imageio

#pragma GCC diagnostic pop
