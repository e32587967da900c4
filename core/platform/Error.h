#pragma once

#include <stdexcept>
#include <string>

namespace norvane {

/// Base of every error the core throws; what() is a message fit to show the user.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A file operation failed; code() is the errno value when there was one (0 otherwise).
class FileError : public Error {
public:
    FileError(const std::string& message, int code = 0)
        : Error(message)
        , m_code(code)
    {
    }
    int code() const { return m_code; }

private:
    int m_code;
};

/// Stored data did not have the expected form (wrong JSON type, unknown value, missing key).
class DecodeError : public Error {
public:
    using Error::Error;
};

/// A value cannot be written (for example a number that is not finite).
class EncodeError : public Error {
public:
    using Error::Error;
};

} // namespace norvane
