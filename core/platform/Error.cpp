#include "Error.h"

#include <cstring>

namespace norvane {

namespace {

    // strerror is not thread-safe; glibc's strerror_r may return its own static text or fill
    // the buffer, and the two overloads cover the GNU and the POSIX variant.
    [[maybe_unused]] const char* errorText(int result, const char* buffer)
    {
        return result == 0 ? buffer : "Unknown error";
    }
    [[maybe_unused]] const char* errorText(const char* result, const char*) { return result; }

} // namespace

std::string systemErrorText(int code)
{
    char buffer[256] = {};
    return errorText(strerror_r(code, buffer, sizeof buffer), buffer);
}

} // namespace norvane
