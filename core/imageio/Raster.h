#pragma once

#include "platform/Image.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace norvane::imageio {

/// Memory for pixels: large blocks (a full-size photo) are asked for in huge pages where the
/// system offers them, since faulting in 4 KiB pages costs a full-size decode about a third of
/// its time. Pages that are never touched still cost nothing.
void* allocatePixelMemory(size_t bytes);
void freePixelMemory(void* p, size_t bytes);

/// While one of these lives, large pixel blocks that are freed are kept (a few hundred MB at most)
/// and handed out again instead of being returned to the system: a batch that decodes one
/// full-size photo after another then reuses its memory, without the system clearing it and
/// mapping it anew each time. The kept blocks are released when the last one ends, or by
/// releaseKept(). Thread-safe.
class PixelMemoryReuse {
public:
    PixelMemoryReuse();
    /// Keeps up to `bytes` in up to `blocks` blocks (no block over 384 MB) instead: parallel jobs
    /// then each find their own buffers again. Several live ones keep what they ask for together.
    PixelMemoryReuse(size_t bytes, size_t blocks);
    ~PixelMemoryReuse();
    PixelMemoryReuse(const PixelMemoryReuse&) = delete;
    PixelMemoryReuse& operator=(const PixelMemoryReuse&) = delete;

    /// Returns every kept block to the system now (reuse goes on).
    static void releaseKept();

private:
    size_t m_bytes;
    size_t m_blocks;
};

/// Leaves new elements uninitialised. A decoder's buffer is allocated before the data that fills
/// it has been seen; untouched pages then cost nothing when a hostile header claims a huge
/// picture and the data runs out at once.
template <typename T> struct UninitializedAllocator {
    using value_type = T;
    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) { }
    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocatePixelMemory(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) { freePixelMemory(p, n * sizeof(T)); }
    template <typename U> void construct(U* p) { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U> bool operator==(const UninitializedAllocator<U>&) const { return true; }
};

using PixelBuffer = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

/// A bitmap on its way out of a decoder: tightly packed 8-bit RGBA rows. Internal to the image I/O
/// layer; one thread at a time.
struct Raster {
    int width = 0;
    int height = 0;
    PixelBuffer pixels;
    /// Some pixel may be less than opaque (decoders that know every pixel is opaque say false, so
    /// premultiplication is skipped).
    bool hasAlpha = false;
    /// The colours are already multiplied by alpha.
    bool premultiplied = false;

    /// A raster of undefined content (every decoder writes each pixel), or nullopt when the size is
    /// not positive, above the pixel cap, or the memory cannot be had.
    static std::optional<Raster> allocate(int width, int height);

    size_t stride() const { return size_t(width) * 4; }
    uint8_t* row(int y) { return pixels.data() + stride() * size_t(y); }
    const uint8_t* row(int y) const { return pixels.data() + stride() * size_t(y); }
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

/// True when width × height is positive and within ImageSource::maxPixelCount.
bool pixelCountAllowed(int64_t width, int64_t height);

/// The size whose longer side is at most maxPixelSize (0 = no limit) with the aspect ratio kept,
/// each side at least 1; never larger than the input.
std::pair<int, int> fitSize(int width, int height, int maxPixelSize);

/// True when an embedded picture of width × height has the aspect ratio of a fullWidth ×
/// fullHeight photo, up to the rounding of its shorter side (two pixels and 1 %): one drawn from
/// a picture of another shape (a 4:3 EXIF thumbnail of a 3:2 photo) would look squashed.
bool sameAspectRatio(int width, int height, int fullWidth, int fullHeight);

/// Multiplies the colours by alpha (no-op when already premultiplied or opaque).
void premultiply(Raster& raster);
/// Divides them back (no-op when not premultiplied).
void unpremultiply(Raster& raster);

/// Area-averaging reduction to exactly width × height (never enlarges: a smaller raster is left
/// as it is), on up to `threads` threads for large pictures (0 = the library chooses).
/// Premultiplies first when the raster has alpha, so colours do not bleed from
/// transparent pixels.
void reduce(Raster& raster, int width, int height, int threads = 1);

/// The stored picture turned upright by an EXIF orientation (1…8; other values leave it).
Raster orient(Raster raster, int orientation);

/// The finished bitmap (premultiplied), in a buffer of the exact size.
Image toImage(Raster raster);

} // namespace norvane::imageio
