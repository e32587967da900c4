#pragma once

#include <filesystem>
#include <string>

namespace norvane::test {

/// A fresh folder under the system temporary folder, removed (with its contents) on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    /// path() + "/" + relative; parent folders of the result are created.
    std::string file(const std::string& relative) const;

private:
    std::string m_path;
};

} // namespace norvane::test
