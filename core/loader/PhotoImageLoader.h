#pragma once

#include "platform/Image.h"
#include "platform/MemoryCache.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace norvane {

class ImageRequest;
class OperationQueue;
struct ImageRequestRegistry;

/// Turns photo files into decoded bitmaps of a requested maximum size, off the caller's thread.
///
/// Grid thumbnails may come from the photo's embedded thumbnail and are kept in a memory cache and
/// in a disk cache of JPEG files; editor previews are always decoded from the main picture and kept
/// in memory only. Photo files are only read.
///
/// Every asynchronous request answers its completion exactly once, with an image or with nothing:
/// - at once, on the calling thread, before the call returns, when the memory cache has the image;
/// - on a worker thread when the work ends;
/// - on the thread that calls Ticket::cancel(), with nothing, when the request is cancelled before
///   its work has answered (work that already started still runs and caches its result);
/// - on the thread that destroys the loader, with nothing, for requests still waiting then.
/// Completions are never called while the loader holds a lock, so they may call the loader again.
///
/// Thread safety: every member may be called from any thread.
class PhotoImageLoader {
public:
    /// An image, or nothing when the file cannot be decoded or the request was cancelled.
    using Completion = std::function<void(std::optional<Image>)>;
    /// Decodes one photo for the loader's workers; a null Image means failure. Called on worker
    /// threads, several at once, so it must be thread-safe. Lets tests count and block decodes;
    /// the default is downsample().
    using Decoder = std::function<Image(
        const std::string& path, int maxPixelSize, bool useEmbeddedThumbnail)>;

    /// The handle of one waiting request. Copies refer to the same request; an empty ticket (from
    /// a memory hit, or default-constructed) does nothing. Thread-safe.
    class Ticket {
    public:
        Ticket() = default;
        /// Answers the completion with nothing now, unless it has been answered already, and keeps
        /// work that has not started from ever running. Idempotent. It does not wait for an answer
        /// already under way on a worker, so a completion must not refer to anything the caller
        /// destroys right after cancelling (capture shared state or post to a guarded object).
        void cancel() const;
        /// True when the ticket refers to a request (it was not answered from memory).
        explicit operator bool() const { return m_request != nullptr; }

    private:
        friend class PhotoImageLoader;
        explicit Ticket(std::shared_ptr<ImageRequest> request)
            : m_request(std::move(request))
        {
        }
        std::shared_ptr<ImageRequest> m_request;
    };

    /// A photo file's size and modification time, as the cache key records them; both 0 when the
    /// file cannot be stat-ed.
    struct FileSignature {
        int64_t fileSize = 0; ///< bytes
        int64_t modifiedNs = 0; ///< nanoseconds since the Unix epoch
        bool operator==(const FileSignature&) const = default;
    };

    static constexpr std::size_t thumbnailCountLimit = 700;
    static constexpr std::size_t thumbnailCostLimit = 220 * 1'048'576;
    static constexpr std::size_t previewCountLimit = 5;
    static constexpr std::size_t previewCostLimit = 180 * 1'048'576;
    /// Thumbnail decodes that run at once for a number of processors: all but one, at least
    /// three. Decoding is CPU work, so the width follows the cores; the one left over keeps the
    /// main thread and the preview decode responsive.
    static constexpr std::size_t thumbnailConcurrencyFor(std::size_t processors)
    {
        return std::max<std::size_t>(3, processors > 0 ? processors - 1 : 0);
    }
    /// The width of every loader's thumbnail queue, fixed when the process starts.
    static const std::size_t thumbnailConcurrency;
    /// Previews are decoded one at a time: each is large, and only the newest one is wanted.
    static constexpr std::size_t previewConcurrency = 1;
    static constexpr double diskThumbnailQuality = 0.82;
    /// Requests smaller than this are decoded at this size (their key keeps the size asked for).
    static constexpr int minimumPixelSize = 16;

    /// The process-wide loader, made on first use (thread-safely) and destroyed with the other
    /// statics at exit, which joins its workers. Whoever quits lets the work under way finish first
    /// (waitUntilAllFinished()), so that no decode runs while the statics it uses go. Its disk
    /// cache is defaultDiskCacheDirectory().
    static PhotoImageLoader& shared();

    /// A loader of its own, for tests and tools. `diskCacheDirectory` is created when missing
    /// (failures ignored); nullopt keeps the disk cache off. `decoder` replaces downsample().
    /// `thumbnailWorkers` other than 0 replaces thumbnailConcurrency (benchmarks compare widths).
    explicit PhotoImageLoader(std::optional<std::string> diskCacheDirectory, Decoder decoder = {},
        std::size_t thumbnailWorkers = 0);
    /// Drops queued work, answers every waiting request with nothing, and joins the workers (work
    /// that is running is let finish).
    ~PhotoImageLoader();
    PhotoImageLoader(const PhotoImageLoader&) = delete;
    PhotoImageLoader& operator=(const PhotoImageLoader&) = delete;

    /// A grid thumbnail: at most maxPixelSize on the longer side, upright, possibly from the
    /// photo's embedded thumbnail; cached in memory and on disk.
    Ticket thumbnail(const std::string& path, int maxPixelSize, Completion completion);
    /// An editor preview: at most maxPixelSize on the longer side, upright, always from the main
    /// picture; cached in memory only.
    Ticket preview(const std::string& path, int maxPixelSize, Completion completion);

    /// The total size of the files in the disk thumbnail folder (hidden files, such as unfinished
    /// writes, skipped); 0 without a disk cache.
    int64_t thumbnailCacheByteCount() const;
    /// The bytes of pixels the memory caches hold (width × height × 4 per image).
    std::size_t thumbnailMemoryCost() const { return m_thumbnailCache.totalCost(); }
    std::size_t previewMemoryCost() const { return m_previewCache.totalCost(); }
    /// Empties both memory caches and the disk thumbnail folder. Running work is not stopped; what
    /// it finishes afterwards is cached again. The folder is only removed when its path ends in
    /// "<bundle identifier>/Thumbnails", so a misconfigured path never deletes anything else.
    void clearThumbnailCache();

    /// Waits until both queues are idle (tests; an orderly shutdown).
    void waitUntilAllFinished();

    /// One synchronous decode: the longer side at most max(maxPixelSize, 16), never enlarged, with
    /// the file's orientation applied, colour converted to sRGB; the embedded thumbnail (or
    /// preview) is used when allowed and large enough. nullopt when the file cannot be decoded.
    /// No cache, no queue; any thread. `maxThreads` caps the threads one decode may use.
    static std::optional<Image> downsample(
        const std::string& path, int maxPixelSize, bool useEmbeddedThumbnail, int maxThreads = 1);

    /// The disk thumbnail folder, or nullopt when there is none.
    const std::optional<std::string>& diskCacheDirectory() const { return m_diskCacheDirectory; }
    /// "<caches folder>/<bundle identifier>/Thumbnails"; nullopt without a caches folder.
    static std::optional<std::string> defaultDiskCacheDirectory();

    /// The signature of a file (followed through links); zeros when it cannot be stat-ed.
    static FileSignature signature(const std::string& path);
    /// "<standardized path>|<size>|<modification time in whole milliseconds>|<maxPixelSize as
    /// asked>": the key of the memory caches and, hashed, of the disk cache.
    static std::string cacheKey(
        const std::string& path, const FileSignature& signature, int maxPixelSize);
    /// The disk file name of a key: its SHA-256 in lower-case hex, then ".jpg".
    static std::string diskCacheFileName(const std::string& key);
    /// The disk file of a key, or nullopt without a disk cache.
    std::optional<std::string> diskCachePath(const std::string& key) const;

private:
    struct Road; // what distinguishes thumbnails from previews

    Ticket loadImage(
        const std::string& path, int maxPixelSize, const Road& road, Completion completion);
    void runRequest(const std::shared_ptr<ImageRequest>& request, const std::string& key,
        const std::string& path, int maxPixelSize, const Road& road);
    Image decode(const std::string& path, int maxPixelSize, const Road& road) const;
    std::optional<Image> loadDiskThumbnail(const std::string& key) const;
    void saveDiskThumbnail(const Image& image, const std::string& key) const;
    static std::size_t cost(const Image& image);

    MemoryCache<std::string, Image> m_thumbnailCache;
    MemoryCache<std::string, Image> m_previewCache;
    std::optional<std::string> m_diskCacheDirectory;
    Decoder m_decoder;
    std::shared_ptr<ImageRequestRegistry> m_registry;
    std::unique_ptr<OperationQueue> m_thumbnailQueue;
    std::unique_ptr<OperationQueue> m_previewQueue;
};

} // namespace norvane
