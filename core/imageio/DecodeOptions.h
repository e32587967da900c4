#pragma once

namespace norvane {

/// How ImageSource::decode produces its bitmap.
struct DecodeOptions {
    /// The longer side of the result is at most this many pixels; the picture is never enlarged.
    /// 0 decodes at full size. The reduction happens inside the decoder (DCT scaling, scaled WebP
    /// decoding, row-by-row reduction, RAW half-size), never after a full-size decode where the
    /// format allows it, and is as sharp as one exact area reduction of the full picture.
    int maxPixelSize = 0;
    /// Allow a picture the file carries besides its main one: a JPEG's EXIF thumbnail or MPF
    /// preview and a HEIF thumbnail item, each only when its longer side is at least
    /// maxPixelSize and its aspect ratio is the photo's (up to rounding); a RAW's embedded
    /// preview whatever its size (it is far cheaper than a demosaic). Never used when
    /// maxPixelSize is 0.
    bool useEmbeddedThumbnail = false;
    /// Turn the result upright by the file's EXIF orientation. When false the stored pixels come
    /// out as stored (HEIF is upright either way: libheif applies its own transformations).
    bool applyOrientation = true;
    /// Threads one decode may use: inside libheif (HEVC tiles) and LibRaw (OpenMP), for bands of
    /// a full-scale JPEG and for the final reduction of a large picture. 0 lets each choose. Keep 1
    /// inside pools that already run several decodes at once (grid thumbnails); a lone preview
    /// decode gains from 4.
    int maxThreads = 1;
};

} // namespace norvane
