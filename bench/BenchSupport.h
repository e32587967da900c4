#pragma once

// Helpers the benchmark executables share. Header-only: bench/ builds two executables.
#include "loader/PhotoImageLoader.h"

#include <turbojpeg.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

namespace norvane::bench {

enum class LoaderRoad { thumbnail, preview };

/// Asks the loader and waits for its one answer.
inline std::optional<Image> loadAndWait(
    PhotoImageLoader& loader, LoaderRoad road, const std::string& path, int size)
{
    std::promise<std::optional<Image>> answer;
    auto done = answer.get_future();
    auto completion = [&answer](std::optional<Image> image) { answer.set_value(std::move(image)); };
    if (road == LoaderRoad::thumbnail)
        loader.thumbnail(path, size, completion);
    else
        loader.preview(path, size, completion);
    return done.get();
}

/// The floor's encode: one plain libjpeg-turbo encode at quality 81, 4:2:0, of RGBX pixels.
/// Returns the encoded size, 0 on failure.
inline unsigned long encodeFloorJpeg(const std::vector<unsigned char>& pixels, int width, int height)
{
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const bool ok = tjCompress2(encoder, pixels.data(), width, width * 4, height, TJPF_RGBX, &jpeg,
                        &size, TJSAMP_420, 81, 0)
        == 0;
    tjFree(jpeg);
    tjDestroy(encoder);
    return ok ? size : 0;
}

} // namespace norvane::bench
