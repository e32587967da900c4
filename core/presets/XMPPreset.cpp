#include "presets/XMPPreset.h"

#include <utility>

namespace norvane {

XMPPreset::XMPPreset(
    std::optional<std::string> name, std::optional<std::string> group, const PhotoEdit& edit)
    : name(std::move(name))
    , group(std::move(group))
    , edit(edit.presetSnapshot())
{
}

} // namespace norvane
