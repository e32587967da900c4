#include "scan/PhotoScanner.h"

#include "l10n/L10n.h"
#include "platform/Files.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>

namespace norvane {

std::function<int64_t(const std::string& path)> PhotoScanner::pixelCountReader
    = [](const std::string&) -> int64_t { return 0; };

namespace {

    constexpr std::array<const char*, 21> extensionList { "jpg", "jpeg", "png", "heic", "heif",
        "tif", "tiff", "bmp", "webp", "dng", "cr2", "cr3", "nef", "nrw", "arw", "raf", "orf", "rw2",
        "srw", "x3f", "pef" };
    constexpr std::size_t longestExtension = 4;

    bool isHidden(std::string_view name) { return !name.empty() && name.front() == '.'; }

    /// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. Names that fail
    /// are skipped, since the catalog and caches could not store them as JSON text.
    bool isValidUtf8(std::string_view text)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const auto* end = p + text.size();
        while (p < end) {
            unsigned char c = *p;
            if (c < 0x80) {
                ++p;
                continue;
            }
            int length;
            uint32_t minimum;
            uint32_t code;
            if ((c & 0xE0) == 0xC0) {
                length = 2;
                minimum = 0x80;
                code = c & 0x1F;
            } else if ((c & 0xF0) == 0xE0) {
                length = 3;
                minimum = 0x800;
                code = c & 0x0F;
            } else if ((c & 0xF8) == 0xF0) {
                length = 4;
                minimum = 0x10000;
                code = c & 0x07;
            } else {
                return false;
            }
            if (end - p < length)
                return false;
            for (int i = 1; i < length; ++i) {
                if ((p[i] & 0xC0) != 0x80)
                    return false;
                code = (code << 6) | (p[i] & 0x3F);
            }
            if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            p += length;
        }
        return true;
    }

    PhotoItem makeScannedItem(std::string path, std::string name, const files::FileStat& info)
    {
        // The root is standardized and every component added comes from readdir (never "." or
        // ".."), so the path is already standardized and need not be parsed again.
        PhotoItem item;
        item.id = path;
        item.url = std::move(path);
        item.name = std::move(name);
        item.fileSize = info.size;
        item.modifiedAt = Date::fromUnixNanoseconds(info.modifiedNs);
        item.pixelCount = 0;
        return item;
    }

    /// Natural file-manager order: numbers by value (IMG_2 before IMG_10, digit runs of any
    /// length), case-insensitive, in the collation of the interface language. Equal-collating texts
    /// that differ are ordered by their bytes, so the order is total and does not depend on input
    /// order.
    class NaturalOrder {
    public:
        NaturalOrder()
        {
            const char* localeName = L10n::language() == AppLanguage::chinese ? "zh" : "en";
            UErrorCode status = U_ZERO_ERROR;
            m_collator.reset(icu::Collator::createInstance(icu::Locale(localeName), status));
            if (U_FAILURE(status)) {
                status = U_ZERO_ERROR;
                m_collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
            }
            if (U_FAILURE(status) || !m_collator) {
                m_collator.reset(); // bytewise order only: still a valid total order
                return;
            }
            // Secondary strength: accents count, case and width do not.
            m_collator->setStrength(icu::Collator::SECONDARY);
            m_collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        }

        /// A key whose bytewise order is the collation order.
        std::string sortKey(std::string_view utf8) const
        {
            if (!m_collator)
                return {};
            icu::UnicodeString text = icu::UnicodeString::fromUTF8(
                icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
            std::array<uint8_t, 256> buffer;
            int32_t length
                = m_collator->getSortKey(text, buffer.data(), static_cast<int32_t>(buffer.size()));
            if (length <= 0)
                return {};
            std::string key;
            if (static_cast<std::size_t>(length) <= buffer.size()) {
                key.assign(
                    reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
            } else {
                key.resize(static_cast<std::size_t>(length));
                m_collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
            }
            key.pop_back(); // the terminating zero byte
            return key;
        }

    private:
        std::unique_ptr<icu::Collator> m_collator;
    };

    struct Keyed {
        std::string key;
        const std::string* text;
        std::size_t index;
    };

    // std::string compares bytes as unsigned char, which is what sort keys and UTF-8 need.
    bool keyedLess(const Keyed& a, const Keyed& b)
    {
        if (int c = a.key.compare(b.key))
            return c < 0;
        return *a.text < *b.text;
    }

    void sortNaturally(std::vector<PhotoItem>& items)
    {
        if (items.size() < 2)
            return;
        NaturalOrder order;
        // Keys are made once per item, not in the comparator.
        std::vector<Keyed> byName;
        byName.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            byName.push_back(Keyed { order.sortKey(items[i].name), &items[i].name, i });
        std::stable_sort(byName.begin(), byName.end(), keyedLess);

        // Paths decide only between identical names, so their keys are made only for those runs.
        for (auto first = byName.begin(); first != byName.end();) {
            auto last = std::find_if(
                first + 1, byName.end(), [&](const Keyed& k) { return *k.text != *first->text; });
            if (last - first > 1) {
                for (auto it = first; it != last; ++it) {
                    it->text = &items[it->index].url;
                    it->key = order.sortKey(*it->text);
                }
                std::stable_sort(first, last, keyedLess);
            }
            first = last;
        }

        std::vector<PhotoItem> sorted;
        sorted.reserve(items.size());
        for (const Keyed& k : byName)
            sorted.push_back(std::move(items[k.index]));
        items = std::move(sorted);
    }

} // namespace

const std::unordered_set<std::string>& PhotoScanner::supportedExtensions()
{
    static const std::unordered_set<std::string> extensions(
        extensionList.begin(), extensionList.end());
    return extensions;
}

bool PhotoScanner::hasSupportedExtension(std::string_view path)
{
    std::string extension = files::pathExtension(path);
    if (extension.empty() || extension.size() > longestExtension)
        return false;
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return supportedExtensions().count(extension) != 0;
}

std::vector<PhotoItem> PhotoScanner::scan(
    const std::string& folder, bool recursive, std::stop_token stop)
{
    const std::string root = files::standardizedPath(folder);
    if (!isValidUtf8(root))
        return {};

    std::vector<PhotoItem> items;
    // Linux has no packages (folders shown as one file), so no folder is skipped for being one;
    // only hidden folders are not entered. The root itself is scanned even when hidden.
    files::walkDirectory(root, [&](const files::DirectoryEntry& entry) {
        if (stop.stop_requested())
            return false;
        if (isHidden(entry.name) || !isValidUtf8(entry.name))
            return false;
        if (entry.type == files::EntryType::directory)
            return recursive;
        // Links are not regular files, whatever they point to; the name test comes before any
        // stat so that other files cost nothing beyond the listing.
        if (entry.type != files::EntryType::regular || !hasSupportedExtension(entry.name))
            return false;
        auto info = files::stat(entry.path, /*followLinks=*/false);
        if (!info || info->type != files::EntryType::regular)
            return false; // vanished or replaced since it was listed
        items.push_back(makeScannedItem(entry.path, entry.name, *info));
        return false;
    });
    sortNaturally(items);
    return items;
}

std::optional<PhotoItem> PhotoScanner::makeItem(const std::string& path)
{
    const std::string standardized = files::standardizedPath(path);
    if (!hasSupportedExtension(standardized) || !isValidUtf8(standardized))
        return std::nullopt;
    // lstat: a link is not a regular file (and a folder named like a photo is not one either).
    auto info = files::stat(standardized, /*followLinks=*/false);
    if (!info || info->type != files::EntryType::regular)
        return std::nullopt;
    int64_t pixels = 0;
    try {
        pixels = pixelCountReader ? pixelCountReader(standardized) : 0;
    } catch (...) {
        pixels = 0; // an unreadable photo is still a photo; its size in pixels is just unknown
    }
    return PhotoItem(standardized, info->size, Date::fromUnixNanoseconds(info->modifiedNs),
        std::max<int64_t>(pixels, 0));
}

} // namespace norvane
