#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace norvane {

/// One value of an enum and its name: the raw value it is stored or keyed by, or a title.
template <typename Enum, typename Name = std::string_view> struct EnumName {
    Enum value;
    Name name;
};

/// An enum's names, one row per value in the enum's listed order: the one place both directions
/// of the conversion read, so that they cannot drift apart.
template <typename Enum, std::size_t N, typename Name = std::string_view>
using EnumNameTable = std::array<EnumName<Enum, Name>, N>;

/// The values of a table, in its order.
template <typename Enum, typename Name, std::size_t N>
constexpr std::array<Enum, N> tableValues(const std::array<EnumName<Enum, Name>, N>& table)
{
    std::array<Enum, N> values {};
    for (std::size_t i = 0; i < N; ++i)
        values[i] = table[i].value;
    return values;
}

/// The name of `value`; the first row's for a value the table lacks.
template <typename Enum, typename Name, std::size_t N>
constexpr Name nameOf(const std::array<EnumName<Enum, Name>, N>& table, Enum value)
{
    for (const auto& row : table) {
        if (row.value == value)
            return row.name;
    }
    return table[0].name;
}

/// The value named exactly `name` (case-sensitive, no trimming); nullopt for any other name.
template <typename Enum, typename Name, std::size_t N, typename Key>
constexpr std::optional<Enum> valueNamed(
    const std::array<EnumName<Enum, Name>, N>& table, const Key& name)
{
    for (const auto& row : table) {
        if (row.name == name)
            return row.value;
    }
    return std::nullopt;
}

} // namespace norvane
