#pragma once

#include <stdexcept>
#include <string>

namespace norvane {

/// Base of every error the core throws; what() is a message fit to show the user.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The system's own (English) text of an errno value. Thread-safe.
std::string systemErrorText(int code);

/// A file operation failed; code() is the errno value when there was one (0 otherwise).
///
/// A system failure of an operation on a file is made from its parts: the operation in English
/// ("Could not write"), the path and the errno value. what() reads "Could not write /path: …"
/// for logs; a message for the user is built from the parts in the interface language (see
/// l10n/ErrorText.h).
class FileError : public Error {
public:
    FileError(const std::string& message, int code = 0)
        : Error(message)
        , m_code(code)
    {
    }
    FileError(std::string operation, std::string path, int code)
        : Error(operation + " " + path + ": " + systemErrorText(code))
        , m_code(code)
        , m_operation(std::move(operation))
        , m_path(std::move(path))
    {
    }
    int code() const { return m_code; }
    /// The operation that failed ("Could not write"); empty for an error made from a message.
    const std::string& operation() const { return m_operation; }
    /// The file the operation was about; empty for an error made from a message.
    const std::string& path() const { return m_path; }

private:
    int m_code;
    std::string m_operation;
    std::string m_path;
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
