#pragma once

#include "platform/Uuid.h"

#include <string>
#include <variant>

namespace norvane {

/// A request for the preset name prompt: save the current photo's settings as a new preset, or
/// rename an existing one. Every request gets a fresh id. Plain value.
struct PresetPrompt {
    struct Save {
        std::string photoID;
        std::string suggestedName;
        bool operator==(const Save&) const = default;
    };
    struct Rename {
        Uuid presetID;
        std::string suggestedName;
        bool operator==(const Rename&) const = default;
    };
    using Mode = std::variant<Save, Rename>;

    Uuid id = Uuid::random();
    Mode mode;

    PresetPrompt() = default;
    explicit PresetPrompt(Mode promptMode)
        : mode(std::move(promptMode))
    {
    }

    bool operator==(const PresetPrompt&) const = default;
};

} // namespace norvane
