/*
 * Turns dropped items into local paths and then opens a folder or adds photos to the open one.
 * handleDrop reads the items at once and leaves the rest to processDroppedURLs in a later
 * main-thread step. That method checks the whole batch first, so one unsuitable item refuses the
 * drop with an alert and changes nothing. addDroppedPhotos then skips photos that are hidden or
 * already listed, appends the others, and remembers their paths under the open folder.
 */
#include "AppModel.h"

#include "l10n/L10n.h"
#include "platform/Files.h"
#include "platform/Hex.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <cctype>

namespace norvane {

namespace {

    constexpr std::string_view fileScheme = "file://";

    bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
    {
        if (text.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            // tolower is undefined for negative values other than EOF, which a plain char above
            // 127 may be; hence the casts.
            if (std::tolower(static_cast<unsigned char>(text[i]))
                != std::tolower(static_cast<unsigned char>(prefix[i])))
                return false;
        }
        return true;
    }

    /// The local path of a "file://" URL, percent-decoded; nullopt for another host, a broken
    /// escape, or a path that is not UTF-8 (no photo id could hold it).
    std::optional<std::string> pathOfFileURL(std::string_view url)
    {
        std::string_view rest = url.substr(fileScheme.size());
        const std::size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        // Only this machine's files: no host, or "localhost".
        if (!host.empty()
            && (host.size() != std::string_view("localhost").size()
                || !startsWithIgnoringCase(host, "localhost")))
            return std::nullopt;
        if (slash == std::string_view::npos)
            return std::nullopt;
        std::string_view encoded = rest.substr(slash);
        // The query and fragment are cut off before decoding, so an escaped "%3F" or "%23" stays
        // part of the file name.
        encoded = encoded.substr(0, encoded.find_first_of("?#"));
        std::string path;
        path.reserve(encoded.size());
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            if (encoded[i] != '%') {
                path.push_back(encoded[i]);
                continue;
            }
            // Both digits must be there: in "/a%2" the % is at index 2 and the size is 4, so 2 + 2
            // reaches the end and the URL is refused.
            if (i + 2 >= encoded.size())
                return std::nullopt;
            const int value = hex::byteValue(encoded[i + 1], encoded[i + 2]);
            if (value < 0)
                return std::nullopt;
            // "%20" gives the byte 32, a space. The two digits are skipped here and the % by the
            // loop itself.
            path.push_back(static_cast<char>(value));
            i += 2;
        }
        // Checked on the decoded bytes, because "%00" or a broken multi-byte character shows only
        // after decoding.
        if (path.find('\0') != std::string::npos || !unicodetext::isValidUTF8(path))
            return std::nullopt;
        return path;
    }

    // Text may be a file URL or a plain path. Only the URL form is percent-decoded, so a plain
    // path containing "%20" keeps it literally.
    std::optional<std::string> fileURLFromText(const std::string& text)
    {
        if (text.empty())
            return std::nullopt;
        if (startsWithIgnoringCase(text, fileScheme))
            return pathOfFileURL(text);
        if (text.find('\0') != std::string::npos || !unicodetext::isValidUTF8(text))
            return std::nullopt;
        return files::standardizedPath(text);
    }

} // namespace

std::optional<std::string> AppModel::fileURL(const DroppedItem& item)
{
    std::optional<std::string> path;
    switch (item.kind) {
    case DroppedItem::Kind::url:
        // Only a file URL names a file; a web link is no location on this machine.
        if (startsWithIgnoringCase(item.text, fileScheme))
            path = pathOfFileURL(item.text);
        break;
    case DroppedItem::Kind::text:
        path = fileURLFromText(item.text);
        break;
    case DroppedItem::Kind::bytes: {
        // A URL's data form is its text in UTF-8, so both readings come down to the text.
        const std::string text(item.bytes.begin(), item.bytes.end());
        // Bytes that are not UTF-8 leave the path empty, which ends in "no file" like an item of
        // another kind.
        if (unicodetext::isValidUTF8(text))
            path = fileURLFromText(text);
        break;
    }
    case DroppedItem::Kind::other:
        break;
    }
    if (!path || path->empty())
        return std::nullopt;
    return files::standardizedPath(*path);
}

void AppModel::handleDrop(std::vector<DroppedItem> items, bool forLightbox)
{
    // Items that name no file are passed over here. If none is left, the empty list still goes on,
    // so that processDroppedURLs can show its alert.
    std::vector<std::string> urls;
    for (const DroppedItem& item : items) {
        if (std::optional<std::string> url = fileURL(item))
            urls.push_back(std::move(*url));
    }
    // Carried out in a later main-thread step: by then the drag is over and the view that
    // took the drop has finished handling its event.
    hop(m_runtime, QPointer<AppModel>(this), [urls = std::move(urls), forLightbox](AppModel& self) {
        self.processDroppedURLs(urls, forLightbox);
    });
}

void AppModel::processDroppedURLs(const std::vector<std::string>& dropped, bool forLightbox)
{
    std::vector<std::string> urls;
    urls.reserve(dropped.size());
    for (const std::string& url : dropped)
        urls.push_back(files::standardizedPath(url));

    if (urls.empty()) {
        setAlert(AppAlert(L10n::t("没有可读取的项目"), L10n::t("拖入的内容无法识别。")));
        return;
    }

    // The lightbox takes folders only, and all items are tested before anything is opened. Of
    // several folders the first one is loaded.
    if (forLightbox) {
        const bool allFolders = std::all_of(urls.begin(), urls.end(),
            [this](const std::string& url) { return m_services.isDirectory(url); });
        if (!allFolders) {
            setAlert(AppAlert(L10n::t("灯箱只接受文件夹"),
                L10n::t("这里只能拖入文件夹来打开；照片请拖到选片页。")));
            return;
        }
        loadFolder(urls.front());
        return;
    }

    // Added photos are remembered under the open folder's path, so there has to be one.
    if (!m_folderURL) {
        setAlert(AppAlert(
            L10n::t("先打开一个文件夹"), L10n::t("灯箱页只能拖文件夹，选片页才能拖入单张照片。")));
        return;
    }
    // Goes through the whole batch before adding: with nine photos and one folder, none is added.
    // Folders are tested first to get their own message. The items made here serve only as a
    // check; addDroppedPhotos makes them again.
    for (const std::string& url : urls) {
        if (m_services.isDirectory(url)) {
            setAlert(AppAlert(L10n::t("选片页不能拖入文件夹"),
                L10n::t("文件夹请拖到灯箱页；选片页只接受单张照片。")));
            return;
        }
        std::optional<PhotoItem> item = makeItem(url);
        if (!item) {
            setAlert(AppAlert(L10n::t("有文件无法添加"),
                L10n::t("选片页只接受 JPG、PNG、HEIC、TIFF、RAW "
                        "等照片文件，不能添加文件夹或其它文件。")));
            return;
        }
    }
    addDroppedPhotos(urls);
}

void AppModel::addDroppedPhotos(const std::vector<std::string>& urls)
{
    if (!m_folderURL)
        return;
    std::unordered_set<std::string> known;
    for (const PhotoItem& photo : m_photos)
        known.insert(photo.id);
    std::vector<PhotoItem> kept;
    for (const std::string& url : urls) {
        std::optional<PhotoItem> item = makeItem(url);
        // A photo taken out of the library is not brought back by a drop.
        if (!item || m_ledger.hiddenPhotoIDs().contains(item->id) || known.contains(item->id))
            continue;
        // Accepted ids join the known ones, so a file that appears twice in a drop is added once.
        // The id is copied before the item is moved away in the next line.
        known.insert(item->id);
        kept.push_back(std::move(*item));
    }
    if (kept.empty()) {
        setAlert(AppAlert(L10n::t("没有新增照片"), L10n::t("这些照片已经在当前选片列表里了。")));
        return;
    }

    std::vector<PhotoItem> photos = m_photos;
    // New photos go to the end, without sorting. They are copied, since kept is still needed
    // below.
    photos.insert(photos.end(), kept.begin(), kept.end());
    assign(m_photos, std::move(photos), &AppModel::photosChanged);

    bool luminanceRestored = false;
    std::unordered_map<std::string, int64_t> counts;
    for (const PhotoItem& item : kept) {
        // A cached luminance is used only if the file's size and modification time still match;
        // for a changed file the old value would mislead the filters.
        auto entry = m_luminanceCache.find(item.id);
        if (entry != m_luminanceCache.end()
            && entry->second.matches(item.fileSize, item.modifiedAt)) {
            m_luminance[item.id] = entry->second.luminance;
            luminanceRestored = true;
        }
        if (item.pixelCount > 0)
            counts[item.id] = item.pixelCount;
    }
    // The map was written directly in the loop, so a single signal covers all restored values.
    if (luminanceRestored)
        emit luminanceChanged();
    mergePixelCounts(counts);

    // The first addition to a folder creates its list here. The standardized path is the key, so
    // different spellings of the folder share one entry.
    std::vector<std::string>& remembered = m_extraPhotoPaths[files::standardizedPath(*m_folderURL)];
    for (const PhotoItem& item : kept)
        remembered.push_back(item.url);
    saveExtraPhotoPaths();

    updateRecentFolderCount(*m_folderURL, static_cast<int64_t>(m_photos.size()));
    // The field alone: the selection is set right below.
    assign(m_filter, PhotoFilter::all, &AppModel::filterChanged);
    // The filter was widened to all photos just before, because a narrower one could hide the new
    // photo that becomes current here.
    const std::string first = kept.front().id;
    setSelection({ first });
    makePrimary(first);
    startPixelCountEnrichment();
}

} // namespace norvane
