#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace norvane {

// Errors shown to the user in the interface language. The core makes its file errors in
// English from their parts (see FileError); these put the parts back together through the
// table when the message is shown. Thread-safe: any thread.

/// The table key of the common cause an errno value names ("没有权限" for EACCES); empty for
/// the others.
std::string_view errorCauseKey(int code);

/// The cause an errno value names, in the interface language; the system's own text for a cause
/// without a key.
std::string errorCause(int code);

/// The message of `error` for the user: a file operation that failed as the operation, the
/// file's name and the cause ("无法写入「catalog.json」：没有权限"); running out of memory as
/// "内存不足"; any other error as its own message.
std::string errorMessage(const std::exception& error);

/// Like errorMessage(), but a failed file operation gives its cause alone, for a text that
/// already names the file.
std::string errorReason(const std::exception& error);

} // namespace norvane
