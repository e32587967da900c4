#include "imageio/ImageSource.h"
#include "render/PhotoPipeline.h"

#include <algorithm>

namespace norvane::PhotoPipeline {

namespace {

    /// The reduced decode the image loader makes for previews: at most maxPixelSize (never below
    /// 16) on the longer side, upright, from the main picture only. There is no second, full-size
    /// unoriented attempt: one decode road always scales and orients.
    Image downsample(const std::string& path, int maxPixelSize)
    {
        auto source = ImageSource::open(path);
        if (!source)
            return {};
        DecodeOptions options;
        options.maxPixelSize = std::max(maxPixelSize, 16);
        options.useEmbeddedThumbnail = false;
        options.applyOrientation = true;
        return source->decode(options);
    }

} // namespace

std::optional<Image> renderPreview(
    const std::string& source, const PhotoEdit& edit, int maxPixelSize)
{
    const Image base = downsample(source, maxPixelSize);
    if (base.isNull())
        return std::nullopt;
    return render(apply(edit, RenderImage(base)));
}

} // namespace norvane::PhotoPipeline
