#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

/// What the store harnesses share: a scratch folder of the fuzzing process, and a way to stop
/// with a message when a property fails (libFuzzer saves the input that made it fail).
namespace norvane::fuzz {

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

/// A folder of this process alone, in memory when /dev/shm exists, removed at exit.
class ScratchFolder {
public:
    static ScratchFolder& shared()
    {
        static ScratchFolder folder;
        return folder;
    }

    const std::string& path() const { return m_path; }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(m_path.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            ::closedir(dir);
        }
        return names;
    }

    void clear() const
    {
        for (const std::string& name : entries())
            ::unlink((m_path + "/" + name).c_str());
    }

    /// A fresh folder holding only `name` with these bytes; returns the file's path.
    std::string holding(std::string_view name, const uint8_t* data, std::size_t size) const
    {
        clear();
        std::string file = m_path + "/" + std::string(name);
        FILE* out = std::fopen(file.c_str(), "wb");
        if (!out || (size && std::fwrite(data, 1, size, out) != size) || std::fclose(out) != 0)
            fail("could not write the input file");
        return file;
    }

    /// A write that left its "."-prefixed temporary file behind is a fault of the store.
    void requireNoTemporaryFile() const
    {
        for (const std::string& name : entries()) {
            if (!name.empty() && name[0] == '.')
                fail("a temporary file was left in the folder");
        }
    }

private:
    ScratchFolder()
    {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : ::getenv("TMPDIR");
        std::string pattern = std::string(base ? base : "/tmp") + "/norvane-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            fail("could not make the scratch folder");
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        clear();
        ::rmdir(m_path.c_str());
    }

    std::string m_path;
};

} // namespace norvane::fuzz
