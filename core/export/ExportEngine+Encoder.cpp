#include "export/ExportEncoder.h"
#include "export/ExportEngine.h"

namespace norvane {

ExportReport ExportEngine::exportPhotos(const std::vector<ExportRequest>& requests,
    ExportFormat format, ExportQualityTier tier, int maxConcurrent, ExportControl* control,
    const Progress& progress)
{
    return exportPhotos(
        requests, format, tier, maxConcurrent, control, progress, ExportEncoder().job());
}

} // namespace norvane
