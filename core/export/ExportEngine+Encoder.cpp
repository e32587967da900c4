#include "export/ExportEncoder.h"
#include "export/ExportEngine.h"
#include "export/ExportMemoryBudget.h"
#include "imageio/Raster.h"

#include <algorithm>

namespace norvane {

ExportReport ExportEngine::exportPhotos(const std::vector<ExportRequest>& requests,
    ExportFormat format, ExportQualityTier tier, int maxConcurrent, ExportControl* control,
    const Progress& progress)
{
    const int workers = std::max(std::min(static_cast<int>(requests.size()), maxConcurrent), 1);
    const int64_t available = ExportMemoryBudget::availableBytes(workers);
    // Photo after photo needs buffers of the same few sizes: each worker keeps its own (the
    // decoded photo, the proxy and the row sample) instead of having fresh pages cleared for
    // every photo. What is kept stays a small part of the memory the batch may use.
    constexpr int64_t keptPerWorker = int64_t(128) << 20;
    const imageio::PixelMemoryReuse reuse(
        static_cast<std::size_t>(std::min<int64_t>(workers * keptPerWorker, available / 4)),
        static_cast<std::size_t>(3 * workers));
    return exportPhotos(
        requests, format, tier, maxConcurrent, control, progress, ExportEncoder().job(),
        [](const ExportRequest& request, ExportFormat requestFormat) {
            return ExportEncoder::memoryNeeded(request.source, requestFormat);
        },
        available);
}

} // namespace norvane
