#pragma once

#include <cstddef>
#include <functional>

/// Hash helpers shared by the model's value records. Pure; any thread.
namespace norvane::hashing {

inline void combine(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

/// Adding +0.0 turns -0.0 into +0.0: the two compare equal, so they must hash equal.
inline std::size_t hashDouble(double value) { return std::hash<double> {}(value + 0.0); }

} // namespace norvane::hashing
