#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

/// The strict JSON reading and writing the stores share. Pure functions; any thread.
namespace norvane::jsontext {

/// Bounds checked by a quick scan before a document is parsed. A parsed document costs tens of
/// bytes per value whatever the text spends on it ("[{},{}]" is 3 bytes a value), so the count
/// of values, not the size of the file, is what bounds the memory of a read.
struct Limits {
    /// Arrays and objects inside one another; the stores' own files nest five deep.
    std::size_t maxDepth = 64;
    /// Values, counted (from above) as the opening brackets and commas outside strings.
    std::size_t maxValues = SIZE_MAX;
};

/// The whole text as one JSON document; nullopt for anything that is not valid JSON, including
/// truncated text, invalid UTF-8 and numbers too large for a double, and for a document beyond
/// the limits. Never throws for bad input.
std::optional<nlohmann::json> parse(std::string_view text, const Limits& limits = {});

/// An integral number that fits in 64 bits ("2" and "2.0" alike); nullopt for any other value,
/// including texts, fractions and null.
std::optional<int64_t> integer(const nlohmann::json& value);

/// The document as text; indent < 0 is compact, otherwise one member per line with that many
/// spaces per level. Object keys come out sorted bytewise, which for UTF-8 is code-point order.
/// Throws EncodeError when a text is not valid UTF-8 or a number is not finite (which JSON
/// cannot hold and nlohmann would silently write as null).
std::string dump(const nlohmann::json& value, int indent);

} // namespace norvane::jsontext
