// The XMP preset reader over arbitrary bytes: either a preset or one of its documented errors,
// never a crash; and a preset it reads exports to a file that reads back to the same settings.
#include "FuzzSupport.h"
#include "presets/XMPPresetCodec.h"
#include "presets/XMPPresetError.h"

#include <cmath>

using namespace norvane;

namespace {

// Percent integers and two-decimal exposures are rounded when written.
constexpr double writtenTolerance = 0.0051;

bool near(double a, double b) { return std::fabs(a - b) <= writtenTolerance; }

bool nearAll(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!near(a[i], b[i]))
            return false;
    }
    return true;
}

bool sameSettings(const PhotoEdit& a, const PhotoEdit& b)
{
    return near(a.exposure, b.exposure) && near(a.contrast, b.contrast)
        && near(a.highlights, b.highlights) && near(a.shadows, b.shadows)
        && near(a.temperature, b.temperature) && near(a.saturation, b.saturation)
        && near(a.tint, b.tint) && near(a.vibrance, b.vibrance) && nearAll(a.hsl.hue, b.hsl.hue)
        && nearAll(a.hsl.saturation, b.hsl.saturation) && nearAll(a.hsl.luminance, b.hsl.luminance);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    XMPPreset preset;
    try {
        preset = XMPPresetCodec::read(bytes, std::string("fallback"));
    } catch (const XMPPresetCodec::ParseError&) {
        return 0;
    } catch (const XMPPresetError&) {
        return 0;
    } catch (const DecodeError&) {
        return 0; // larger than maxFileSize
    }
    const std::string exported = XMPPresetCodec::exportData(preset.name.value_or(""), preset.edit);
    const XMPPreset again = XMPPresetCodec::read(exported, std::nullopt);
    if (!sameSettings(again.edit, preset.edit))
        fuzz::fail("an exported preset reads back with other settings");
    return 0;
}
