#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace norvane {

/// The window appearance the user chose; raw values "system", "light", "dark". Header-only so that
/// the themed controls can use it without the model.
enum class AppAppearance { system, light, dark };

constexpr std::array<AppAppearance, 3> allAppAppearances { AppAppearance::system,
    AppAppearance::light, AppAppearance::dark };

constexpr std::string_view rawValue(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::system:
        return "system";
    case AppAppearance::light:
        return "light";
    case AppAppearance::dark:
        return "dark";
    }
    return "dark";
}

/// Exactly one of the three raw values (case-sensitive); nullopt otherwise.
constexpr std::optional<AppAppearance> appAppearanceFromRawValue(std::string_view text)
{
    for (AppAppearance appearance : allAppAppearances) {
        if (rawValue(appearance) == text)
            return appearance;
    }
    return std::nullopt;
}

} // namespace norvane
