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
    // Photo after photo needs buffers of the same few sizes: the batch keeps reusing them.
    const imageio::PixelMemoryReuse reuse;
    const int workers = std::max(std::min(static_cast<int>(requests.size()), maxConcurrent), 1);
    return exportPhotos(requests, format, tier, maxConcurrent, control, progress,
        ExportEncoder().job(),
        [](const ExportRequest& request, ExportFormat format) {
            return ExportEncoder::memoryNeeded(request.source, format);
        },
        ExportMemoryBudget::availableBytes(workers));
}

} // namespace norvane
