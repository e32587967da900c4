#include "export/ExportEncoder.h"
#include "export/ExportEngine.h"
#include "imageio/Raster.h"

namespace norvane {

ExportReport ExportEngine::exportPhotos(const std::vector<ExportRequest>& requests,
    ExportFormat format, ExportQualityTier tier, int maxConcurrent, ExportControl* control,
    const Progress& progress)
{
    // Photo after photo needs buffers of the same few sizes: the batch keeps reusing them.
    const imageio::PixelMemoryReuse reuse;
    return exportPhotos(
        requests, format, tier, maxConcurrent, control, progress, ExportEncoder().job());
}

} // namespace norvane
