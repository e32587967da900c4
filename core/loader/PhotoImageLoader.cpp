#include "loader/PhotoImageLoader.h"

#include "imageio/ImageDestination.h"
#include "imageio/ImageSource.h"
#include "platform/CpuFeatures.h"
#include "platform/Files.h"
#include "platform/OperationQueue.h"
#include "platform/Sha256.h"
#include "store/AppIdentity.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace norvane {

/// The requests whose completion has not been answered yet, so that a loader going away can
/// answer them. Shared with the requests, which may outlive the loader.
struct ImageRequestRegistry {
    std::mutex mutex;
    std::atomic<bool> stopping { false };
    /// Strong references: a request stays alive until it is answered, even when the queue drops
    /// its operation unrun.
    std::unordered_map<const ImageRequest*, std::shared_ptr<ImageRequest>> waiting;

    void remove(const ImageRequest* request)
    {
        std::lock_guard lock(mutex);
        waiting.erase(request);
    }
};

/// The state of one waiting caller. Its three transitions (attaching the operation, cancel, finish)
/// take the lock only to change fields; the completion is always called after the lock is
/// released, and at most once. Its destructor takes no lock: the queue may drop a cancelled
/// operation, and with it the last reference, while holding its own lock.
class ImageRequest {
public:
    ImageRequest(
        PhotoImageLoader::Completion completion, std::weak_ptr<ImageRequestRegistry> registry)
        : m_completion(std::move(completion))
        , m_registry(std::move(registry))
    {
    }

    /// Keeps the operation so that cancel() can stop it; true when the request has been answered
    /// already (the caller then cancels the operation itself).
    bool attach(const std::shared_ptr<Operation>& operation)
    {
        std::lock_guard lock(m_lock);
        m_operation = operation;
        return m_cancelled || m_completed;
    }

    bool isCancelled()
    {
        std::lock_guard lock(m_lock);
        return m_cancelled;
    }

    void cancel()
    {
        PhotoImageLoader::Completion completion;
        std::shared_ptr<Operation> operation;
        {
            std::lock_guard lock(m_lock);
            m_cancelled = true;
            completion = std::exchange(m_completion, nullptr);
            operation = m_operation.lock();
        }
        // Stop the work first: an operation that has not started then never runs.
        if (operation)
            operation->cancel();
        answer(std::move(completion), std::nullopt);
    }

    void finish(std::optional<Image> image)
    {
        PhotoImageLoader::Completion completion;
        {
            std::lock_guard lock(m_lock);
            if (m_completed)
                return;
            m_completed = true;
            completion = std::exchange(m_completion, nullptr);
        }
        answer(std::move(completion), std::move(image));
    }

private:
    void answer(PhotoImageLoader::Completion completion, std::optional<Image> image)
    {
        if (!completion)
            return;
        if (auto registry = m_registry.lock())
            registry->remove(this);
        completion(std::move(image));
    }

    std::mutex m_lock;
    PhotoImageLoader::Completion m_completion; ///< empty once answered
    std::weak_ptr<Operation> m_operation; ///< weak: the operation's work holds the request
    bool m_cancelled = false;
    bool m_completed = false;
    std::weak_ptr<ImageRequestRegistry> m_registry;
};

struct PhotoImageLoader::Road {
    OperationQueue* queue;
    MemoryCache<std::string, Image>* cache;
    bool useDiskCache;
    bool useEmbeddedThumbnail;
    int maxThreads; ///< per decode
};

namespace {

    void appendInteger(std::string& text, int64_t value)
    {
        char buffer[24];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text.append(buffer, result.ptr);
    }

    bool endsWith(std::string_view text, std::string_view suffix)
    {
        return text.size() >= suffix.size()
            && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    // The disk folder is removed whole only when it is unmistakably ours.
    bool isRemovableThumbnailFolder(const std::string& folder)
    {
        const std::string suffix = std::string("/") + AppIdentity::bundleIdentifier + "/Thumbnails";
        return !folder.empty() && folder.front() == '/' && folder.size() > suffix.size()
            && endsWith(folder, suffix);
    }

    void createFolderQuietly(const std::string& folder)
    {
        try {
            files::createDirectories(folder);
        } catch (...) {
            // A missing folder only makes disk writes fail and reads miss.
        }
    }

    /// Writes a disk-cache file through a temporary name and a rename, so that a reader or a
    /// concurrent writer of the same key never sees a torn file; the temporary name starts with
    /// "." and is skipped by the byte count. Unlike files::writeFileAtomically it does not sync:
    /// the two syncs cost several milliseconds of a decode worker per thumbnail, and a file a
    /// crash leaves short or empty only fails to decode, is removed and is made again.
    bool writeCacheFile(const std::string& file, std::string_view bytes)
    {
        static std::atomic<uint64_t> counter { 0 };
        std::string temporary = files::deletingLastPathComponent(file) + "/."
            + files::lastPathComponent(file) + ".tmp-" + std::to_string(::getpid()) + "-"
            + std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        bool written = true;
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                written = false;
                break;
            }
            done += std::size_t(n);
        }
        written = ::close(fd) == 0 && written;
        if (written && ::rename(temporary.c_str(), file.c_str()) == 0)
            return true;
        ::unlink(temporary.c_str());
        return false;
    }

    std::string queueName(const char* suffix)
    {
        return std::string(AppIdentity::bundleIdentifier) + suffix;
    }

} // namespace

// ---- Tickets ------------------------------------------------------------------------------------

void PhotoImageLoader::Ticket::cancel() const
{
    if (m_request)
        m_request->cancel();
}

// ---- Life cycle ---------------------------------------------------------------------------------

PhotoImageLoader& PhotoImageLoader::shared()
{
    // Destroyed with the other statics at exit, which joins its workers; the application lets
    // the decodes under way finish before that, while the statics they use are still there.
    static PhotoImageLoader instance(defaultDiskCacheDirectory());
    return instance;
}

const std::size_t PhotoImageLoader::thumbnailConcurrency
    = thumbnailConcurrencyFor(std::size_t(CpuFeatures::availableProcessors()));

std::optional<std::string> PhotoImageLoader::defaultDiskCacheDirectory()
{
    auto caches = AppIdentity::cachesDirectory();
    if (!caches)
        return std::nullopt;
    return *caches + "/Thumbnails";
}

PhotoImageLoader::PhotoImageLoader(
    std::optional<std::string> diskCacheDirectory, Decoder decoder, std::size_t thumbnailWorkers)
    : m_thumbnailCache(thumbnailCountLimit, thumbnailCostLimit)
    , m_previewCache(previewCountLimit, previewCostLimit)
    , m_decoder(std::move(decoder))
    , m_registry(std::make_shared<ImageRequestRegistry>())
    , m_thumbnailQueue(std::make_unique<OperationQueue>(queueName(".thumbnail-loader"),
          thumbnailWorkers ? thumbnailWorkers : thumbnailConcurrency))
    , m_previewQueue(
          std::make_unique<OperationQueue>(queueName(".preview-loader"), previewConcurrency))
{
    if (diskCacheDirectory && !diskCacheDirectory->empty()) {
        m_diskCacheDirectory = files::standardizedPath(*diskCacheDirectory);
        createFolderQuietly(*m_diskCacheDirectory);
    }
    // The workers hash cache keys, so the digest library keeps state for each of them until the
    // thread ends. Started here, its own exit handler is set before the one of a loader made as
    // a static, and so runs after it: the workers end while that state can still be released.
    Sha256::digest({});
}

PhotoImageLoader::~PhotoImageLoader()
{
    std::vector<std::shared_ptr<ImageRequest>> waiting;
    {
        // Under the registry lock, so no request can be queued after this point.
        std::lock_guard lock(m_registry->mutex);
        m_registry->stopping = true;
        waiting.reserve(m_registry->waiting.size());
        for (auto& entry : m_registry->waiting)
            waiting.push_back(entry.second);
        m_registry->waiting.clear();
    }
    m_thumbnailQueue->cancelAll();
    m_previewQueue->cancelAll();
    for (auto& request : waiting)
        request->cancel();
    // Joins the workers while the caches they store into still exist.
    m_thumbnailQueue.reset();
    m_previewQueue.reset();
}

void PhotoImageLoader::waitUntilAllFinished()
{
    m_thumbnailQueue->waitUntilAllFinished();
    m_previewQueue->waitUntilAllFinished();
}

// ---- Requests -----------------------------------------------------------------------------------

PhotoImageLoader::Ticket PhotoImageLoader::thumbnail(
    const std::string& path, int maxPixelSize, Completion completion)
{
    const Road road { m_thumbnailQueue.get(), &m_thumbnailCache, true, true, 1 };
    return loadImage(path, maxPixelSize, road, std::move(completion));
}

PhotoImageLoader::Ticket PhotoImageLoader::preview(
    const std::string& path, int maxPixelSize, Completion completion)
{
    // Previews decode one at a time, so a single decode may use the library's own threads.
    const Road road { m_previewQueue.get(), &m_previewCache, false, false, 0 };
    return loadImage(path, maxPixelSize, road, std::move(completion));
}

PhotoImageLoader::Ticket PhotoImageLoader::loadImage(
    const std::string& path, int maxPixelSize, const Road& road, Completion completion)
{
    if (!completion)
        completion = [](std::optional<Image>) {};
    std::string standardized, key;
    std::optional<Image> hit;
    try {
        standardized = files::standardizedPath(path);
        key = cacheKey(standardized, signature(standardized), maxPixelSize);
        hit = road.cache->get(key);
    } catch (...) { // std::bad_alloc: a failure, reported as no image like every other
        completion(std::nullopt);
        return {};
    }
    if (hit) {
        completion(std::move(*hit));
        return {};
    }

    auto request = std::make_shared<ImageRequest>(std::move(completion), m_registry);
    std::shared_ptr<Operation> operation;
    {
        std::lock_guard lock(m_registry->mutex);
        if (!m_registry->stopping) {
            m_registry->waiting[request.get()] = request;
            try {
                // `this` outlives the work: the destructor joins the queues first.
                operation = road.queue->add([this, request, key, standardized, maxPixelSize, road] {
                    runRequest(request, key, standardized, maxPixelSize, road);
                });
            } catch (...) { // no thread could be started
                m_registry->waiting.erase(request.get());
            }
        }
    }
    if (!operation) {
        request->finish(std::nullopt);
        return {};
    }
    if (request->attach(operation))
        operation->cancel();
    return Ticket(std::move(request));
}

void PhotoImageLoader::runRequest(const std::shared_ptr<ImageRequest>& request,
    const std::string& key, const std::string& path, int maxPixelSize, const Road& road)
{
    try {
        if (m_registry->stopping || request->isCancelled()) {
            request->finish(std::nullopt);
            return;
        }
        // Requests are not merged; an earlier one for the same key may have stored it meanwhile.
        if (auto hit = road.cache->get(key)) {
            request->finish(std::move(*hit));
            return;
        }
        if (road.useDiskCache) {
            if (auto stored = loadDiskThumbnail(key)) {
                road.cache->insert(key, *stored, cost(*stored));
                request->finish(std::move(*stored));
                return;
            }
        }
        Image image = decode(path, maxPixelSize, road);
        if (image.isNull()) {
            // Failures are not cached: a later request tries again.
            request->finish(std::nullopt);
            return;
        }
        road.cache->insert(key, image, cost(image));
        // The caller need not wait for the encode and the synced write; a request for the key
        // in between finds the memory cache filled.
        request->finish(image);
        if (road.useDiskCache)
            saveDiskThumbnail(image, key);
    } catch (...) {
        // A throwing decoder or completion must not leave the caller unanswered.
        request->finish(std::nullopt);
    }
}

Image PhotoImageLoader::decode(const std::string& path, int maxPixelSize, const Road& road) const
{
    if (m_decoder)
        return m_decoder(path, maxPixelSize, road.useEmbeddedThumbnail);
    return downsample(path, maxPixelSize, road.useEmbeddedThumbnail, road.maxThreads)
        .value_or(Image());
}

std::size_t PhotoImageLoader::cost(const Image& image)
{
    return std::size_t(image.width()) * std::size_t(image.height()) * 4;
}

// ---- Decoding -----------------------------------------------------------------------------------

std::optional<Image> PhotoImageLoader::downsample(
    const std::string& path, int maxPixelSize, bool useEmbeddedThumbnail, int maxThreads)
{
    auto source = ImageSource::open(path);
    if (!source)
        return std::nullopt;
    DecodeOptions options;
    options.maxPixelSize = std::max(maxPixelSize, minimumPixelSize);
    options.useEmbeddedThumbnail = useEmbeddedThumbnail;
    options.applyOrientation = true;
    options.maxThreads = std::max(0, maxThreads);
    // No second road at full size: a failed reduced decode gives nothing, never an unscaled or
    // unrotated picture that would then be cached as a thumbnail.
    Image image = source->decode(options);
    if (image.isNull())
        return std::nullopt;
    return image;
}

// ---- Keys ---------------------------------------------------------------------------------------

PhotoImageLoader::FileSignature PhotoImageLoader::signature(const std::string& path)
{
    auto stat = files::stat(path);
    if (!stat)
        return {};
    return { stat->size, stat->modifiedNs };
}

std::string PhotoImageLoader::cacheKey(
    const std::string& path, const FileSignature& signature, int maxPixelSize)
{
    std::string key = files::standardizedPath(path);
    key += '|';
    appendInteger(key, signature.fileSize);
    key += '|';
    appendInteger(key, signature.modifiedNs / 1'000'000); // whole milliseconds, toward zero
    key += '|';
    appendInteger(key, maxPixelSize);
    return key;
}

std::string PhotoImageLoader::diskCacheFileName(const std::string& key)
{
    return Sha256::hexDigest(key) + ".jpg";
}

std::optional<std::string> PhotoImageLoader::diskCachePath(const std::string& key) const
{
    if (!m_diskCacheDirectory)
        return std::nullopt;
    return *m_diskCacheDirectory + "/" + diskCacheFileName(key);
}

// ---- Disk cache ---------------------------------------------------------------------------------

std::optional<Image> PhotoImageLoader::loadDiskThumbnail(const std::string& key) const
{
    auto file = diskCachePath(key);
    if (!file || !files::isRegularFile(*file))
        return std::nullopt;
    DecodeOptions options;
    options.maxPixelSize = 0;
    options.useEmbeddedThumbnail = false;
    options.applyOrientation = false; // written upright, without EXIF
    Image image = ImageSource::decodeFile(*file, options);
    if (image.isNull()) {
        // A damaged file would otherwise stay under this key for good; the decode that follows
        // writes a sound one.
        try {
            files::removeFile(*file);
        } catch (...) {
        }
        return std::nullopt;
    }
    return image;
}

void PhotoImageLoader::saveDiskThumbnail(const Image& image, const std::string& key) const
{
    auto file = diskCachePath(key);
    if (!file)
        return;
    thread_local std::string encoded; // reused between thumbnails of one worker
    if (!ImageDestination::encodeJpeg(image, diskThumbnailQuality, encoded))
        return;
    // The disk cache is a convenience; a failed write leaves the image in memory only.
    writeCacheFile(*file, encoded);
}

int64_t PhotoImageLoader::thumbnailCacheByteCount() const
{
    if (!m_diskCacheDirectory)
        return 0;
    int64_t total = 0;
    files::walkDirectory(*m_diskCacheDirectory, [&total](const files::DirectoryEntry& entry) {
        if (!entry.name.empty() && entry.name.front() == '.')
            return false;
        if (entry.type == files::EntryType::regular) {
            if (auto stat = files::stat(entry.path, false))
                total += stat->size;
        }
        return entry.type == files::EntryType::directory;
    });
    return total;
}

void PhotoImageLoader::clearThumbnailCache()
{
    m_thumbnailCache.removeAll();
    m_previewCache.removeAll();
    if (!m_diskCacheDirectory || !isRemovableThumbnailFolder(*m_diskCacheDirectory))
        return;
    std::error_code error;
    std::filesystem::remove_all(*m_diskCacheDirectory, error);
    createFolderQuietly(*m_diskCacheDirectory);
}

} // namespace norvane
