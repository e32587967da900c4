/*
 * Maps an ImageFormat to its text through a constant table and tests a file extension against a
 * fixed list of RAW extensions, without looking at file contents.
 */
#include "imageio/ImageFormat.h"

#include "platform/EnumNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace norvane {

namespace {

    constexpr EnumNameTable<ImageFormat, 7> rawValues { {
        { ImageFormat::jpeg, "jpeg" },
        { ImageFormat::png, "png" },
        { ImageFormat::tiff, "tiff" },
        { ImageFormat::webp, "webp" },
        { ImageFormat::bmp, "bmp" },
        { ImageFormat::heif, "heif" },
        { ImageFormat::raw, "raw" },
    } };

} // namespace

std::string_view rawValue(ImageFormat format) { return nameOf(rawValues, format); }

bool isRawExtension(std::string_view extension)
{
    static constexpr std::array<std::string_view, 12> extensions { "dng", "cr2", "cr3", "nef",
        "nrw", "arw", "raf", "orf", "rw2", "srw", "x3f", "pef" };
    // Each listed extension has three characters, so any other length, zero included, returns
    // before the lower-case copy is made; a longer entry would need this test changed.
    if (extension.size() != 3)
        return false;
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    return std::find(extensions.begin(), extensions.end(), lower) != extensions.end();
}

} // namespace norvane
