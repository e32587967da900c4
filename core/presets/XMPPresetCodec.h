#pragma once

#include "platform/Error.h"
#include "platform/Uuid.h"
#include "presets/PhotoPreset.h"
#include "presets/XMPPreset.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

/// Reads and writes presets as XMP files in the Camera Raw settings form. Only the eight light
/// and colour sliders and the HSL mixer cross this boundary. Stateless; every call may run on any
/// thread.
class XMPPresetCodec {
public:
    XMPPresetCodec() = delete;

    /// Larger files are refused before parsing; real presets are a few kilobytes.
    static constexpr std::size_t maxFileSize = 4 * 1024 * 1024;

    /// The XML could not be parsed, or it declares entities (which presets never need and which
    /// are refused so that nothing is expanded or fetched). what() names the parser's message
    /// and the line.
    class ParseError : public DecodeError {
    public:
        ParseError(std::string parserMessage, long line);
        const std::string& parserMessage() const { return m_parserMessage; }
        long line() const { return m_line; }

    private:
        std::string m_parserMessage;
        long m_line;
    };

    /// Reads the file and decodes it with its name without extension as the fallback name
    /// ("Warm Look.xmp" gives "Warm Look"). Throws FileError (also for a file over maxFileSize),
    /// ParseError or XMPPresetError.
    static XMPPreset read(const std::string& path);

    /// Decodes XML bytes. Settings are recognised by their local name whatever their prefix, as
    /// attributes or as simple elements; out-of-range values are clamped, unreadable ones count
    /// as missing. Throws ParseError, DecodeError (data over maxFileSize) or XMPPresetError when
    /// the document holds no setting at all.
    static XMPPreset read(std::string_view data, const std::optional<std::string>& fallbackName);

    /// The UTF-8 bytes of a complete XMP preset file under a new random UUID.
    static std::string exportData(std::string_view name, const PhotoEdit& edit);
    /// The same under the given UUID, so that the bytes are reproducible.
    static std::string exportData(std::string_view name, const PhotoEdit& edit, const Uuid& uuid);
    /// exportData(preset.name, preset.edit).
    static std::string exportData(const PhotoPreset& preset);

    /// Writes exportData(preset) atomically; throws FileError, leaving the target as it was.
    static void write(const PhotoPreset& preset, const std::string& path);
};

} // namespace norvane
