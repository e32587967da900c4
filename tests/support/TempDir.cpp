/*
 * Makes a uniquely named folder, hands out paths inside it and deletes the tree at the end.
 */
#include "TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace norvane::test {

TempDir::TempDir()
{
    std::string base = std::filesystem::temp_directory_path().string() + "/norvane-test-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(base.begin(), base.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = buffer.data();
}

TempDir::~TempDir()
{
    // The error_code overloads keep filesystem errors from throwing out of the destructor.
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Runs before increment enters the folder. Links are skipped because chmod would change
        // their target.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            chmod(it->path().c_str(), 0755);
    }
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& relative) const
{
    std::filesystem::path full = std::filesystem::path(m_path) / relative;
    std::error_code ec;
    std::filesystem::create_directories(full.parent_path(), ec);
    return full.string();
}

} // namespace norvane::test
