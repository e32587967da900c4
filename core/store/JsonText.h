#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

/// The strict JSON reading and writing the stores share. Pure functions; any thread.
namespace norvane::jsontext {

/// The whole text as one JSON document; nullopt for anything that is not valid JSON, including
/// truncated text, invalid UTF-8 and numbers too large for a double. Never throws for bad input.
std::optional<nlohmann::json> parse(std::string_view text);

/// An integral number that fits in 64 bits ("2" and "2.0" alike); nullopt for any other value,
/// including texts, fractions and null.
std::optional<int64_t> integer(const nlohmann::json& value);

/// The document as text; indent < 0 is compact, otherwise one member per line with that many
/// spaces per level. Object keys come out sorted bytewise, which for UTF-8 is code-point order.
/// Throws EncodeError when a text is not valid UTF-8 or a number is not finite (which JSON
/// cannot hold and nlohmann would silently write as null).
std::string dump(const nlohmann::json& value, int indent);

} // namespace norvane::jsontext
