#pragma once

#include "platform/Error.h"

#include <cstddef>
#include <functional>

namespace norvane {

/// An XMP file that is well-formed but carries nothing this application can import. what() is
/// the message in the current interface language. Plain value; any thread.
class XMPPresetError : public Error {
public:
    enum class Code { notAPreset };

    explicit XMPPresetError(Code code = Code::notAPreset);
    static XMPPresetError notAPreset() { return XMPPresetError(Code::notAPreset); }

    Code code() const { return m_code; }

    bool operator==(const XMPPresetError& other) const { return m_code == other.m_code; }

private:
    Code m_code;
};

} // namespace norvane

template <> struct std::hash<norvane::XMPPresetError> {
    std::size_t operator()(const norvane::XMPPresetError& error) const noexcept
    {
        return std::hash<int> {}(static_cast<int>(error.code()));
    }
};
