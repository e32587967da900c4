#include "imageio/HeifCodec.h"

#include "imageio/AreaResampler.h"
#include "imageio/ExifReader.h"
#include "imageio/SourceBytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <vector>

namespace norvane::imageio {

namespace {

    // libheif reads the boxes it needs through this, so a probe never loads the coded picture data.
    struct Stream {
        SourceBytes* bytes;
        int64_t position = 0;
    };

    int64_t getPosition(void* user) { return static_cast<Stream*>(user)->position; }

    int readData(void* data, size_t size, void* user)
    {
        auto* s = static_cast<Stream*>(user);
        const size_t n = s->bytes->read(s->position, data, size);
        s->position += int64_t(n);
        return n == size ? 0 : 1;
    }

    int seekTo(int64_t position, void* user)
    {
        auto* s = static_cast<Stream*>(user);
        if (position < 0 || position > s->bytes->size())
            return 1;
        s->position = position;
        return 0;
    }

    heif_reader_grow_status waitForFileSize(int64_t target, void* user)
    {
        return target > static_cast<Stream*>(user)->bytes->size()
            ? heif_reader_grow_status_size_beyond_eof
            : heif_reader_grow_status_size_reached;
    }

    const heif_reader streamReader { 1, getPosition, readData, seekTo, waitForFileSize };

    struct HandleDeleter {
        void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
    };
    using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

    struct Context {
        Stream stream;
        heif_context* context = nullptr;
        Handle primary;

        explicit Context(SourceBytes& bytes)
            : stream { &bytes }
        {
            context = heif_context_alloc();
            if (!context)
                return;
            if (heif_context_read_from_reader(context, &streamReader, &stream, nullptr).code
                != heif_error_Ok)
                return;
            heif_image_handle* handle = nullptr;
            if (heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok)
                primary.reset(handle);
        }
        ~Context()
        {
            primary.reset();
            if (context)
                heif_context_free(context);
        }
        Context(const Context&) = delete;
        Context& operator=(const Context&) = delete;
    };

    // libheif's built-in limit on either side of a picture.
    constexpr int64_t libheifDefaultSideLimit = 32768;

    bool closeTo(int decoded, int declared)
    {
        return std::abs(int64_t(decoded) - declared) <= 2 + int64_t(declared) / 32;
    }

    int64_t longSide(const heif_image_handle* h)
    {
        return std::max(heif_image_handle_get_width(h), heif_image_handle_get_height(h));
    }

    bool readColor(
        const heif_image_handle* handle, const heif_image* image, ColorDescription& color)
    {
        const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
        if (iccSize > 0 && iccSize < (size_t(1) << 24)) {
            std::string icc(iccSize, '\0');
            if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok) {
                color.iccProfile = std::move(icc);
                return true;
            }
        }
        heif_color_profile_nclx* nclx = nullptr;
        if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok
            || !nclx) {
            nclx = nullptr;
            // The description may also come from the coded stream, known only once decoded.
            if (!image || heif_image_get_nclx_color_profile(image, &nclx).code != heif_error_Ok)
                nclx = nullptr;
        }
        if (!nclx)
            return false;
        color.hasNclx = true;
        color.primariesCode = int(nclx->color_primaries);
        color.transferCode = int(nclx->transfer_characteristics);
        color.primaries = { nclx->color_primary_red_x, nclx->color_primary_red_y,
            nclx->color_primary_green_x, nclx->color_primary_green_y, nclx->color_primary_blue_x,
            nclx->color_primary_blue_y, nclx->color_primary_white_x, nclx->color_primary_white_y };
        heif_nclx_color_profile_free(nclx);
        return true;
    }

    struct ImageDeleter {
        void operator()(heif_image* image) const { heif_image_release(image); }
    };
    struct OptionsDeleter {
        void operator()(heif_decoding_options* options) const
        {
            heif_decoding_options_free(options);
        }
    };

} // namespace

std::optional<ImageProperties> HeifCodec::probe(SourceBytes& bytes)
{
    Context context(bytes);
    if (!context.primary)
        return std::nullopt;
    const int width = heif_image_handle_get_width(context.primary.get());
    const int height = heif_image_handle_get_height(context.primary.get());
    if (width <= 0 || height <= 0)
        return std::nullopt;
    // libheif applies the file's rotation and mirroring itself: the size is already upright.
    return ImageProperties { width, height, 1, ImageFormat::heif };
}

std::optional<DecodedPicture> HeifCodec::decode(
    SourceBytes& bytes, const DecodeTarget& target, bool useThumbnail)
{
    Context context(bytes);
    if (!context.primary)
        return std::nullopt;
    heif_image_handle* chosen = context.primary.get();
    Handle thumbnail;
    if (useThumbnail && target.maxPixelSize > 0) {
        const int count = heif_image_handle_get_number_of_thumbnails(chosen);
        std::vector<heif_item_id> ids(size_t(std::clamp(count, 0, 64)));
        const int listed = ids.empty()
            ? 0
            : heif_image_handle_get_list_of_thumbnail_IDs(chosen, ids.data(), int(ids.size()));
        for (int i = 0; i < listed; ++i) {
            heif_image_handle* candidate = nullptr;
            if (heif_image_handle_get_thumbnail(chosen, ids[size_t(i)], &candidate).code
                    != heif_error_Ok
                || !candidate)
                continue;
            Handle held(candidate);
            // Only a thumbnail of the photo's shape that fills the request, and the smallest.
            if (longSide(candidate) >= target.maxPixelSize
                && sameAspectRatio(heif_image_handle_get_width(candidate),
                    heif_image_handle_get_height(candidate), heif_image_handle_get_width(chosen),
                    heif_image_handle_get_height(chosen))
                && (!thumbnail || longSide(candidate) < longSide(thumbnail.get())))
                thumbnail = std::move(held);
        }
        if (thumbnail)
            chosen = thumbnail.get();
    }
    const int declaredWidth = heif_image_handle_get_width(chosen);
    const int declaredHeight = heif_image_handle_get_height(chosen);
    if (!pixelCountAllowed(declaredWidth, declaredHeight))
        return std::nullopt;
    // libheif sizes a grid by the grid's own output size, whatever the file declares, so a grid of
    // thousands of tile references can hide behind a tiny declared picture. Its limit (per side,
    // before any rotation) refuses such a grid before a tile is decoded; the slack leaves room for
    // a clean-aperture crop, and libheif's own default limit is never loosened.
    heif_context_set_maximum_image_size_limit(context.context,
        int(std::min<int64_t>(
            libheifDefaultSideLimit, 2 * int64_t(std::max(declaredWidth, declaredHeight)) + 64)));
    // 0 tells libheif to decode the tiles of a grid on the calling thread.
    if (target.maxThreads > 0)
        heif_context_set_max_decoding_threads(
            context.context, target.maxThreads <= 1 ? 0 : target.maxThreads);

    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    if (!options)
        return std::nullopt;
    options->convert_hdr_to_8bit = 1;
    options->ignore_transformations = 0;
    const bool alpha = heif_image_handle_has_alpha_channel(chosen) != 0;
    heif_image* decoded = nullptr;
    // RGBA even without alpha: libheif's colour conversion then fills the fourth byte in the same
    // pass, and the rows copy straight across.
    if (heif_decode_image(
            chosen, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get())
            .code
        != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, ImageDeleter> image(decoded);
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane
        = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!plane || heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved) != 8)
        return std::nullopt;
    if (stride < 0 || size_t(stride) < size_t(width) * 4 || !pixelCountAllowed(width, height))
        return std::nullopt;
    // A coded picture larger than the declared one is decoded whole by libheif; nothing more is
    // done with a picture that disagrees with its declaration beyond rounding.
    if (!closeTo(width, declaredWidth) || !closeTo(height, declaredHeight))
        return std::nullopt;
    // An opaque picture that is to be reduced is reduced straight out of libheif's buffer, which
    // spares a full-size copy (premultiplication, for alpha, must come before any reduction).
    const auto [targetWidth, targetHeight] = fitSize(width, height, target.maxPixelSize);
    const bool reduceNow = !alpha && (targetWidth < width || targetHeight < height);
    auto raster
        = Raster::allocate(reduceNow ? targetWidth : width, reduceNow ? targetHeight : height);
    if (!raster)
        return std::nullopt;
    if (reduceNow) {
        AreaResampler::resample(plane, width, height, size_t(stride), raster->pixels.data(),
            targetWidth, targetHeight, target.maxThreads);
    } else {
        for (int y = 0; y < height; ++y)
            std::memcpy(raster->row(y), plane + size_t(stride) * size_t(y), size_t(width) * 4);
    }
    raster->hasAlpha = alpha;
    raster->premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(chosen);

    DecodedPicture picture;
    picture.raster = std::move(*raster);
    picture.fullWidth = width;
    picture.fullHeight = height;
    if (!readColor(chosen, decoded, picture.color) && chosen != context.primary.get())
        readColor(context.primary.get(), nullptr, picture.color);
    return picture;
}

bool HeifCodec::readExif(SourceBytes& bytes, ExifValues& values)
{
    Context context(bytes);
    if (!context.primary)
        return false;
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(context.primary.get(), "Exif", &id, 1) < 1)
        return false;
    const size_t size = heif_image_handle_get_metadata_size(context.primary.get(), id);
    if (size < 8 || size > (size_t(1) << 24))
        return false;
    std::vector<uint8_t> block(size);
    if (heif_image_handle_get_metadata(context.primary.get(), id, block.data()).code
        != heif_error_Ok)
        return false;
    // The block starts with the offset of the TIFF header from the end of that 4-byte field.
    const uint32_t offset
        = uint32_t(block[0]) << 24 | uint32_t(block[1]) << 16 | uint32_t(block[2]) << 8 | block[3];
    if (offset > size - 4)
        return false;
    return ExifReader::readTiffBlock(block.data() + 4 + offset, size - 4 - offset, values);
}

} // namespace norvane::imageio
