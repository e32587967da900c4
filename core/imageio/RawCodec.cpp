#include "imageio/RawCodec.h"

#include "imageio/JpegCodec.h"
#include "imageio/SourceBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <libraw/libraw.h>
#include <memory>
#include <thread>

namespace norvane::imageio {

namespace {

    struct RawDeleter {
        void operator()(LibRaw* raw) const
        {
            raw->recycle();
            delete raw;
        }
    };
    using RawHandle = std::unique_ptr<LibRaw, RawDeleter>;

    // LibRaw's flip: 0 none, 3 half turn, 5 quarter turn anticlockwise, 6 clockwise.
    int orientationOfFlip(int flip)
    {
        switch (flip) {
        case 3:
            return 3;
        case 5:
            return 8;
        case 6:
            return 6;
        default:
            return 1;
        }
    }

    RawHandle openRaw(SourceBytes& bytes, const std::string& path)
    {
        // The object is large (hundreds of kilobytes): never on a worker's stack. Its data-error
        // callback would print to stderr.
        RawHandle raw(new (std::nothrow) LibRaw(LIBRAW_OPIONS_NO_DATAERR_CALLBACK));
        if (!raw)
            return nullptr;
        int status;
        if (!path.empty()) {
            status = raw->open_file(path.c_str());
        } else {
            const std::string* all = bytes.all();
            if (!all)
                return nullptr;
            status = raw->open_buffer(const_cast<char*>(all->data()), all->size());
        }
        if (status != LIBRAW_SUCCESS)
            return nullptr;
        const auto& sizes = raw->imgdata.sizes;
        if (sizes.width == 0 || sizes.height == 0 || sizes.raw_width == 0 || sizes.raw_height == 0
            || !pixelCountAllowed(sizes.raw_width, sizes.raw_height))
            return nullptr;
        return raw;
    }

    // LibRaw parallelises with OpenMP; the thread count is per calling thread, so a pool's worker
    // can keep its own decode to the threads it was given. Looked up at run time: libgomp comes in
    // through LibRaw, not through our link line.
    void limitOpenMpThreads(int threads)
    {
        using SetThreads = void (*)(int);
        static const auto setThreads
            = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
        // The setting stays with the thread, so "any" is set explicitly too.
        if (threads <= 0)
            threads = int(std::max(1u, std::thread::hardware_concurrency()));
        if (setThreads)
            setThreads(threads);
    }

    // LibRaw's 8-bit RGB bitmaps (a bitmap preview, the processed picture) as an opaque raster;
    // the size comes from the file, so the buffer is checked against it first.
    std::optional<DecodedPicture> fromRgb(const uint8_t* rgb, size_t size, int w, int h)
    {
        if (!rgb || w <= 0 || h <= 0 || size < size_t(w) * size_t(h) * 3)
            return std::nullopt;
        auto raster = Raster::allocate(w, h);
        if (!raster)
            return std::nullopt;
        uint8_t* out = raster->pixels.data();
        for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i, rgb += 3, out += 4) {
            out[0] = rgb[0];
            out[1] = rgb[1];
            out[2] = rgb[2];
            out[3] = 255;
        }
        DecodedPicture picture;
        picture.raster = std::move(*raster);
        picture.fullWidth = w;
        picture.fullHeight = h;
        return picture;
    }

    std::optional<DecodedPicture> decodePreview(LibRaw& raw, const DecodeTarget& target)
    {
        if (raw.unpack_thumb() != LIBRAW_SUCCESS)
            return std::nullopt;
        const libraw_thumbnail_t& thumb = raw.imgdata.thumbnail;
        if (!thumb.thumb || thumb.tlength == 0)
            return std::nullopt;
        std::optional<DecodedPicture> picture;
        if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
            picture = JpegCodec::decode(
                reinterpret_cast<const uint8_t*>(thumb.thumb), thumb.tlength, target);
        } else if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP && thumb.tcolors == 3) {
            picture = fromRgb(reinterpret_cast<const uint8_t*>(thumb.thumb), thumb.tlength,
                thumb.twidth, thumb.theight);
        }
        // The preview is stored as the sensor saw it: the camera's orientation still applies.
        if (picture)
            picture->orientation = orientationOfFlip(raw.imgdata.sizes.flip);
        return picture;
    }

    // Raw data, however it is compressed, takes at least a byte for every 64 pixels (lossy RAWs
    // need several bits per pixel). LibRaw allocates and fills its buffers for the size the header
    // claims before it finds the data missing, so a hostile file of a few hundred bytes that claims
    // hundreds of megapixels would cost gigabytes and seconds; it is refused before unpacking.
    constexpr uint64_t maxPixelsPerByte = 64;

    bool sizeIsPlausible(const LibRaw& raw, int64_t fileSize)
    {
        const auto& sizes = raw.imgdata.sizes;
        // What LibRaw allocates for: the stored frame, or the visible area with its margins.
        const uint64_t width
            = std::max<uint64_t>(sizes.raw_width, uint64_t(sizes.width) + sizes.left_margin);
        const uint64_t height
            = std::max<uint64_t>(sizes.raw_height, uint64_t(sizes.height) + sizes.top_margin);
        return fileSize > 0 && width * height <= uint64_t(fileSize) * maxPixelsPerByte;
    }

    struct ProcessedDeleter {
        void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
    };

    std::optional<DecodedPicture> demosaic(
        LibRaw& raw, int64_t fileSize, const DecodeTarget& target, bool applyOrientation)
    {
        if (!sizeIsPlausible(raw, fileSize))
            return std::nullopt;
        auto& params = raw.imgdata.params;
        params.use_camera_wb = 1;
        params.output_color = 1; // sRGB
        params.output_bps = 8;
        const int sensorLong = std::max(raw.imgdata.sizes.width, raw.imgdata.sizes.height);
        // Half size skips the demosaic entirely and is about four times faster.
        params.half_size = target.maxPixelSize > 0 && sensorLong >= 2 * target.maxPixelSize ? 1 : 0;
        if (!applyOrientation)
            params.user_flip = 0;
        limitOpenMpThreads(target.maxThreads);
        if (raw.unpack() != LIBRAW_SUCCESS || raw.dcraw_process() != LIBRAW_SUCCESS)
            return std::nullopt;
        int error = 0;
        std::unique_ptr<libraw_processed_image_t, ProcessedDeleter> image(
            raw.dcraw_make_mem_image(&error));
        if (!image || error != LIBRAW_SUCCESS || image->type != LIBRAW_IMAGE_BITMAP
            || image->colors != 3 || image->bits != 8)
            return std::nullopt;
        // LibRaw's output is already turned: the orientation stays 1.
        return fromRgb(image->data, image->data_size, image->width, image->height);
    }

    std::optional<std::string> nonEmpty(const char* text, size_t capacity)
    {
        std::string s(text, strnlen(text, capacity));
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        if (s.empty())
            return std::nullopt;
        return s;
    }

    std::optional<double> positive(double x)
    {
        if (!std::isfinite(x) || x <= 0 || x >= 1e15)
            return std::nullopt;
        return x;
    }

} // namespace

std::optional<ImageProperties> RawCodec::probe(SourceBytes& bytes, const std::string& path)
{
    RawHandle raw = openRaw(bytes, path);
    if (!raw)
        return std::nullopt;
    const auto& sizes = raw->imgdata.sizes;
    return ImageProperties { sizes.width, sizes.height, orientationOfFlip(sizes.flip),
        ImageFormat::raw };
}

std::optional<DecodedPicture> RawCodec::decode(SourceBytes& bytes, const std::string& path,
    const DecodeTarget& target, bool usePreview, bool applyOrientation)
{
    try {
        if (usePreview) {
            // Any embedded preview beats a demosaic, whatever its size.
            RawHandle raw = openRaw(bytes, path);
            if (!raw)
                return std::nullopt;
            if (auto picture = decodePreview(*raw, target))
                return picture;
        }
        RawHandle raw = openRaw(bytes, path);
        if (!raw)
            return std::nullopt;
        return demosaic(*raw, bytes.size(), target, applyOrientation);
    } catch (...) { // LibRaw signals some failures with its own exceptions
        return std::nullopt;
    }
}

bool RawCodec::readExif(SourceBytes& bytes, const std::string& path, ExifValues& values)
{
    try {
        RawHandle raw = openRaw(bytes, path);
        if (!raw)
            return false;
        const auto& d = raw->imgdata;
        values.make = nonEmpty(d.idata.make, sizeof d.idata.make);
        values.model = nonEmpty(d.idata.model, sizeof d.idata.model);
        values.lensModel = nonEmpty(d.lens.Lens, sizeof d.lens.Lens);
        values.focalLength = positive(d.other.focal_len);
        if (d.lens.FocalLengthIn35mmFormat > 0)
            values.focalLength35mm = d.lens.FocalLengthIn35mmFormat;
        values.exposureTime = positive(d.other.shutter);
        values.fNumber = positive(d.other.aperture);
        if (auto iso = positive(d.other.iso_speed))
            values.iso = int64_t(*iso);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace norvane::imageio
