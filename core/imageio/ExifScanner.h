#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace norvane::imageio {

/// A byte range inside a larger buffer or file.
struct ByteRange {
    int64_t offset = 0;
    int64_t length = 0;
};

/// A tiny reader of the TIFF structure that EXIF blocks and MPF indexes use, for the two or three
/// tags the header probes need; exiv2 would be far slower for thousands of files. Every offset
/// is bounds-checked; malformed data gives default answers. Internal; stateless.
class ExifScanner {
public:
    struct Result {
        int orientation = 1; ///< IFD0 Orientation, 1 when absent or out of range
        /// IFD1's JPEG thumbnail, relative to the start of the TIFF header.
        std::optional<ByteRange> thumbnail;
    };

    /// `tiff` starts at the byte-order mark ("II" / "MM").
    static Result scan(const uint8_t* tiff, size_t size);

    /// The previews listed by an MPF index (`tiff` starts after "MPF\0"): the entries after the
    /// first (the primary picture) whose type is a large thumbnail (0x010001, 0x010002), with
    /// offsets relative to the start of the MPF TIFF header.
    static std::vector<ByteRange> mpfImages(const uint8_t* tiff, size_t size);
};

} // namespace norvane::imageio
