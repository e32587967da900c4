#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace norvane {

/// The camera fields of a photo's EXIF (and TIFF IFD0) data, as stored. Every field is absent when
/// the file lacks it or its value cannot be read. Rationals are read as rationals and divided in
/// double, so a zero denominator (or any non-finite result) leaves the field absent. Texts have
/// their trailing NULs and spaces removed; an empty text is absent.
struct ExifValues {
    std::optional<std::string> make; ///< Exif.Image.Make
    std::optional<std::string> model; ///< Exif.Image.Model
    std::optional<std::string> lensModel; ///< Exif.Photo.LensModel
    std::optional<double> focalLength; ///< millimetres, Exif.Photo.FocalLength
    std::optional<int64_t> focalLength35mm; ///< millimetres, Exif.Photo.FocalLengthIn35mmFilm
    std::optional<double> exposureTime; ///< seconds, Exif.Photo.ExposureTime
    std::optional<double> fNumber; ///< Exif.Photo.FNumber
    std::optional<int64_t> iso; ///< the first value of Exif.Photo.ISOSpeedRatings
    std::optional<double> exposureBias; ///< EV, Exif.Photo.ExposureBiasValue
    std::optional<int64_t> meteringMode; ///< EXIF code, Exif.Photo.MeteringMode

    bool operator==(const ExifValues&) const = default;
};

} // namespace norvane
