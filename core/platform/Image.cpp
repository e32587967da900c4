/*
 * Builds images from raw pixel memory, either taken over as a vector or left in a buffer someone
 * else keeps alive. Both factories pass the geometry through one check before anything is
 * allocated, then fill a fresh ImageData and hand it to an Image as shared const data. A rejected
 * buffer therefore throws with no image made.
 */
#include "Image.h"

#include <limits>
#include <stdexcept>

namespace norvane {

namespace {

    /// The stride a buffer of `size` bytes may have for width × height (0: width × 4); throws when
    /// it does not fit.
    std::size_t checkedStride(int width, int height, std::size_t size, std::size_t stride)
    {
        if (width <= 0 || height <= 0)
            throw std::invalid_argument("Image dimensions must be positive");
        const auto w = static_cast<std::size_t>(width);
        const auto h = static_cast<std::size_t>(height);
        constexpr auto maxSize = std::numeric_limits<std::size_t>::max();
        if (w > maxSize / 4)
            throw std::invalid_argument("Image is too wide");
        if (stride == 0)
            stride = w * 4;
        if (stride < w * 4)
            throw std::invalid_argument("Image stride is smaller than a row");
        // Dividing first keeps stride * h from wrapping round to a small number that would pass.
        // The last row needs its full stride too: 100 × 50 with stride 0 becomes 400 bytes a row
        // and needs 20000.
        if (stride > maxSize / h || size < stride * h)
            throw std::invalid_argument("Image buffer is smaller than stride × height");
        return stride;
    }

} // namespace

Image Image::wrapping(int width, int height, const uint8_t* bits, std::size_t size,
    std::shared_ptr<const void> owner, std::size_t stride)
{
    // A null pointer counts as zero bytes, so it is refused here whatever size was given.
    stride = checkedStride(width, height, bits ? size : 0, stride);
    auto data = std::make_shared<ImageData>();
    data->width = width;
    data->height = height;
    data->stride = stride;
    data->external = bits;
    data->externalSize = size;
    data->externalOwner = std::move(owner);
    return Image(std::move(data));
}

Image Image::fromPixels(int width, int height, std::vector<uint8_t> pixels, std::size_t stride)
{
    stride = checkedStride(width, height, pixels.size(), stride);
    auto data = std::make_shared<ImageData>();
    data->width = width;
    data->height = height;
    data->stride = stride;
    data->pixels = std::move(pixels);
    return Image(std::move(data));
}

} // namespace norvane
