#pragma once

#include "TempDir.h"
#include "platform/UserDefaults.h"

#include <cstdlib>
#include <string>

namespace norvane::test {

/// Sets the interface language in a settings file private to this test process, so that tests
/// running in parallel never see each other's choice.
inline void useLanguage(const std::string& rawLanguage)
{
    // Made before the settings store, so it outlives it and is removed at exit.
    static TempDir configHome;
    static const bool redirected = ::setenv("XDG_CONFIG_HOME", configHome.path().c_str(), 1) == 0;
    (void)redirected;
    UserDefaults::standard().set("Norvane.language", rawLanguage.c_str());
}

} // namespace norvane::test
