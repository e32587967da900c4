#include "render/PhotoPipeline.h"

#include "imageio/Raster.h"
#include "render/RenderKernels.h"

#include <malloc.h>
#include <new>
#include <stdexcept>

namespace norvane::PhotoPipeline {

namespace {

    using ColorStep = std::shared_ptr<const ColorPlan>;
    using GeometryStep = std::shared_ptr<const GeometryPlan>;

    /// A fresh opaque-or-not bitmap of the source's size, filled by `fill(pixels, stride)`, which
    /// writes every pixel: the memory is not cleared first (a frame's worth of page clearing and
    /// zeroing saved on every render).
    template <typename Fill> Image renderInto(const Image& source, Fill&& fill)
    {
        const std::size_t stride = static_cast<std::size_t>(source.width()) * 4;
        auto pixels = std::make_shared<imageio::PixelBuffer>(
            stride * static_cast<std::size_t>(source.height()));
        fill(pixels->data(), stride);
        const uint8_t* bits = pixels->data();
        const std::size_t size = pixels->size();
        return Image::wrapping(
            source.width(), source.height(), bits, size, std::move(pixels), stride);
    }

    Image runSteps(const RenderImage& image, int threads)
    {
        Image current = image.source();
        const auto& steps = image.steps();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (const auto* color = std::get_if<ColorStep>(&steps[i])) {
                const render::CompiledColor compiled(**color, threads);
                const GeometryStep* next
                    = i + 1 < steps.size() ? std::get_if<GeometryStep>(&steps[i + 1]) : nullptr;
                if (next) {
                    // Colour then geometry in one pass, without a full-size intermediate.
                    current = renderInto(current, [&](uint8_t* dst, std::size_t stride) {
                        render::renderGeometry(**next, &compiled, current, dst, stride, threads);
                    });
                    ++i;
                } else {
                    current = renderInto(current, [&](uint8_t* dst, std::size_t stride) {
                        render::renderColor(compiled, current, dst, stride, threads);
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

RenderImage applyHSL(const HSLMixer& mixer, const RenderImage& image)
{
    if (image.isNull() || mixer.isNeutral())
        return image;
    auto plan = std::make_shared<ColorPlan>();
    plan->hsl = mixer;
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
        const render::CompiledColor compiled(**color, threads);
        Image result = recipe.source();
        // The pixels were made writable by whoever allocated them; nobody else can see them.
        auto* pixels = const_cast<uint8_t*>(result.bits());
        render::renderColor(compiled, result, pixels, result.stride(), threads);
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
    // Renders keep nothing between calls; what stays is memory kept for reuse during a batch and
    // what the allocator holds on to (glibc keeps freed blocks below its mmap threshold, which
    // grows to 32 MB after large frees).
    imageio::PixelMemoryReuse::releaseKept();
    malloc_trim(0);
}

} // namespace norvane::PhotoPipeline
