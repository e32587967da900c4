#pragma once

#include "loader/PhotoImageLoader.h"
#include "platform/Image.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace norvane {

/// The photo grid's thumbnails: requests them from the image loader for the photos the grid
/// shows now, withdraws the requests of photos that scrolled away, and keeps the loaded images
/// with a copy scaled for display, so that painting is a plain copy of pixels. A request is
/// tied to its photo id by a token; an answer whose token is no longer the photo's (it was
/// withdrawn, or asked again) is dropped. The images stay cached (up to cacheLimit) when their
/// photos leave the view, so scrolling back shows them at once.
/// Main thread only; the loader's answers may come from any thread and are carried over to the
/// main thread here.
class PhotoGridThumbnails : public QObject {
    Q_OBJECT
public:
    /// Withdraws one request. Idempotent; may answer the request's completion with nothing.
    using Cancel = std::function<void()>;
    /// Starts one thumbnail request for a file at a maximum pixel size. The completion may run
    /// at once on the calling thread (a memory hit), or later on any thread.
    using Fetch = std::function<Cancel(
        const std::string& path, int maxPixelSize, PhotoImageLoader::Completion completion)>;
    /// Told, on the main thread, when a photo's image has arrived.
    using Arrived = std::function<void(const std::string& photoID)>;

    /// Loaded images kept at most, beyond the ones wanted now.
    static constexpr std::size_t cacheLimit = 240;

    /// Requests through `fetch`; none uses PhotoImageLoader::shared().
    explicit PhotoGridThumbnails(Fetch fetch = {}, QObject* parent = nullptr);
    /// Withdraws every waiting request.
    ~PhotoGridThumbnails() override;

    /// Requests through a loader.
    static Fetch loaderFetch(PhotoImageLoader& loader);

    void setArrivedHandler(Arrived arrived) { m_arrived = std::move(arrived); }

    /// The photos (id, file path) the grid shows now: each one without an image or a waiting
    /// request is asked for once; a waiting request of a photo not in the list is withdrawn. A
    /// photo whose thumbnail failed is asked again only after it has left the list once.
    void setWanted(const std::vector<std::pair<std::string, std::string>>& photos);

    bool hasImage(const std::string& photoID) const;
    bool isPending(const std::string& photoID) const;
    /// The pixel size of a photo's loaded image.
    std::optional<QSize> imageSize(const std::string& photoID) const;
    /// The loaded image (shares the loader's pixels); null when none.
    QImage image(const std::string& photoID) const;
    /// The loaded image scaled smoothly to `devicePixels` and tagged with `devicePixelRatio`,
    /// made once per size; null when the photo has no image.
    const QPixmap* display(const std::string& photoID, QSize devicePixels, double devicePixelRatio);

    /// Requests started so far (for tests and the benchmark).
    std::size_t requestCount() const { return m_requestCount; }
    std::size_t pendingCount() const;
    std::size_t cachedImageCount() const;

    /// The bitmap as a QImage over the same pixels, which it keeps alive.
    static QImage toQImage(const Image& image);

private:
    struct Entry {
        uint64_t token = 0;
        bool pending = false;
        bool failed = false;
        Cancel cancel;
        QImage image;
        QPixmap display;
        QSize displaySize;
        uint64_t lastUse = 0;
    };

    void request(const std::string& photoID, const std::string& path);
    void receive(const std::string& photoID, uint64_t token, std::optional<Image> image);
    void withdraw(Entry& entry);
    void evictIfNeeded();

    Fetch m_fetch;
    Arrived m_arrived;
    std::unordered_map<std::string, Entry> m_entries;
    std::unordered_set<std::string> m_wanted;
    uint64_t m_nextToken = 0;
    uint64_t m_useClock = 0;
    std::size_t m_requestCount = 0;
};

} // namespace norvane
