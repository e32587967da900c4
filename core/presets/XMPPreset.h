#pragma once

#include "model/PhotoEdit.h"

#include <optional>
#include <string>

namespace norvane {

/// A preset read from an XMP file: optional name and group, and the light and colour settings.
/// Plain value; any thread.
struct XMPPreset {
    std::optional<std::string> name;
    std::optional<std::string> group;
    PhotoEdit edit;

    XMPPreset() = default;
    /// Stores edit.presetSnapshot(): crop and status never come from another program.
    XMPPreset(std::optional<std::string> presetName, std::optional<std::string> presetGroup,
        const PhotoEdit& presetEdit);

    bool operator==(const XMPPreset&) const = default;
};

} // namespace norvane
