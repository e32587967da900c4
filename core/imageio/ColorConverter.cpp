#include "imageio/ColorConverter.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <lcms2.h>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace norvane::imageio {

namespace {

    struct Transform {
        cmsHTRANSFORM handle
            = nullptr; ///< nullptr: the colours are already sRGB (or cannot be moved)
        ~Transform()
        {
            if (handle)
                cmsDeleteTransform(handle);
        }
    };

    // A folder of photos from many cameras has a handful of profiles; a hostile folder could have
    // one per file, so the cache is bounded and simply emptied when full.
    constexpr size_t maxCachedTransforms = 64;

    std::mutex cacheMutex;
    std::unordered_map<std::string, std::shared_ptr<const Transform>>& cache()
    {
        static auto* map = new std::unordered_map<std::string, std::shared_ptr<const Transform>>;
        return *map;
    }

    cmsToneCurve* curveForTransfer(int code)
    {
        switch (code) {
        case 1:
        case 2:
        case 6:
        case 13:
        case 14:
        case 15: {
            // Photo HEIFs label their sRGB-like curve with any of these codes.
            const cmsFloat64Number srgb[5]
                = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
            return cmsBuildParametricToneCurve(nullptr, 4, srgb);
        }
        case 4:
            return cmsBuildGamma(nullptr, 2.2);
        case 5:
            return cmsBuildGamma(nullptr, 2.8);
        case 8:
            return cmsBuildGamma(nullptr, 1.0);
        default:
            return nullptr; // PQ, HLG and the rest cannot be shown as SDR sRGB here
        }
    }

    bool srgbLikeTransfer(int code)
    {
        return code == 1 || code == 2 || code == 6 || code == 13 || code == 14 || code == 15;
    }

    cmsHPROFILE profileForNclx(const ColorDescription& d)
    {
        cmsToneCurve* curve = curveForTransfer(d.transferCode);
        if (!curve)
            return nullptr;
        const auto& p = d.primaries;
        cmsCIExyY white { p[6], p[7], 1.0 };
        cmsCIExyYTRIPLE primaries { { p[0], p[1], 1.0 }, { p[2], p[3], 1.0 }, { p[4], p[5], 1.0 } };
        cmsToneCurve* curves[3] = { curve, curve, curve };
        cmsHPROFILE profile = nullptr;
        if (white.x > 0 && white.y > 0)
            profile = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsFreeToneCurve(curve);
        return profile;
    }

    // True when the transform leaves every colour of a coarse grid within one level: the profile is
    // sRGB in all but name, and the per-pixel work can be skipped.
    bool isIdentity(cmsHTRANSFORM transform)
    {
        constexpr int steps = 6;
        uint8_t in[steps * steps * steps * 4];
        uint8_t out[sizeof in];
        int n = 0;
        for (int r = 0; r < steps; ++r)
            for (int g = 0; g < steps; ++g)
                for (int b = 0; b < steps; ++b) {
                    in[n * 4] = uint8_t(r * 51);
                    in[n * 4 + 1] = uint8_t(g * 51);
                    in[n * 4 + 2] = uint8_t(b * 51);
                    in[n * 4 + 3] = 255;
                    ++n;
                }
        cmsDoTransform(transform, in, out, cmsUInt32Number(n));
        for (int i = 0; i < n * 4; ++i)
            if (std::abs(int(in[i]) - int(out[i])) > 1)
                return false;
        return true;
    }

    std::shared_ptr<const Transform> makeTransform(const ColorDescription& d)
    {
        auto result = std::make_shared<Transform>();
        cmsHPROFILE source = nullptr;
        if (!d.iccProfile.empty()) {
            source
                = cmsOpenProfileFromMem(d.iccProfile.data(), cmsUInt32Number(d.iccProfile.size()));
        } else if (d.hasNclx) {
            if ((d.primariesCode == 1 || d.primariesCode == 2) && srgbLikeTransfer(d.transferCode))
                return result;
            source = profileForNclx(d);
        }
        if (!source)
            return result;
        if (cmsGetColorSpace(source) == cmsSigRgbData) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            if (srgb) {
                result->handle = cmsCreateTransform(source, TYPE_RGBA_8, srgb, TYPE_RGBA_8,
                    INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE);
                cmsCloseProfile(srgb);
            }
        }
        cmsCloseProfile(source);
        if (result->handle && isIdentity(result->handle)) {
            cmsDeleteTransform(result->handle);
            result->handle = nullptr;
        }
        return result;
    }

    std::string cacheKey(const ColorDescription& d)
    {
        if (!d.iccProfile.empty())
            return "icc:" + d.iccProfile;
        std::string key
            = "nclx:" + std::to_string(d.primariesCode) + ":" + std::to_string(d.transferCode);
        for (float v : d.primaries) {
            // Appended apart: "literal" + a temporary string trips gcc 12's -Wrestrict at -O3.
            key += ':';
            key += numbers::formatShortest(v);
        }
        return key;
    }

} // namespace

void ColorConverter::convertToSrgb(Raster& raster, const ColorDescription& description)
{
    if (description.isEmpty() || raster.isEmpty())
        return;
    const std::string key = cacheKey(description);
    std::shared_ptr<const Transform> transform;
    {
        std::lock_guard lock(cacheMutex);
        auto it = cache().find(key);
        if (it != cache().end())
            transform = it->second;
    }
    if (!transform) {
        // Made outside the lock: two threads may both build one; the first stored wins.
        auto made = makeTransform(description);
        std::lock_guard lock(cacheMutex);
        auto& map = cache();
        if (map.size() >= maxCachedTransforms)
            map.clear();
        transform = map.emplace(key, std::move(made)).first->second;
    }
    if (!transform->handle)
        return;
    const bool wasPremultiplied = raster.premultiplied;
    unpremultiply(raster);
    // Whole rows at a time keep each call under lcms2's 32-bit pixel count.
    const size_t rowsPerCall = std::max<size_t>(1, (size_t(1) << 24) / size_t(raster.width));
    for (int y = 0; y < raster.height; y += int(rowsPerCall)) {
        const size_t rows = std::min<size_t>(rowsPerCall, size_t(raster.height - y));
        uint8_t* p = raster.row(y);
        cmsDoTransform(transform->handle, p, p, cmsUInt32Number(rows * size_t(raster.width)));
    }
    if (wasPremultiplied)
        premultiply(raster);
}

size_t ColorConverter::cachedTransformCount()
{
    std::lock_guard lock(cacheMutex);
    return cache().size();
}

} // namespace norvane::imageio
