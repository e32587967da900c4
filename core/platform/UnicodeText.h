#pragma once

#include <string>
#include <string_view>

/// Unicode rules for texts the user types (preset and folder names) and texts that arrive from
/// outside (dropped file locations), through ICU. Pure; any thread.
namespace norvane::unicodetext {

/// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or values past
/// U+10FFFF.
bool isValidUTF8(std::string_view text);

/// The text without white space and line breaks at both ends, by the Unicode White_Space
/// property: besides the ASCII ones also U+0085, no-break space, U+2028/U+2029, U+3000 and the
/// other space separators. Invalid UTF-8 is returned unchanged.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

/// The text in Normalization Form C, so that canonically equivalent spellings ("é" as one code
/// point or as "e" and a combining accent) compare equal. Invalid UTF-8 is returned unchanged.
std::string nfc(std::string_view text);

} // namespace norvane::unicodetext
