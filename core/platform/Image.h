#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace norvane {

/// The pixels of a decoded bitmap: 8-bit RGBA, premultiplied alpha, sRGB, rows of `stride` bytes.
struct ImageData {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::vector<uint8_t> pixels; ///< at least stride * height bytes, unless `external` is set
    /// Pixels that stay in a buffer of another kind (a decoder's), so they need not be copied:
    /// `externalSize` bytes, kept alive by `externalOwner`; `pixels` is then empty.
    const uint8_t* external = nullptr;
    std::size_t externalSize = 0;
    std::shared_ptr<const void> externalOwner;

    const uint8_t* bits() const { return external ? external : pixels.data(); }
    std::size_t byteCount() const { return external ? externalSize : pixels.size(); }
};

/// An immutable, shared decoded bitmap. Copies share the pixels. Any thread.
class Image {
public:
    Image() = default;
    explicit Image(std::shared_ptr<const ImageData> data)
        : m_data(std::move(data))
    {
    }
    /// Takes the buffer over; stride defaults to width * 4. Throws std::invalid_argument when the
    /// buffer is too small or a dimension is not positive.
    static Image fromPixels(
        int width, int height, std::vector<uint8_t> pixels, std::size_t stride = 0);
    /// The same over `size` bytes at `bits` that `owner` keeps alive and nobody else changes; no
    /// copy is made. Throws std::invalid_argument as fromPixels does.
    static Image wrapping(int width, int height, const uint8_t* bits, std::size_t size,
        std::shared_ptr<const void> owner, std::size_t stride = 0);

    bool isNull() const { return !m_data || m_data->width <= 0 || m_data->height <= 0; }
    int width() const { return m_data ? m_data->width : 0; }
    int height() const { return m_data ? m_data->height : 0; }
    std::size_t stride() const { return m_data ? m_data->stride : 0; }
    const uint8_t* bits() const { return m_data ? m_data->bits() : nullptr; }
    const uint8_t* row(int y) const { return bits() + stride() * static_cast<std::size_t>(y); }
    /// The four bytes R, G, B, A of one pixel.
    const uint8_t* pixel(int x, int y) const { return row(y) + 4 * static_cast<std::size_t>(x); }
    const std::shared_ptr<const ImageData>& data() const { return m_data; }
    std::size_t byteCount() const { return m_data ? m_data->byteCount() : 0; }

    /// Same pixel storage (identity, not equality of content).
    bool isSameAs(const Image& other) const { return m_data == other.m_data; }

private:
    std::shared_ptr<const ImageData> m_data;
};

} // namespace norvane
