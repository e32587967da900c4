#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::imageio {

/// Random access to the bytes of one photo, from an open file or from memory. Probes read only
/// the ranges they need (pread); decoders that want everything ask for all(), which reads the file
/// once and keeps it. Internal to the image I/O layer. One thread at a time.
class SourceBytes {
public:
    /// The largest file all() loads into memory.
    static constexpr int64_t maxLoadSize = int64_t(1) << 30;

    /// nullptr when the path cannot be opened for reading or is not a regular file.
    static std::unique_ptr<SourceBytes> openFile(const std::string& path);
    static std::unique_ptr<SourceBytes> fromData(std::string bytes);
    ~SourceBytes();
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;

    int64_t size() const { return m_size; }
    bool isFile() const { return m_fd >= 0; }

    /// Copies up to `length` bytes at `offset`; returns how many were copied (fewer at the end).
    size_t read(int64_t offset, void* destination, size_t length) const;
    /// Exactly `length` bytes at `offset`, or nullopt.
    std::optional<std::string> readExactly(int64_t offset, size_t length) const;
    /// Up to the first `length` bytes.
    std::string_view head(size_t length);
    /// Every byte; nullptr when the file is larger than maxLoadSize or cannot be read whole.
    const std::string* all();

private:
    SourceBytes() = default;
    int m_fd = -1;
    int64_t m_size = 0;
    std::string m_data; ///< the bytes of a memory source, or what has been loaded of a file
    bool m_loaded = false; ///< m_data holds every byte
};

} // namespace norvane::imageio
