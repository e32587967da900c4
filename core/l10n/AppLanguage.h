#pragma once

#include "platform/EnumNames.h"

#include <array>
#include <optional>
#include <string_view>

namespace norvane {

/// The interface language; raw values "zh-Hans" and "en".
enum class AppLanguage { chinese, english };

/// In the order the settings offer them.
constexpr EnumNameTable<AppLanguage, 2> appLanguageRawValues { {
    { AppLanguage::chinese, "zh-Hans" },
    { AppLanguage::english, "en" },
} };

constexpr std::array<AppLanguage, 2> allAppLanguages = tableValues(appLanguageRawValues);

std::string_view rawValue(AppLanguage language);
std::optional<AppLanguage> appLanguageFromRawValue(std::string_view text);
/// "中文" / "English", never translated.
std::string_view title(AppLanguage language);

} // namespace norvane
