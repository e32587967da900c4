#pragma once

#include "export/ExportControl.h"
#include "export/ExportReport.h"
#include "export/ExportRequest.h"
#include "metadata/PhotoMetadata.h"
#include "model/CropAdjustment.h"
#include "model/ExportFormat.h"
#include "model/ExportQualityTier.h"
#include "model/PhotoEdit.h"
#include "model/PhotoItem.h"
#include "platform/Image.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace norvane {

/// The engine functions the model calls, as replaceable functions so that tests are
/// deterministic. The defaults are the core's. Functions marked "any thread" run in background
/// jobs and must be safe to call concurrently.
struct ModelServices {
    /// Answers a preview request exactly once: the image, or nothing when the photo cannot be
    /// decoded or the request was cancelled.
    using PreviewCompletion = std::function<void(std::optional<Image>)>;
    /// Withdraws a request; its completion then answers nothing (unless it answered already).
    /// Idempotent; any thread.
    using CancelRequest = std::function<void()>;
    /// Called once per finished export job with (done, total), on worker threads.
    using ExportProgress = std::function<void(int done, int total)>;

    /// The photos of a folder tree in scan order; a requested stop ends the walk early with a
    /// partial list. Any thread.
    std::function<std::vector<PhotoItem>(
        const std::string& folder, bool recursive, std::stop_token stop)>
        scan;
    /// The photo for one file, or nullopt when it is not an existing, supported regular file.
    std::function<std::optional<PhotoItem>(const std::string& path)> makeItem;
    /// A photo's width × height, or nullopt when it cannot be read. Any thread.
    std::function<std::optional<int64_t>(const std::string& path)> pixelCount;
    /// An existing directory (links followed).
    std::function<bool(const std::string& path)> isDirectory;
    /// Deletes a photo's file for good. A path where nothing exists is not an error; a regular
    /// file or a symbolic link is unlinked; anything else (a folder above all) is refused and
    /// never removed recursively. Throws Error with a message fit to show.
    std::function<void(const std::string& path)> removeFile;

    /// A photo's average luminance (0…1), nullopt when it cannot be decoded. Any thread.
    std::function<std::optional<double>(const std::string& path)> averageLuminance;
    /// Starts decoding an editor preview of at most maxPixelSize on the longer side. The
    /// completion runs on any thread, possibly before this returns. Returns the cancel function.
    std::function<CancelRequest(
        const std::string& path, int maxPixelSize, PreviewCompletion completion)>
        loadPreview;
    /// The display facts of a photo; nullopt when it cannot be read. Any thread.
    std::function<std::optional<PhotoMetadata>(const std::string& path)> metadata;
    /// The light-and-colour half of an edit rendered on a bitmap (the crop ignored); nothing on
    /// failure. Any thread, concurrently.
    std::function<std::optional<Image>(const Image& base, const PhotoEdit& edit)> renderColor;
    /// The geometric half on a bitmap that already carries the colour work; nothing on failure.
    /// Any thread, concurrently.
    std::function<std::optional<Image>(const Image& colorBase, const CropAdjustment& crop)>
        renderCrop;
    /// Runs an export batch to its end on up to maxConcurrent workers. Blocks its caller, so it
    /// never runs on the main thread.
    std::function<ExportReport(const std::vector<ExportRequest>& requests, ExportFormat format,
        ExportQualityTier tier, int maxConcurrent, ExportControl& control,
        const ExportProgress& progress)>
        exportPhotos;
    /// Whether a name is taken on disk: anything at all, a dangling link included.
    std::function<bool(const std::string& path)> fileExists;
    /// The processors online.
    std::function<int()> processorCount;
    /// The installed physical memory in bytes.
    std::function<uint64_t()> physicalMemory;

    /// The core's functions.
    static ModelServices standard();
    /// These services with every missing function taken from standard().
    ModelServices completedWithStandard() const;
};

/// ModelServices::standard().removeFile: unlinks regular files and symbolic links only.
void removePhotoFile(const std::string& path);

} // namespace norvane
