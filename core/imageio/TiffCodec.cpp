/*
 * Reads the first directory of a TIFF through libtiff, whose file access is turned by callbacks
 * into reads on a SourceBytes. Each probe() or decode() call has its own Stream holding the read
 * position, declared before the TIFF handle so that it outlives it. probe() stops at the size and
 * orientation tags. decode() fetches bands of RGBA rows and feeds them one by one to a RowReducer,
 * which yields the raster at the target size.
 */
#include "imageio/TiffCodec.h"

#include "imageio/RowReducer.h"
#include "imageio/SourceBytes.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <new>
#include <tiffio.h>
#include <vector>

namespace norvane::imageio {

static_assert(
    std::endian::native == std::endian::little, "TIFFRGBAImage's packing is read as bytes");

namespace {

    // One strip or tile row band of a single-strip file is the whole picture at source depth; this
    // bounds what libtiff may allocate at once.
    constexpr tmsize_t maxSingleAllocation = tmsize_t(1) << 30;
    constexpr size_t maxBandBytes = size_t(64) << 20;

    // SourceBytes::read() takes an explicit offset, so the file position libtiff expects is kept
    // here and moved by readProc and seekProc.
    struct Stream {
        SourceBytes* bytes;
        int64_t position = 0;
    };

    tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size)
    {
        auto* s = static_cast<Stream*>(handle);
        if (size <= 0)
            return 0;
        const size_t n = s->bytes->read(s->position, buffer, size_t(size));
        s->position += int64_t(n);
        return tmsize_t(n);
    }

    tmsize_t writeProc(thandle_t, void*, tmsize_t) { return -1; }

    toff_t seekProc(thandle_t handle, toff_t offset, int whence)
    {
        auto* s = static_cast<Stream*>(handle);
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = s->position;
        else if (whence == SEEK_END)
            base = s->bytes->size();
        // toff_t is unsigned, so a backward step arrives as a huge value and the cast restores its
        // sign: position 100 with a step of -20 gives 80. A target past the end is accepted; the
        // next read there returns 0.
        const int64_t target = base + int64_t(offset);
        if (target < 0)
            return toff_t(-1);
        s->position = target;
        return toff_t(target);
    }

    // Nothing to close: the SourceBytes belongs to the caller and can be read again after the
    // handle is gone.
    int closeProc(thandle_t) { return 0; }
    toff_t sizeProc(thandle_t handle)
    {
        return toff_t(static_cast<Stream*>(handle)->bytes->size());
    }
    int mapProc(thandle_t, void**, toff_t*) { return 0; }
    void unmapProc(thandle_t, void*, toff_t) { }

    // Returning nonzero tells libtiff the message has been dealt with, so its global handlers,
    // which may print, are not called.
    int silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

    struct TiffCloser {
        void operator()(TIFF* tif) const { TIFFClose(tif); }
    };
    using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

    TiffHandle openTiff(Stream& stream)
    {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options)
            return nullptr;
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, maxSingleAllocation);
        TIFFOpenOptionsSetErrorHandlerExtR(options, silent, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, silent, nullptr);
        // "m": never map the file; reads go through the stream.
        TIFF* tif = TIFFClientOpenExt("image", "rm", &stream, readProc, writeProc, seekProc,
            closeProc, sizeProc, mapProc, unmapProc, options);
        // libtiff copies the options while opening, so they can be freed whether or not the open
        // succeeded.
        TIFFOpenOptionsFree(options);
        return TiffHandle(tif);
    }

    // Declared after the TIFF handle in decode(), so it is destroyed first: the image state is
    // released while the file is still open.
    struct RgbaImageEnd {
        TIFFRGBAImage* image;
        ~RgbaImageEnd() { TIFFRGBAImageEnd(image); }
    };

} // namespace

std::optional<ImageProperties> TiffCodec::probe(SourceBytes& bytes)
{
    Stream stream { &bytes };
    TiffHandle tif = openTiff(stream);
    if (!tif)
        return std::nullopt;
    uint32_t width = 0, height = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width)
        || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
        return std::nullopt;
    // A missing tag gives the default, 1 (top left); a stored value outside 1 to 8 is also
    // reported as 1 below.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return std::nullopt;
    return ImageProperties { int(width), int(height),
        orientation >= 1 && orientation <= 8 ? int(orientation) : 1, ImageFormat::tiff };
}

std::optional<DecodedPicture> TiffCodec::decode(SourceBytes& bytes, const DecodeTarget& target)
{
    Stream stream { &bytes };
    TiffHandle tif = openTiff(stream);
    if (!tif)
        return std::nullopt;
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width)
        || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height)
        || !pixelCountAllowed(width, height))
        return std::nullopt;

    DecodedPicture picture;
    picture.fullWidth = int(width);
    picture.fullHeight = int(height);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
    picture.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    uint32_t iccLength = 0;
    void* icc = nullptr;
    // The profile's memory belongs to the TIFF handle, so it is copied out before the handle
    // closes.
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength > 0)
        picture.color.iccProfile.assign(static_cast<const char*>(icc), iccLength);

    char message[1024];
    if (!TIFFRGBAImageOK(tif.get(), message))
        return std::nullopt;
    TIFFRGBAImage image;
    // The 1 makes libtiff stop at the first read error, so a damaged strip fails the decode
    // instead of leaving a gap in the picture.
    if (!TIFFRGBAImageBegin(&image, tif.get(), 1, message))
        return std::nullopt;
    RgbaImageEnd end { &image };
    // Rows in stored order, top first: the orientation is applied after the reduction.
    image.orientation = ORIENTATION_TOPLEFT;
    image.req_orientation = ORIENTATION_TOPLEFT;
    const bool alpha = image.alpha != 0;

    // Bands follow the file's strips or tiles, so each is decoded once.
    uint32_t band = 0;
    if (TIFFIsTiled(tif.get()))
        TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &band);
    else
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &band);
    // Without a rows-per-strip tag the default is the largest uint32_t, meaning one strip, which
    // becomes height here. A 0 becomes 1, as the loop below would never advance with an empty
    // band.
    band = std::clamp<uint32_t>(band, 1, height);
    // Keeps the buffer within maxBandBytes but never below one row: a width of 20000 takes 80000
    // bytes per row, so at most 838 rows.
    band
        = uint32_t(std::min<size_t>(band, std::max<size_t>(1, maxBandBytes / (size_t(width) * 4))));

    const auto [outWidth, outHeight] = fitSize(int(width), int(height), target.maxPixelSize);
    // The final `true` says the rows already carry premultiplied alpha, as libtiff's RGBA reader
    // delivers them; `false` would multiply it in twice.
    auto reducer = RowReducer::make(int(width), int(height), outWidth, outHeight, alpha, true);
    if (!reducer)
        return std::nullopt;
    std::vector<uint32_t> buffer;
    try {
        buffer.resize(size_t(band) * width);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    for (uint32_t y = 0; y < height; y += band) {
        // The last band may be shorter: height 1000 with bands of 300 gives 300, 300, 300 and 100
        // rows.
        const uint32_t rows = std::min(band, height - y);
        image.row_offset = int(y);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, buffer.data(), width, rows))
            return std::nullopt;
        // libtiff packs A, B, G, R from the high byte down: R, G, B, A in memory on this
        // little-endian target.
        for (uint32_t r = 0; r < rows; ++r)
            reducer->addRow(
                int(y + r), reinterpret_cast<const uint8_t*>(buffer.data() + size_t(r) * width));
    }
    picture.raster = reducer->finish();
    if (picture.raster.isEmpty())
        return std::nullopt;
    return picture;
}

} // namespace norvane::imageio
