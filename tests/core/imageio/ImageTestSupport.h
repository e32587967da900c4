/*
 * Checks decoded images against expected colours and builds Display P3 profiles for tests. The
 * comparison helpers return gtest assertion results, so a mismatch reports its coordinates
 * together with the found and wanted channels. The profile helpers form a chain: a profile handle
 * is created, serialised to bytes, then spliced into a JPEG, while a separate conversion through
 * lcms2 supplies the sRGB colour to expect.
 */
#pragma once

#include "Fixtures.h"
#include "platform/Image.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <string>

namespace norvane::test {

/// The pixel at the centre of each quadrant of an upright pattern picture matches the pattern
/// within `tolerance` per channel (premultiplied, so an opaque pattern compares directly).
inline ::testing::AssertionResult showsPattern(const Image& image, int tolerance = 12)
{
    if (image.isNull())
        return ::testing::AssertionFailure() << "null image";
    const int w = image.width(), h = image.height();
    // The quarter points mirror each other: a width of 10 samples columns 2 and 7. They lie away
    // from the quadrant borders, where scaling or compression blends neighbouring colours.
    const int xs[2] = { w / 4, w - 1 - w / 4 };
    const int ys[2] = { h / 4, h - 1 - h / 4 };
    for (int y : ys)
        for (int x : xs) {
            const Rgba want = patternPixel(x, y, w, h);
            const uint8_t* got = image.pixel(x, y);
            // The bytes promote to int before the subtraction, so a channel that is too dark gives
            // a negative difference instead of wrapping.
            const int diffs[4]
                = { got[0] - want.r, got[1] - want.g, got[2] - want.b, got[3] - want.a };
            for (int d : diffs)
                if (std::abs(d) > tolerance)
                    return ::testing::AssertionFailure()
                        << "pixel (" << x << "," << y << ") of " << w << "x" << h << " is "
                        << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << ","
                        << int(got[3]) << ", pattern " << int(want.r) << "," << int(want.g) << ","
                        << int(want.b) << "," << int(want.a);
        }
    return ::testing::AssertionSuccess();
}

// Compares stored bytes, so `want` must be premultiplied too. Nothing here checks x and y against
// the image size.
inline ::testing::AssertionResult pixelNear(
    const Image& image, int x, int y, Rgba want, int tolerance)
{
    if (image.isNull())
        return ::testing::AssertionFailure() << "null image";
    const uint8_t* got = image.pixel(x, y);
    const int diffs[4] = { got[0] - want.r, got[1] - want.g, got[2] - want.b, got[3] - want.a };
    for (int d : diffs)
        if (std::abs(d) > tolerance)
            return ::testing::AssertionFailure()
                << "pixel (" << x << "," << y << ") is " << int(got[0]) << "," << int(got[1]) << ","
                << int(got[2]) << "," << int(got[3]) << ", want " << int(want.r) << ","
                << int(want.g) << "," << int(want.b) << "," << int(want.a);
    return ::testing::AssertionSuccess();
}

/// Display P3 (D65 white, sRGB tone curve) as lcms2 builds it; the caller closes it.
inline cmsHPROFILE createDisplayP3Profile()
{
    const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
    const cmsCIExyYTRIPLE primaries { { 0.680, 0.320, 1.0 }, { 0.265, 0.690, 1.0 },
        { 0.150, 0.060, 1.0 } };
    // lcms2 takes type 4 parameters as gamma, a, b, c, d: (a*x + b)^gamma from d upwards and c*x
    // below it. Both pieces give about 0.00313 at 0.04045.
    const cmsFloat64Number parameters[5]
        = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    // All three channels alias one curve, so it is freed once. The profile holds its own copy by
    // then.
    cmsToneCurve* curves[3] = { curve, curve, curve };
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

inline std::string profileBytes(cmsHPROFILE profile)
{
    // The call with a null buffer only reports the size needed; the second one fills the string.
    // The profile stays open.
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

/// One sRGB colour of a P3-encoded colour, as lcms2 converts it.
inline Rgba displayP3ToSrgb(Rgba p3)
{
    cmsHPROFILE source = createDisplayP3Profile();
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform
        = cmsCreateTransform(source, TYPE_RGBA_8, srgb, TYPE_RGBA_8, INTENT_PERCEPTUAL, 0);
    // With flags 0, lcms2 leaves the extra channel of the output alone, so out[3] is never read
    // and alpha is returned as a literal 255.
    uint8_t in[4] = { p3.r, p3.g, p3.b, 255 }, out[4];
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    return { out[0], out[1], out[2], 255 };
}

/// Splices an APP2 ICC_PROFILE segment into a JPEG right after its start marker.
inline std::string withIccProfile(const std::string& jpeg, const std::string& profile)
{
    // The explicit length keeps the NUL that ends the identifier and belongs to the segment.
    std::string segment = std::string("ICC_PROFILE\0", 12);
    segment += char(1); // sequence number
    segment += char(1); // of one segment
    segment += profile;
    // The length field counts its own two bytes but not the marker. A 500-byte profile gives 516,
    // written as 02 04. Sixteen bits limit the profile to 65519 bytes.
    const size_t length = segment.size() + 2;
    std::string out = jpeg.substr(0, 2);
    out += "\xFF\xE2";
    out += char(length >> 8);
    out += char(length & 0xFF);
    out += segment;
    out += jpeg.substr(2);
    return out;
}

} // namespace norvane::test
