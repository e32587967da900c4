#include "Image.h"

#include <limits>
#include <stdexcept>

namespace norvane {

Image Image::fromPixels(int width, int height, std::vector<uint8_t> pixels, std::size_t stride)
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
    if (stride > maxSize / h || pixels.size() < stride * h)
        throw std::invalid_argument("Image buffer is smaller than stride × height");
    auto data = std::make_shared<ImageData>();
    data->width = width;
    data->height = height;
    data->stride = stride;
    data->pixels = std::move(pixels);
    return Image(std::move(data));
}

} // namespace norvane
