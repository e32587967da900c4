#pragma once

#include "platform/EnumNames.h"

#include <array>
#include <optional>
#include <string_view>

namespace norvane {

/// The window appearance the user chose; raw values "system", "light", "dark". Header-only so that
/// the themed controls can use it without the model.
enum class AppAppearance { system, light, dark };

constexpr EnumNameTable<AppAppearance, 3> appAppearanceRawValues { {
    { AppAppearance::system, "system" },
    { AppAppearance::light, "light" },
    { AppAppearance::dark, "dark" },
} };

constexpr std::array<AppAppearance, 3> allAppAppearances = tableValues(appAppearanceRawValues);

constexpr std::string_view rawValue(AppAppearance appearance)
{
    return nameOf(appAppearanceRawValues, appearance);
}

/// Exactly one of the three raw values (case-sensitive); nullopt otherwise.
constexpr std::optional<AppAppearance> appAppearanceFromRawValue(std::string_view text)
{
    return valueNamed(appAppearanceRawValues, text);
}

} // namespace norvane
