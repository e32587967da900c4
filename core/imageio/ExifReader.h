#pragma once

#include "imageio/ExifValues.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace norvane::imageio {

/// The camera fields through exiv2. Every exiv2 exception is caught: unreadable metadata gives
/// absent values. Internal; any thread, once ImageSource::initializeLibraries has run.
class ExifReader {
public:
    /// false when exiv2 cannot open the file at all (so a caller may try another reader).
    static bool readFile(const std::string& path, ExifValues& values);
    static bool readData(const uint8_t* data, size_t size, ExifValues& values);
    /// A bare TIFF-structured EXIF block (from "II"/"MM"), as HEIF's "Exif" item carries.
    static bool readTiffBlock(const uint8_t* data, size_t size, ExifValues& values);

    /// exiv2's process-wide set-up; called once by ImageSource::initializeLibraries.
    static void initialize();
};

} // namespace norvane::imageio
