/*
 * Fetches fields from a JSON object and throws DecodeError for one that does not fit. The readers
 * build on each other: requireString and requireArray call requireKey and add a type test, and
 * requireUuid parses what requireString returns. `record` serves only to begin the message, as in:
 * preset has no "name".
 */
#pragma once

#include "platform/Error.h"
#include "platform/Uuid.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

/// Readers for the preset file, where every key is required and a null counts as missing.
/// Pure functions; any thread.
namespace norvane::strictjson {

inline const nlohmann::json& requireKey(
    const nlohmann::json& object, std::string_view key, std::string_view record)
{
    // Tested first because find on an array or a string would not report the wrong type.
    if (!object.is_object())
        throw DecodeError(std::string(record) + " is not a JSON object");
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        throw DecodeError(std::string(record) + " has no \"" + std::string(key) + "\"");
    // The reference points into `object`, which must outlive it; the same goes for requireArray.
    return *it;
}

inline std::string requireString(
    const nlohmann::json& object, std::string_view key, std::string_view record)
{
    const nlohmann::json& value = requireKey(object, key, record);
    if (!value.is_string())
        throw DecodeError(std::string(record) + " \"" + std::string(key) + "\" is not a string");
    return value.get<std::string>();
}

inline const nlohmann::json& requireArray(
    const nlohmann::json& object, std::string_view key, std::string_view record)
{
    const nlohmann::json& value = requireKey(object, key, record);
    if (!value.is_array())
        throw DecodeError(std::string(record) + " \"" + std::string(key) + "\" is not an array");
    return value;
}

inline Uuid requireUuid(const nlohmann::json& object, std::string_view key, std::string_view record)
{
    std::string text = requireString(object, key, record);
    auto uuid = Uuid::parse(text);
    if (!uuid)
        throw DecodeError(std::string(record) + " \"" + std::string(key) + "\" is not a UUID");
    return *uuid;
}

} // namespace norvane::strictjson
