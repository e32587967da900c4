/*
 * Serves byte ranges of one photo, either by positioned reads on a descriptor or by copying from a
 * string in memory. m_loaded chooses between the two: memory sources set it from the start, files
 * once all() succeeds. Until then a file's m_data may hold just a prefix, cached by head(). The
 * size is taken once, when the source is made, and bounds later requests.
 */
#include "imageio/SourceBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvane::imageio {

std::unique_ptr<SourceBytes> SourceBytes::openFile(const std::string& path)
{
    int fd;
    // O_NONBLOCK: opening a FIFO named like a photo must not wait for a writer; it is refused
    // below, and regular files ignore the flag.
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<SourceBytes> bytes(new SourceBytes);
    bytes->m_fd = fd;
    bytes->m_size = st.st_size;
    return bytes;
}

std::unique_ptr<SourceBytes> SourceBytes::fromData(std::string data)
{
    std::unique_ptr<SourceBytes> bytes(new SourceBytes);
    // Taken before the move, which leaves `data` with unspecified contents.
    bytes->m_size = int64_t(data.size());
    bytes->m_data = std::move(data);
    bytes->m_loaded = true;
    return bytes;
}

SourceBytes::~SourceBytes()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

size_t SourceBytes::read(int64_t offset, void* destination, size_t length) const
{
    if (offset < 0 || offset >= m_size || length == 0)
        return 0;
    // Cuts the request to what remains after offset: size 100, offset 90 and length 20 give 10.
    length = size_t(std::min<int64_t>(int64_t(length), m_size - offset));
    if (m_loaded) {
        std::memcpy(destination, m_data.data() + offset, length);
        return length;
    }
    size_t done = 0;
    auto* out = static_cast<char*>(destination);
    while (done < length) {
        ssize_t n = ::pread(m_fd, out + done, length - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the file shrank or cannot be read: a short read
        done += size_t(n);
    }
    return done;
}

std::optional<std::string> SourceBytes::readExactly(int64_t offset, size_t length) const
{
    // An offset equal to the size passes when length is 0 and gives an empty string, not nullopt.
    if (offset < 0 || offset > m_size || int64_t(length) > m_size - offset)
        return std::nullopt;
    std::string out(length, '\0');
    if (read(offset, out.data(), length) != length)
        return std::nullopt;
    return out;
}

std::string_view SourceBytes::head(size_t length)
{
    length = size_t(std::min<int64_t>(int64_t(length), m_size));
    if (m_loaded || m_data.size() >= length)
        return std::string_view(m_data).substr(0, length);
    m_data.resize(length);
    // The second resize drops the unread tail after a short read. Growing m_data may move it, so
    // views from earlier calls must not be kept.
    m_data.resize(read(0, m_data.data(), length));
    return m_data;
}

const std::string* SourceBytes::all()
{
    if (m_loaded)
        return &m_data;
    if (m_size > maxLoadSize)
        return nullptr;
    // Filled apart from m_data, so a failed load leaves the cached prefix and m_loaded as they
    // were.
    std::string data;
    try {
        data.resize(size_t(m_size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (read(0, data.data(), data.size()) != data.size())
        return nullptr;
    m_data = std::move(data);
    m_loaded = true;
    return &m_data;
}

} // namespace norvane::imageio
