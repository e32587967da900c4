/*
 * Keeps an entry per photo id that holds a thumbnail, its scaled pixmap and the state of its
 * request. setWanted drives it: it withdraws pending requests that are no longer wanted and starts
 * the missing ones through request, whose answers come back to receive on the main thread. Tokens
 * tell a current answer from a stale one. Images outside the wanted set stay cached until
 * evictIfNeeded drops the least recently used, and display scales an image for painting and marks
 * it as used.
 */
#include "PhotoGridThumbnails.h"

#include "PhotoCell.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace norvane {

namespace {

    /// What a completion that runs during the fetch call itself leaves for the caller.
    struct ImmediateAnswer {
        QThread* callingThread = nullptr;
        // Atomic because a worker's completion may read it while request clears it. The plain
        // fields below are written only on the calling thread during the call, so they need no
        // lock.
        std::atomic<bool> inCall { true };
        bool answered = false;
        std::optional<Image> image;
    };

} // namespace

PhotoGridThumbnails::PhotoGridThumbnails(Fetch fetch, QObject* parent)
    : QObject(parent)
    , m_fetch(fetch ? std::move(fetch) : loaderFetch(PhotoImageLoader::shared()))
{
}

PhotoGridThumbnails::~PhotoGridThumbnails()
{
    // Cancels what is still loading. An answer that this provokes is queued, and by the time it is
    // delivered its QPointer is null, so it is dropped.
    for (auto& [id, entry] : m_entries)
        withdraw(entry);
}

// The loader is captured by reference, so it must outlive the returned function. An empty Cancel
// means there is nothing to cancel, and withdraw checks for that.
PhotoGridThumbnails::Fetch PhotoGridThumbnails::loaderFetch(PhotoImageLoader& loader)
{
    return [&loader](const std::string& path, int maxPixelSize,
               PhotoImageLoader::Completion completion) -> Cancel {
        PhotoImageLoader::Ticket ticket
            = loader.thumbnail(path, maxPixelSize, std::move(completion));
        if (!ticket)
            return {};
        return [ticket] { ticket.cancel(); };
    };
}

QImage PhotoGridThumbnails::toQImage(const Image& image)
{
    if (image.isNull())
        return QImage();
    // The QImage borrows the immutable pixels and holds a reference to them until it goes.
    auto* keep = new std::shared_ptr<const ImageData>(image.data());
    // Qt runs the cleanup when the last QImage sharing this buffer goes, which may be after the
    // entry itself was evicted.
    return QImage(
        image.bits(), image.width(), image.height(), static_cast<qsizetype>(image.stride()),
        QImage::Format_RGBA8888_Premultiplied,
        [](void* info) { delete static_cast<std::shared_ptr<const ImageData>*>(info); }, keep);
}

void PhotoGridThumbnails::setWanted(const std::vector<std::pair<std::string, std::string>>& photos)
{
    std::unordered_set<std::string> wanted;
    wanted.reserve(photos.size());
    for (const auto& photo : photos)
        wanted.insert(photo.first);

    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (wanted.contains(it->first)) {
            ++it;
            continue;
        }
        Entry& entry = it->second;
        // Safe inside this loop: by now the completion queues its answer instead of calling
        // receive, so a cancel does not change m_entries under the iterator.
        if (entry.pending)
            withdraw(entry);
        // Without an image there is nothing worth keeping; a failed photo is tried again when
        // it comes back into view.
        if (entry.image.isNull())
            it = m_entries.erase(it);
        else
            ++it;
    }
    // Must be set before the requests below. A fetch that answers at once reaches evictIfNeeded,
    // which would otherwise judge the new image by the old wanted set.
    m_wanted = std::move(wanted);

    // A failed photo that stays wanted is not asked for again, so repeated calls do not retry it.
    // An id listed twice finds its own pending entry the second time.
    for (const auto& [id, path] : photos) {
        auto it = m_entries.find(id);
        if (it == m_entries.end()
            || (!it->second.pending && !it->second.failed && it->second.image.isNull()))
            request(id, path);
    }
    evictIfNeeded();
}

void PhotoGridThumbnails::request(const std::string& photoID, const std::string& path)
{
    // The counter belongs to the object, not the entry, so numbers are never reused. If a request
    // gets 7, its withdrawal takes 8 and a new request 9, a late answer carrying 7 matches
    // nothing, even though the entry was erased and made anew.
    const uint64_t token = ++m_nextToken;
    {
        Entry& entry = m_entries[photoID];
        entry.token = token;
        entry.pending = true;
        entry.failed = false;
    }
    ++m_requestCount;

    auto immediate = std::make_shared<ImmediateAnswer>();
    immediate->callingThread = QThread::currentThread();
    QPointer<PhotoGridThumbnails> self(this);
    PhotoImageLoader::Completion completion = [immediate, self, photoID, token](
                                                  std::optional<Image> image) {
        // Both tests matter: a worker may answer while the fetch call is still running, and that
        // answer has to go through the queue too.
        if (immediate->inCall.load() && QThread::currentThread() == immediate->callingThread) {
            immediate->answered = true;
            immediate->image = std::move(image);
            return;
        }
        // Worker threads, and answers given by a later cancel: carry the result over to
        // the main thread, where the guard tells whether the grid is still there.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [self, photoID, token, image = std::move(image)]() mutable {
                if (self)
                    self->receive(photoID, token, std::move(image));
            },
            Qt::QueuedConnection);
    };
    Cancel cancel = m_fetch(path, PhotoCell::thumbnailPixelSize, std::move(completion));
    immediate->inCall.store(false);

    // An answer given during the call is handled here, once m_fetch has returned, so a thumbnail
    // that is ready at once needs no trip through the event loop.
    if (immediate->answered) {
        receive(photoID, token, std::move(immediate->image));
        return;
    }
    // Looked up again, as the entry may have changed during the fetch. The cancel is stored only
    // while this very request is still pending.
    auto it = m_entries.find(photoID);
    if (it != m_entries.end() && it->second.token == token && it->second.pending)
        it->second.cancel = std::move(cancel);
}

void PhotoGridThumbnails::receive(
    const std::string& photoID, uint64_t token, std::optional<Image> image)
{
    auto it = m_entries.find(photoID);
    if (it == m_entries.end() || it->second.token != token || !it->second.pending)
        return; // withdrawn or asked again since: a stale answer
    Entry& entry = it->second;
    entry.pending = false;
    entry.cancel = {};
    if (!image || image->isNull()) {
        entry.failed = true;
        return;
    }
    entry.image = toQImage(*image);
    entry.display = QPixmap();
    entry.displaySize = QSize();
    // Stamped on arrival; with no stamp the new image would rank as the oldest.
    entry.lastUse = ++m_useClock;
    evictIfNeeded();
    // Called last, when the image can already be read. It can run inside setWanted when the fetch
    // answers at once.
    if (m_arrived)
        m_arrived(photoID);
}

void PhotoGridThumbnails::withdraw(Entry& entry)
{
    // A new token first: whatever the cancel answers, now or later, is stale.
    entry.token = ++m_nextToken;
    entry.pending = false;
    // Moved out before the call, so the entry no longer holds the cancel while it runs and it
    // cannot be called twice.
    Cancel cancel = std::move(entry.cancel);
    entry.cancel = {};
    if (cancel)
        cancel();
}

void PhotoGridThumbnails::evictIfNeeded()
{
    std::size_t images = cachedImageCount();
    // The allowance grows with the wanted set, whose images are never evicted. If cacheLimit were
    // 100 with 20 wanted, 123 images would lose the 3 least recently used.
    if (images <= cacheLimit + m_wanted.size())
        return;
    std::vector<std::pair<uint64_t, std::string>> candidates;
    for (const auto& [id, entry] : m_entries) {
        if (!entry.image.isNull() && !entry.pending && !m_wanted.contains(id))
            candidates.emplace_back(entry.lastUse, id);
    }
    // Pairs sort by lastUse first, so the oldest use comes first.
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [use, id] : candidates) {
        if (images <= cacheLimit + m_wanted.size())
            break;
        m_entries.erase(id);
        --images;
    }
}

bool PhotoGridThumbnails::hasImage(const std::string& photoID) const
{
    auto it = m_entries.find(photoID);
    return it != m_entries.end() && !it->second.image.isNull();
}

bool PhotoGridThumbnails::isPending(const std::string& photoID) const
{
    auto it = m_entries.find(photoID);
    return it != m_entries.end() && it->second.pending;
}

std::optional<QSize> PhotoGridThumbnails::imageSize(const std::string& photoID) const
{
    auto it = m_entries.find(photoID);
    if (it == m_entries.end() || it->second.image.isNull())
        return std::nullopt;
    return it->second.image.size();
}

// Gives the unscaled image and, unlike display, does not count as a use for eviction.
QImage PhotoGridThumbnails::image(const std::string& photoID) const
{
    auto it = m_entries.find(photoID);
    return it == m_entries.end() ? QImage() : it->second.image;
}

const QPixmap* PhotoGridThumbnails::display(
    const std::string& photoID, QSize devicePixels, double devicePixelRatio)
{
    auto it = m_entries.find(photoID);
    if (it == m_entries.end() || it->second.image.isNull() || devicePixels.isEmpty())
        return nullptr;
    Entry& entry = it->second;
    entry.lastUse = ++m_useClock;
    // The pixmap is kept for one size and pixel ratio and rebuilt from the full image when either
    // changes, so repeated resizing does not add up scaling losses. The image is stretched to
    // exactly devicePixels; keeping its proportions is up to the caller.
    if (entry.displaySize != devicePixels || entry.display.devicePixelRatio() != devicePixelRatio) {
        const QImage scaled = entry.image.size() == devicePixels
            ? entry.image
            : entry.image.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        entry.display
            = QPixmap::fromImage(scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        entry.display.setDevicePixelRatio(devicePixelRatio);
        entry.displaySize = devicePixels;
    }
    // Points into the entry, so it must not be kept: eviction destroys the pixmap, and a call with
    // another size replaces it.
    return &entry.display;
}

std::size_t PhotoGridThumbnails::pendingCount() const
{
    return static_cast<std::size_t>(std::count_if(
        m_entries.begin(), m_entries.end(), [](const auto& item) { return item.second.pending; }));
}

// Walks all entries, so evictIfNeeded calls it once and then counts down by itself.
std::size_t PhotoGridThumbnails::cachedImageCount() const
{
    return static_cast<std::size_t>(std::count_if(m_entries.begin(), m_entries.end(),
        [](const auto& item) { return !item.second.image.isNull(); }));
}

} // namespace norvane
