#pragma once

#include "l10n/L10n.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace norvane::viewtext {

/// The interface text for a Chinese key in the current language.
inline QString t(std::string_view key) { return QString::fromStdString(L10n::t(key)); }

/// A key with "%@" placeholders, translated and filled in turn.
inline QString format(std::string_view key, std::initializer_list<std::string_view> args)
{
    return QString::fromStdString(L10n::format(key, args));
}

/// A count as a plain decimal integer, never grouped.
inline std::string count(int64_t value) { return std::to_string(value); }

inline QString q(const std::string& text) { return QString::fromStdString(text); }

} // namespace norvane::viewtext
