/*
 * Builds the record of one photo file from its path and derives the display name, type badge and
 * hash from it. The standardized path serves as both id and url, so two spellings of one path,
 * such as /a/./b.jpg and /a/b.jpg, get the same id.
 */
#include "model/PhotoItem.h"

#include "model/HashCombine.h"
#include "platform/Files.h"

#include <array>
#include <utility>

namespace norvane {

namespace {

    // ASCII only: extensions are compared with the table, and other bytes (UTF-8) stay as written.
    std::string asciiLower(std::string text)
    {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return text;
    }

    std::string asciiUpper(std::string text)
    {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        return text;
    }

    // The badge table of grid cells; the metadata reader's format names are a different table.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 21> labelTable { {
        { "jpg", "JPG" },
        { "jpeg", "JPG" },
        { "png", "PNG" },
        { "heic", "HEIC" },
        { "heif", "HEIF" },
        { "tif", "TIF" },
        { "tiff", "TIF" },
        { "bmp", "BMP" },
        { "webp", "WEB" },
        { "dng", "RAW" },
        { "cr2", "RAW" },
        { "cr3", "RAW" },
        { "nef", "RAW" },
        { "nrw", "RAW" },
        { "arw", "RAW" },
        { "raf", "RAW" },
        { "orf", "RAW" },
        { "rw2", "RAW" },
        { "srw", "RAW" },
        { "x3f", "RAW" },
        { "pef", "RAW" },
    } };

} // namespace

// Members are initialised in the order the struct declares them, so id must stay declared before
// url, which copies it. The name comes from the path as given, not from id.
PhotoItem::PhotoItem(std::string_view path, int64_t size, Date modified, int64_t pixels)
    : id(files::standardizedPath(path))
    , url(id)
    , name(files::lastPathComponent(path))
    , fileSize(size)
    , modifiedAt(modified)
    , pixelCount(pixels)
{
}

std::string PhotoItem::nameWithoutExtension() const
{
    std::string extension = files::pathExtension(name);
    // Also taken for ".hidden" and "Photo.", as pathExtension finds no extension after a leading
    // or before a missing ending.
    if (extension.empty())
        return name;
    // The extra 1 is the dot: "Photo.JPEG" has 10 characters, 10 - 4 - 1 = 5 keeps "Photo". Only
    // the last extension goes, so "a.b.jpg" gives "a.b".
    return name.substr(0, name.size() - extension.size() - 1);
}

std::string PhotoItem::fileTypeLabel() const
{
    std::string extension = files::pathExtension(url);
    // The table keys are lower case, so "JPEG" has to become "jpeg" to find "JPG".
    std::string lower = asciiLower(extension);
    for (const auto& [key, label] : labelTable) {
        if (key == lower)
            return std::string(label);
    }
    // An extension outside the table is its own badge, "gif" giving "GIF"; an empty one stays
    // empty.
    return asciiUpper(extension);
}

} // namespace norvane

std::size_t std::hash<norvane::PhotoItem>::operator()(const norvane::PhotoItem& item) const noexcept
{
    using namespace norvane::hashing;
    std::size_t seed = 0;
    combine(seed, std::hash<std::string> {}(item.id));
    combine(seed, std::hash<std::string> {}(item.url));
    combine(seed, std::hash<std::string> {}(item.name));
    combine(seed, std::hash<int64_t> {}(item.fileSize));
    combine(seed, hashDouble(item.modifiedAt.timeIntervalSinceReferenceDate));
    combine(seed, std::hash<int64_t> {}(item.pixelCount));
    return seed;
}
