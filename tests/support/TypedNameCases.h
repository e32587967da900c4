#pragma once

#include <optional>
#include <string>

namespace norvane::test {

/// Typed names and what is stored of them: white space and line breaks of every Unicode kind are
/// trimmed from both ends, inner ones kept; a name that is blank after trimming is refused.
struct TypedNameCase {
    const char* typed;
    std::optional<std::string> stored;
};

inline const TypedNameCase typedNameCases[] = {
    { "  Warm \n", "Warm" },
    { "\u3000Cool\u00a0", "Cool" },
    { "\u2028Film\u2029\t", "Film" },
    { "Two  words", "Two  words" },
    { "  ", std::nullopt },
    { "\n", std::nullopt },
    { "\u3000", std::nullopt },
    { "\u00a0\u2028", std::nullopt },
};

} // namespace norvane::test
