#pragma once

#include "platform/Uuid.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

/// Type-strict readers and finite-only writers for the JSON records of the model and the stores.
/// nlohmann's own get<double>() accepts booleans and get<int>() truncates 1.5, so every read goes
/// through these. Two kinds of reader: lenient by key (a missing or null key gives a fallback, as
/// the edit model reads) and required (a missing or null key fails, as the preset file reads).
/// Pure functions; any thread.
namespace norvane::jsonfields {

/// Throws DecodeError unless json is an object.
void requireObject(const nlohmann::json& json, std::string_view record);

/// The number under key; fallback when the key is missing or null. Integers are accepted;
/// booleans, strings and every other type throw DecodeError.
double readNumber(const nlohmann::json& object, std::string_view key, double fallback);

/// True when the key is present and not null.
bool hasValue(const nlohmann::json& object, std::string_view key);

/// The array of numbers under key; empty when the key is missing or null. A non-array, or an
/// element that is not a number (null included), throws DecodeError.
std::vector<double> readNumberList(const nlohmann::json& object, std::string_view key);

/// The value under key, present and not null. Throws DecodeError, also when object is not an
/// object; record names what is being read in the message.
const nlohmann::json& requireKey(
    const nlohmann::json& object, std::string_view key, std::string_view record);

/// A required number; integers are accepted, booleans and every other type throw DecodeError.
double requireNumber(const nlohmann::json& object, std::string_view key, std::string_view record);

/// A required string. Throws DecodeError.
std::string requireString(
    const nlohmann::json& object, std::string_view key, std::string_view record);

/// A required array. Throws DecodeError.
const nlohmann::json& requireArray(
    const nlohmann::json& object, std::string_view key, std::string_view record);

/// A required UUID in its 36-character text form (any case). Throws DecodeError.
Uuid requireUuid(const nlohmann::json& object, std::string_view key, std::string_view record);

/// A JSON number for a finite value; throws EncodeError for infinity or NaN, which JSON cannot
/// represent (nlohmann would silently write null).
nlohmann::json finiteNumber(double value, std::string_view key);

} // namespace norvane::jsonfields
