#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Locale-independent number text (std::to_chars / from_chars). Qt sets the C locale from the
/// environment, so printf and strtod would write "0,5" under de_DE; file formats use these.
namespace norvane::numbers {

/// Shortest text that reads back to exactly the same double ("0.1", "1e-05", "-0").
std::string formatShortest(double value);

/// Fixed notation with the given decimals ("%.2f" in the C locale); withPlus adds "+" to values
/// that are not negative ("%+.2f").
std::string formatFixed(double value, int decimals, bool withPlus = false);

/// Whole text must be consumed; no surrounding spaces. A single leading "+" is accepted only when
/// allowPlus. Non-finite results ("inf", "nan", overflow) and values out of range (also below the
/// smallest subnormal, "1e-400") are refused.
std::optional<double> parseDouble(std::string_view text, bool allowPlus = false);
std::optional<int64_t> parseInteger(std::string_view text, bool allowPlus = false);

} // namespace norvane::numbers
