#pragma once

#include "Fixtures.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Helpers shared by the fixture makers; not for tests.
namespace norvane::test::detail {

[[noreturn]] void fail(const std::string& what);
void writeBytes(const std::string& path, const void* data, size_t size);
inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    writeBytes(path, bytes.data(), bytes.size());
}

std::vector<uint8_t> solidPixels(int width, int height, Rgba color);

/// Baseline JPEG of tightly packed RGBA8 pixels (alpha dropped), 4:4:4, optionally with an ICC
/// profile in APP2.
std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rgba, int width, int height,
    int quality, const std::vector<uint8_t>& iccProfile = {});

} // namespace norvane::test::detail
