/*
 * Builds the preset value: name and group are moved in, and the edit is reduced to its snapshot.
 */
#include "presets/XMPPreset.h"

#include <utility>

namespace norvane {

XMPPreset::XMPPreset(std::optional<std::string> presetName, std::optional<std::string> presetGroup,
    const PhotoEdit& presetEdit)
    : name(std::move(presetName))
    , group(std::move(presetGroup))
    , edit(presetEdit.presetSnapshot())
{
}

} // namespace norvane
