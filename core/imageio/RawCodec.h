#pragma once

#include "imageio/DecodedPicture.h"
#include "imageio/ExifValues.h"
#include "imageio/ImageProperties.h"

#include <optional>
#include <string>

namespace norvane::imageio {

class SourceBytes;

/// Camera RAW through LibRaw (thread-safe libraw_r), opened by path when there is one so a probe
/// reads only what identification needs: the sensor's visible size and its flip as an EXIF
/// orientation (flip 3/5/6 = orientation 3/8/6); the embedded preview (JPEG or bitmap, not turned:
/// the orientation is left to apply); or a demosaic with the camera's white balance into sRGB,
/// half-size when the sensor is at least twice the target, turned by LibRaw itself. No demosaic is
/// tried for a sensor size the file is far too small to hold (more than 64 pixels a byte); its
/// preview may still be read. A LibRaw object is hundreds of kilobytes, so it always lives on the
/// heap. Internal; stateless, any thread.
class RawCodec {
public:
    /// `path` empty: the bytes are handed to LibRaw from memory.
    static std::optional<ImageProperties> probe(SourceBytes& bytes, const std::string& path);
    /// `usePreview`: the embedded preview when there is one, whatever its size.
    /// `applyOrientation` false keeps LibRaw from turning a demosaiced picture.
    static std::optional<DecodedPicture> decode(SourceBytes& bytes, const std::string& path,
        const DecodeTarget& target, bool usePreview, bool applyOrientation);
    /// The camera fields LibRaw knows, for files exiv2 cannot read.
    static bool readExif(SourceBytes& bytes, const std::string& path, ExifValues& values);
};

} // namespace norvane::imageio
