#include "imageio/ImageFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace norvane {

std::string_view rawValue(ImageFormat format)
{
    switch (format) {
    case ImageFormat::jpeg:
        return "jpeg";
    case ImageFormat::png:
        return "png";
    case ImageFormat::tiff:
        return "tiff";
    case ImageFormat::webp:
        return "webp";
    case ImageFormat::bmp:
        return "bmp";
    case ImageFormat::heif:
        return "heif";
    case ImageFormat::raw:
        return "raw";
    }
    return "";
}

bool isRawExtension(std::string_view extension)
{
    static constexpr std::array<std::string_view, 12> extensions { "dng", "cr2", "cr3", "nef",
        "nrw", "arw", "raf", "orf", "rw2", "srw", "x3f", "pef" };
    if (extension.size() != 3)
        return false;
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    return std::find(extensions.begin(), extensions.end(), lower) != extensions.end();
}

} // namespace norvane
