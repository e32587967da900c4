/*
 * Binds the model's replaceable functions to the scanner, metadata, loader, render and export
 * code. standard() builds the full set from small lambdas that adapt each core call to the
 * signature the model expects. completedWithStandard() copies a partial set and fills its gaps
 * from standard(), so functions that were already supplied win. removePhotoFile() holds logic of
 * its own: it checks what kind of entry the path names before anything is unlinked.
 */
#include "ModelServices.h"

#include "analysis/ImageAnalyzer.h"
#include "export/ExportEngine.h"
#include "loader/PhotoImageLoader.h"
#include "metadata/PhotoMetadata.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "render/PhotoPipeline.h"
#include "scan/PhotoScanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace norvane {

ModelServices ModelServices::standard()
{
    ModelServices services;
    services.scan = [](const std::string& folder, bool recursive, std::stop_token stop) {
        return PhotoScanner::scan(folder, recursive, std::move(stop));
    };
    services.makeItem = [](const std::string& path) { return PhotoScanner::makeItem(path); };
    services.pixelCount = [](const std::string& path) { return PhotoMetadata::pixelCount(path); };
    services.isDirectory = [](const std::string& path) { return files::isDirectory(path); };
    services.removeFile = removePhotoFile;
    services.averageLuminance
        = [](const std::string& path) { return ImageAnalyzer::averageLuminance(path); };
    services.loadPreview = [](const std::string& path, int maxPixelSize,
                               PreviewCompletion completion) -> CancelRequest {
        // The closure returned below holds its own copy of this ticket, so the request can be
        // withdrawn long after this lambda has returned.
        PhotoImageLoader::Ticket ticket
            = PhotoImageLoader::shared().preview(path, maxPixelSize, std::move(completion));
        return [ticket] { ticket.cancel(); };
    };
    services.metadata = [](const std::string& path) { return PhotoMetadata::load(path); };
    services.renderColor = [](const Image& base, const PhotoEdit& edit) {
        return PhotoPipeline::renderColorPreview(base, edit);
    };
    services.renderCrop = [](const Image& colorBase, const CropAdjustment& crop) {
        return PhotoPipeline::renderCropPreview(colorBase, crop);
    };
    services.exportPhotos = [](const std::vector<ExportRequest>& requests, ExportFormat format,
                                ExportQualityTier tier, int maxConcurrent, ExportControl& control,
                                const ExportProgress& progress) {
        return ExportEngine::exportPhotos(
            requests, format, tier, maxConcurrent, &control, progress);
    };
    services.fileExists = [](const std::string& path) { return ExportEngine::existsOnDisk(path); };
    services.processorCount = [] {
        // sysconf answers -1 when it cannot tell; reporting one processor then keeps a zero or
        // negative count away from code that sizes its workers by it.
        const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
        return count > 0 ? static_cast<int>(count) : 1;
    };
    services.physicalMemory = []() -> uint64_t {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        // Zero stands for an unknown amount. Without this check a -1 would turn into a huge
        // unsigned number in the casts below.
        if (pages <= 0 || pageSize <= 0)
            return 0;
        // Both factors are widened before multiplying, because the product can exceed a 32-bit
        // long: 1,048,576 pages of 4,096 bytes are already 4,294,967,296 bytes.
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    };
    return services;
}

ModelServices ModelServices::completedWithStandard() const
{
    ModelServices services = *this;
    const ModelServices standard = ModelServices::standard();
    // Generic because each field is a std::function of a different signature. An empty one tests
    // false, and calling it would throw std::bad_function_call.
    auto fill = [](auto& function, const auto& fallback) {
        if (!function)
            function = fallback;
    };
    // A new field of the struct needs a line in this list as well as in standard(); otherwise it
    // stays empty whenever the caller leaves it out.
    fill(services.scan, standard.scan);
    fill(services.makeItem, standard.makeItem);
    fill(services.pixelCount, standard.pixelCount);
    fill(services.isDirectory, standard.isDirectory);
    fill(services.removeFile, standard.removeFile);
    fill(services.averageLuminance, standard.averageLuminance);
    fill(services.loadPreview, standard.loadPreview);
    fill(services.metadata, standard.metadata);
    fill(services.renderColor, standard.renderColor);
    fill(services.renderCrop, standard.renderCrop);
    fill(services.exportPhotos, standard.exportPhotos);
    fill(services.fileExists, standard.fileExists);
    fill(services.processorCount, standard.processorCount);
    fill(services.physicalMemory, standard.physicalMemory);
    return services;
}

void removePhotoFile(const std::string& path)
{
    std::optional<files::FileStat> stat = files::stat(path, false);
    if (!stat) {
        // Only a file that is really gone counts as deleted; one we may not look at is still
        // on disk and must be reported as a failure.
        struct ::stat info;
        // ENOENT means that no such entry exists, ENOTDIR that a parent in the path is no
        // directory, as in "a.jpg/b.jpg" where a.jpg is a file. Other codes, such as EACCES for a
        // folder that may not be searched, are thrown.
        if (::lstat(path.c_str(), &info) != 0 && errno != ENOENT && errno != ENOTDIR) {
            // Saved first, since building the exception's strings may itself change errno.
            int code = errno;
            throw FileError("Could not remove", path, code);
        }
        return;
    }
    // The code tells the cases apart: EISDIR for a folder, EPERM for other kinds such as a socket
    // or a FIFO.
    if (stat->type != files::EntryType::regular && stat->type != files::EntryType::symlink) {
        // The file manager's remove would wipe a folder that took the photo's place, with
        // everything in it. Refuse anything that is not a plain file or a link.
        throw FileError(
            "Could not remove", path, stat->type == files::EntryType::directory ? EISDIR : EPERM);
    }
    files::removeFile(path);
}

} // namespace norvane
