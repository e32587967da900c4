#include "render/PhotoPipeline.h"

#include "imageio/Raster.h"
#include "platform/CpuFeatures.h"
#include "platform/MemoryTrim.h"
#include "render/RenderKernels.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>

namespace norvane::PhotoPipeline {

namespace {

    using ColorStep = std::shared_ptr<const ColorPlan>;
    using GeometryStep = std::shared_ptr<const GeometryPlan>;

    /// Frames of preview size that were let go, kept (a few, 64 MB at most) for the next frame of
    /// the same size: a drag then renders into memory that is already mapped, instead of the
    /// system clearing a fresh block for every frame. Larger pictures (a full-size export) are not
    /// kept. Any thread.
    class FramePool {
    public:
        static constexpr std::size_t largestKept = std::size_t(32) << 20;
        static constexpr std::size_t blocksKept = 4;
        static constexpr std::size_t bytesKept = std::size_t(64) << 20;

        static FramePool& shared()
        {
            // Never destroyed: frames may be let go by threads that outlive static destruction.
            static FramePool* pool = new FramePool;
            return *pool;
        }

        /// A block of exactly `bytes` (uninitialised), owned by the returned pointer; it comes
        /// back here when the last owner lets it go.
        std::shared_ptr<uint8_t> take(std::size_t bytes)
        {
            void* block = nullptr;
            {
                std::lock_guard lock(m_mutex);
                auto it = std::find_if(m_kept.begin(), m_kept.end(),
                    [bytes](const auto& kept) { return kept.second == bytes; });
                if (it != m_kept.end()) {
                    block = it->first;
                    m_keptBytes -= bytes;
                    m_kept.erase(it);
                }
            }
            if (!block)
                block = imageio::allocatePixelMemory(bytes);
            try {
                return std::shared_ptr<uint8_t>(static_cast<uint8_t*>(block),
                    [this, bytes](uint8_t* p) { giveBack(p, bytes); });
            } catch (...) {
                imageio::freePixelMemory(block, bytes);
                throw;
            }
        }

        void releaseKept()
        {
            std::vector<std::pair<void*, std::size_t>> released;
            {
                std::lock_guard lock(m_mutex);
                released.swap(m_kept);
                m_keptBytes = 0;
            }
            for (const auto& [p, bytes] : released)
                imageio::freePixelMemory(p, bytes);
        }

    private:
        void giveBack(void* p, std::size_t bytes)
        {
            std::vector<std::pair<void*, std::size_t>> released;
            {
                std::lock_guard lock(m_mutex);
                m_kept.emplace_back(p, bytes);
                m_keptBytes += bytes;
                while (m_kept.size() > blocksKept || m_keptBytes > bytesKept) {
                    released.push_back(m_kept.front()); // the oldest goes
                    m_keptBytes -= m_kept.front().second;
                    m_kept.erase(m_kept.begin());
                }
            }
            for (const auto& [block, size] : released)
                imageio::freePixelMemory(block, size);
        }

        std::mutex m_mutex;
        std::vector<std::pair<void*, std::size_t>> m_kept; ///< oldest first
        std::size_t m_keptBytes = 0;
    };

    /// A bitmap of the source's size, filled by `fill(pixels, stride)`, which writes every pixel:
    /// the memory is not cleared first (a frame's worth of page clearing and zeroing saved on
    /// every render).
    template <typename Fill> Image renderInto(const Image& source, Fill&& fill)
    {
        const std::size_t stride = static_cast<std::size_t>(source.width()) * 4;
        const std::size_t size = stride * static_cast<std::size_t>(source.height());
        if (size <= FramePool::largestKept) {
            std::shared_ptr<uint8_t> block = FramePool::shared().take(size);
            fill(block.get(), stride);
            const uint8_t* bits = block.get();
            return Image::wrapping(
                source.width(), source.height(), bits, size, std::move(block), stride);
        }
        auto pixels = std::make_shared<imageio::PixelBuffer>(size);
        fill(pixels->data(), stride);
        const uint8_t* bits = pixels->data();
        return Image::wrapping(
            source.width(), source.height(), bits, size, std::move(pixels), stride);
    }

    /// The colour plans compiled last, so that frames whose colour did not change (a crop drag
    /// over a colour edit, an export of photos that share an edit) do not compile theirs again.
    class CompiledColors {
    public:
        static constexpr std::size_t kept = 2;

        static CompiledColors& shared()
        {
            static CompiledColors* cache = new CompiledColors;
            return *cache;
        }

        std::shared_ptr<const render::CompiledColor> get(const ColorPlan& plan, int threads)
        {
            {
                std::lock_guard lock(m_mutex);
                // A plan compiled before the vector paths were switched is not handed out after.
                const bool simd = CpuFeatures::simdEnabled();
                auto it = std::find_if(m_recent.begin(), m_recent.end(), [&](const auto& entry) {
                    return entry->plan == plan && entry->compiled->builtWithSimd() == simd;
                });
                if (it != m_recent.end()) {
                    std::rotate(m_recent.begin(), it, it + 1);
                    return m_recent.front()->compiled;
                }
            }
            // Compiled outside the lock: another thread's render need not wait for this one.
            auto entry = std::make_shared<const Entry>(
                Entry { plan, std::make_shared<const render::CompiledColor>(plan, threads) });
            std::lock_guard lock(m_mutex);
            m_recent.insert(m_recent.begin(), entry);
            if (m_recent.size() > kept)
                m_recent.pop_back();
            return entry->compiled;
        }

        void clear()
        {
            std::vector<std::shared_ptr<const Entry>> gone;
            std::lock_guard lock(m_mutex);
            gone.swap(m_recent);
        }

    private:
        struct Entry {
            ColorPlan plan;
            std::shared_ptr<const render::CompiledColor> compiled;
        };
        std::mutex m_mutex;
        std::vector<std::shared_ptr<const Entry>> m_recent;
    };

    Image runSteps(const RenderImage& image, int threads)
    {
        Image current = image.source();
        const auto& steps = image.steps();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (const auto* color = std::get_if<ColorStep>(&steps[i])) {
                const auto compiled = CompiledColors::shared().get(**color, threads);
                const GeometryStep* next
                    = i + 1 < steps.size() ? std::get_if<GeometryStep>(&steps[i + 1]) : nullptr;
                if (next) {
                    // Colour then geometry in one pass, without a full-size intermediate.
                    current = renderInto(current, [&](uint8_t* dst, std::size_t stride) {
                        render::renderGeometry(
                            **next, compiled.get(), current, dst, stride, threads);
                    });
                    ++i;
                } else {
                    current = renderInto(current, [&](uint8_t* dst, std::size_t stride) {
                        render::renderColor(*compiled, current, dst, stride, threads);
                    });
                }
            } else {
                const auto& geometry = *std::get<GeometryStep>(steps[i]);
                current = renderInto(current, [&](uint8_t* dst, std::size_t stride) {
                    render::renderGeometry(geometry, nullptr, current, dst, stride, threads);
                });
            }
        }
        return current;
    }

} // namespace

RenderImage apply(const PhotoEdit& edit, const RenderImage& image)
{
    RenderImage result = applyNonCrop(edit, image);
    if (!edit.crop.isNeutral())
        result = applyCrop(edit.crop, result);
    return result;
}

RenderImage applyNonCrop(const PhotoEdit& edit, const RenderImage& image)
{
    if (image.isNull())
        return image;
    auto plan = std::make_shared<ColorPlan>(buildColorPlan(edit));
    if (plan->isIdentity())
        return image;
    return image.adding(ColorStep(std::move(plan)));
}

RenderImage applyCrop(const CropAdjustment& crop, const RenderImage& image)
{
    if (image.width() <= 0 || image.height() <= 0)
        return image;
    // Even a crop that moves nothing lays the picture on its black backdrop.
    return image.adding(GeometryStep(
        std::make_shared<GeometryPlan>(buildGeometryPlan(crop, image.width(), image.height()))));
}

std::optional<Image> render(const RenderImage& image, int threads)
{
    if (image.isNull())
        return std::nullopt;
    try {
        Image result = runSteps(image, threads);
        if (result.isNull())
            return std::nullopt;
        return result;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

std::optional<Image> renderConsuming(RenderImage&& image, int threads)
{
    RenderImage recipe = std::move(image);
    const auto& steps = recipe.steps();
    const ColorStep* color = steps.size() == 1 ? std::get_if<ColorStep>(&steps[0]) : nullptr;
    if (!color || !recipe.ownsSourceAlone())
        return render(recipe, threads);
    try {
        const auto compiled = CompiledColors::shared().get(**color, threads);
        Image result = recipe.source();
        // The pixels were made writable by whoever allocated them; nobody else can see them.
        auto* pixels = const_cast<uint8_t*>(result.bits());
        render::renderColor(*compiled, result, pixels, result.stride(), threads);
        return result;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<Image> renderPreview(const Image& base, const PhotoEdit& edit)
{
    return render(apply(edit, RenderImage(base)));
}

std::optional<Image> renderColorPreview(const Image& base, const PhotoEdit& edit)
{
    return render(applyNonCrop(edit, RenderImage(base)));
}

std::optional<Image> renderCropPreview(const Image& colorBase, const CropAdjustment& crop)
{
    if (crop.isNeutral()) {
        if (colorBase.isNull())
            return std::nullopt;
        return colorBase;
    }
    return render(applyCrop(crop, RenderImage(colorBase)));
}

void clearRenderCaches()
{
    // What stays between renders: the frames and compiled colour plans kept for the next frame,
    // memory kept for reuse during a batch and what the allocator holds on to (glibc keeps freed
    // blocks below its mmap threshold, which grows to 32 MB after large frees).
    CompiledColors::shared().clear();
    FramePool::shared().releaseKept();
    imageio::PixelMemoryReuse::releaseKept();
    memory::returnFreedPages();
}

} // namespace norvane::PhotoPipeline
