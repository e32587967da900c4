/*
 * Manages pixel memory and the operations on whole RGBA rasters: size checks, alpha conversion,
 * reduction, orientation and the handover to Image. Large blocks pass through one process-wide
 * pool under a mutex, which keeps freed blocks only while at least one PixelMemoryReuse is alive.
 * Allocation takes a fitting kept block first; freeing adds to the pool and pushes out the oldest
 * beyond the limits. The raster functions track whether colours are premultiplied, and both reduce
 * and toImage bring them to that form first.
 */
#include "imageio/Raster.h"

#include "imageio/AreaResampler.h"
#include "imageio/ImageSource.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/mman.h>

namespace norvane::imageio {

namespace {

    // Serves as the alignment of large blocks and as the unit their sizes are rounded to.
    constexpr size_t hugePage = size_t(2) << 20;
    // Below this the allocator's own pages do as well.
    constexpr size_t hugeBlock = size_t(4) << 20;
    // What the pool holds by default: the buffers of a few full-size photos. Larger blocks are
    // never kept.
    constexpr size_t poolLimit = size_t(384) << 20;
    constexpr size_t poolBlocks = 8;

    // Rounds up to a multiple of 2 MiB, so 5 MiB becomes 6 MiB; the mask works because the unit is
    // a power of two.
    size_t hugeBlockSize(size_t bytes) { return (bytes + hugePage - 1) & ~(hugePage - 1); }

    // Only for blocks from the aligned operator new: the alignment given here must match the one
    // used there.
    void releaseBlock(void* p) { ::operator delete(p, std::align_val_t(hugePage)); }

    /// Large blocks given back while a PixelMemoryReuse is alive, oldest first.
    struct BlockPool {
        std::mutex lock;
        // Live PixelMemoryReuse objects. At 0 nothing is kept and freed blocks go straight back.
        int users = 0;
        size_t limitBytes = 0; ///< what the live users keep together
        size_t limitBlocks = 0;
        std::vector<std::pair<void*, size_t>> blocks;
        // Sum of the sizes in `blocks`; it must change with every insertion and removal, or the
        // limits are checked against a wrong figure.
        size_t total = 0;
    };

    BlockPool& pool()
    {
        // Never destroyed: blocks may be freed by threads that outlive static destruction.
        static BlockPool* instance = new BlockPool;
        return *instance;
    }

    // The caller holds the lock. Handing the list out lets the blocks be released after unlocking.
    std::vector<std::pair<void*, size_t>> takeAll(BlockPool& pool)
    {
        std::vector<std::pair<void*, size_t>> blocks;
        blocks.swap(pool.blocks);
        pool.total = 0;
        return blocks;
    }

} // namespace

// The same byte count must later go to freePixelMemory, as it decides between the plain and the
// aligned form of delete. A reused block still holds its old contents.
void* allocatePixelMemory(size_t bytes)
{
    if (bytes < hugeBlock)
        return ::operator new(bytes);
    const size_t size = hugeBlockSize(bytes);
    {
        BlockPool& blocks = pool();
        std::lock_guard guard(blocks.lock);
        // The smallest kept block that fits without wasting more than a quarter of it.
        auto best = blocks.blocks.end();
        // For a request of 12 MiB a kept block of 16 MiB will do, as it wastes 4, exactly a
        // quarter; one of 18 MiB wastes 6 and is passed over.
        for (auto it = blocks.blocks.begin(); it != blocks.blocks.end(); ++it)
            if (it->second >= size && it->second - size <= it->second / 4
                && (best == blocks.blocks.end() || it->second < best->second))
                best = it;
        if (best != blocks.blocks.end()) {
            void* p = best->first;
            blocks.total -= best->second;
            blocks.blocks.erase(best);
            return p;
        }
    }
    // Done after the lock is dropped, so a slow allocation does not hold up other threads. Throws
    // std::bad_alloc on failure.
    void* p = ::operator new(size, std::align_val_t(hugePage));
    // Advice only: where huge pages are off or used up, ordinary pages serve.
    ::madvise(p, size, MADV_HUGEPAGE);
    return p;
}

void freePixelMemory(void* p, size_t bytes)
{
    if (bytes < hugeBlock) {
        ::operator delete(p);
        return;
    }
    // A block that came out of the pool may be larger than this use of it asked for; it is kept
    // as the size asked for, which is never more than it holds.
    const size_t size = hugeBlockSize(bytes);
    // Collects what is to be released, so that the calls to the system happen outside the lock.
    std::vector<std::pair<void*, size_t>> released;
    {
        BlockPool& blocks = pool();
        std::lock_guard guard(blocks.lock);
        // The size test is separate from the limits below because several users can raise those
        // above poolLimit.
        if (blocks.users == 0 || size > poolLimit) {
            released.emplace_back(p, size);
        } else {
            blocks.blocks.emplace_back(p, size);
            blocks.total += size;
            // New blocks go to the back, so the front is the oldest. With a limit of 100 MiB, 60
            // kept and 60 added, the first 60 leave. A block too large on its own ends up released
            // as well; an empty pool ends the loop.
            while (blocks.total > blocks.limitBytes || blocks.blocks.size() > blocks.limitBlocks) {
                released.push_back(blocks.blocks.front()); // the oldest goes
                blocks.total -= blocks.blocks.front().second;
                blocks.blocks.erase(blocks.blocks.begin());
            }
        }
    }
    for (const auto& block : released)
        releaseBlock(block.first);
}

PixelMemoryReuse::PixelMemoryReuse()
    : PixelMemoryReuse(poolLimit, poolBlocks)
{
}

// Shares add up: two default users together allow 768 MiB in 16 blocks. The same amounts are
// remembered for the destructor to take off again.
PixelMemoryReuse::PixelMemoryReuse(size_t bytes, size_t blocks)
    : m_bytes(bytes)
    , m_blocks(blocks)
{
    BlockPool& kept = pool();
    std::lock_guard guard(kept.lock);
    ++kept.users;
    kept.limitBytes += m_bytes;
    kept.limitBlocks += m_blocks;
}

PixelMemoryReuse::~PixelMemoryReuse()
{
    std::vector<std::pair<void*, size_t>> released;
    {
        BlockPool& blocks = pool();
        std::lock_guard guard(blocks.lock);
        blocks.limitBytes -= m_bytes;
        blocks.limitBlocks -= m_blocks;
        // The last user empties the pool, which leaves the loop below nothing to do; otherwise
        // that loop trims to the shares of those remaining.
        if (--blocks.users == 0)
            released = takeAll(blocks);
        // Whatever is over the limits left is not kept.
        while (!blocks.blocks.empty()
            && (blocks.total > blocks.limitBytes || blocks.blocks.size() > blocks.limitBlocks)) {
            released.push_back(blocks.blocks.front());
            blocks.total -= blocks.blocks.front().second;
            blocks.blocks.erase(blocks.blocks.begin());
        }
    }
    for (const auto& [p, size] : released)
        releaseBlock(p);
}

// Drops the kept blocks but leaves users and limits alone, so blocks freed later are kept again.
// Blocks in use are not touched.
void PixelMemoryReuse::releaseKept()
{
    std::vector<std::pair<void*, size_t>> released;
    {
        BlockPool& blocks = pool();
        std::lock_guard guard(blocks.lock);
        released = takeAll(blocks);
    }
    for (const auto& [p, size] : released)
        releaseBlock(p);
}

// With both sides limited to 31 bits the product stays below 2^62 and cannot overflow int64_t.
bool pixelCountAllowed(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return false;
    return width * height <= ImageSource::maxPixelCount;
}

std::optional<Raster> Raster::allocate(int width, int height)
{
    if (!pixelCountAllowed(width, height))
        return std::nullopt;
    Raster raster;
    raster.width = width;
    raster.height = height;
    try {
        // Multiplied as size_t: 30000 by 20000 pixels need 2,400,000,000 bytes, more than an int
        // holds.
        raster.pixels.resize(size_t(width) * size_t(height) * 4);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return raster;
}

// Scales both sides to a limit on the longer one: 4000 x 3000 at 1000 gives 1000 x 750. A limit of
// 0 or less means none, and the result never exceeds the input.
std::pair<int, int> fitSize(int width, int height, int maxPixelSize)
{
    const int longSide = std::max(width, height);
    if (maxPixelSize <= 0 || longSide <= maxPixelSize)
        return { width, height };
    const double scale = double(maxPixelSize) / double(longSide);
    // The floor of 1 is for extreme shapes: 10000 x 3 at 100 would round the height to 0.
    int w = std::max(1, int(std::lround(width * scale)));
    int h = std::max(1, int(std::lround(height * scale)));
    // The long side is exactly the limit, whatever the rounding of the other.
    if (width >= height)
        w = maxPixelSize;
    else
        h = maxPixelSize;
    return { std::min(w, width), std::min(h, height) };
}

// Compares by cross products in double, which do not overflow. For 160 x 120 against 6000 x 4000
// the difference is 80000 / 6000, about 13.3 pixels, and the answer is no.
bool sameAspectRatio(int width, int height, int fullWidth, int fullHeight)
{
    if (width <= 0 || height <= 0 || fullWidth <= 0 || fullHeight <= 0)
        return false;
    // How far the shorter side is from the photo's shape, in the embedded picture's pixels.
    const double off = std::abs(double(width) * fullHeight - double(height) * fullWidth)
        / double(std::max(fullWidth, fullHeight));
    // Two pixels for rounding plus one percent of the shorter side: 3.2 pixels for a 160 x 120
    // picture.
    return off <= 2.0 + 0.01 * std::min(width, height);
}

// Safe to repeat, since the flag stops a second multiplication. A raster without alpha is left as
// it is and its flag stays unset.
void premultiply(Raster& raster)
{
    if (raster.premultiplied || !raster.hasAlpha)
        return;
    uint8_t* p = raster.pixels.data();
    const size_t n = size_t(raster.width) * size_t(raster.height);
    for (size_t i = 0; i < n; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 255)
            continue;
        // Exact rounding of c * a / 255.
        for (int c = 0; c < 3; ++c) {
            // Divides by 255 with shifts: 200 at alpha 128 gives t = 25728, then (25728 + 100) >>
            // 8 = 100, the rounded value of 100.39.
            unsigned t = p[c] * a + 128;
            p[c] = uint8_t((t + (t >> 8)) >> 8);
        }
    }
    raster.premultiplied = true;
}

// Not an exact inverse at low alpha: 200 at alpha 1 is stored as 1 and comes back as 255. Fully
// transparent pixels become black.
void unpremultiply(Raster& raster)
{
    if (!raster.premultiplied)
        return;
    uint8_t* p = raster.pixels.data();
    const size_t n = size_t(raster.width) * size_t(raster.height);
    for (size_t i = 0; i < n; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            p[c] = a == 0 ? 0 : uint8_t(std::min(255u, (p[c] * 255u + a / 2) / a));
    }
    raster.premultiplied = false;
}

// Never enlarges. A side asked for above the present one is clamped: 100 x 200 reduced to 150 x
// 100 becomes 100 x 100.
void reduce(Raster& raster, int width, int height, int threads)
{
    if (raster.isEmpty() || width <= 0 || height <= 0)
        return;
    if (width >= raster.width && height >= raster.height)
        return;
    width = std::min(width, raster.width);
    height = std::min(height, raster.height);
    // Averaging needs colours weighted by alpha, or the hidden colour of transparent pixels would
    // bleed into their neighbours. The raster stays premultiplied afterwards.
    premultiply(raster);
    PixelBuffer out(size_t(width) * size_t(height) * 4);
    AreaResampler::resample(
        raster.pixels.data(), raster.width, raster.height, out.data(), width, height, threads);
    raster.pixels = std::move(out);
    raster.width = width;
    raster.height = height;
}

// Applies an EXIF orientation to the pixels. 1 and values outside 2 to 8 return the raster
// unchanged.
Raster orient(Raster raster, int orientation)
{
    if (orientation < 2 || orientation > 8 || raster.isEmpty())
        return raster;
    // 5 to 8 swap the sides: 4000 x 3000 becomes 3000 x 4000.
    const bool quarter = orientation >= 5;
    Raster out;
    out.width = quarter ? raster.height : raster.width;
    out.height = quarter ? raster.width : raster.height;
    out.hasAlpha = raster.hasAlpha;
    out.premultiplied = raster.premultiplied;
    out.pixels.resize(raster.pixels.size());
    cv::Mat source(raster.height, raster.width, CV_8UC4, raster.pixels.data());
    // Wraps the output buffer without owning it. OpenCV writes into it only while size and type
    // match the result; with other dimensions it would allocate its own memory and leave `out`
    // unfilled.
    cv::Mat destination(out.height, out.width, CV_8UC4, out.pixels.data());
    switch (orientation) {
    case 2:
        cv::flip(source, destination, 1);
        break;
    case 3:
        cv::rotate(source, destination, cv::ROTATE_180);
        break;
    case 4:
        cv::flip(source, destination, 0);
        break;
    case 5:
        cv::transpose(source, destination);
        break;
    case 6:
        cv::rotate(source, destination, cv::ROTATE_90_CLOCKWISE);
        break;
    case 7:
        // Transposing and then turning by 180 degrees mirrors along the other diagonal.
        cv::transpose(source, destination);
        cv::flip(destination, destination, -1);
        break;
    case 8:
        cv::rotate(source, destination, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    }
    return out;
}

Image toImage(Raster raster)
{
    if (raster.isEmpty())
        return {};
    premultiply(raster);
    // The decoder's buffer becomes the image's: a full-size photo is not copied once more.
    auto buffer = std::make_shared<PixelBuffer>(std::move(raster.pixels));
    // Pointer and size are read before the call: the order of argument evaluation is not fixed,
    // and `buffer` may already be moved from by then. Moving the shared pointer does not move the
    // pixels, so `bits` stays valid.
    const uint8_t* bits = buffer->data();
    const size_t size = buffer->size();
    return Image::wrapping(raster.width, raster.height, bits, size, std::move(buffer));
}

} // namespace norvane::imageio
