#pragma once

// Header-only: only the Qt test mains use it, and the support library does not link Qt.
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace norvane::test {

/// Gives this test process settings, data and cache folders of its own, below the configured
/// config home (or the temporary folder), set before anything reads them: ctest runs test cases
/// as processes side by side, and a run outside ctest never touches the user's own settings.
/// The folders go when the returned object does.
inline std::unique_ptr<QTemporaryDir> isolateProcessHomes(const QString& prefix)
{
    const QString base = qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")
        ? QDir::tempPath()
        : qEnvironmentVariable("XDG_CONFIG_HOME");
    auto home = std::make_unique<QTemporaryDir>(base + "/" + prefix + "-process-XXXXXX");
    if (home->isValid()) {
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
            const QString folder = home->path() + QLatin1Char('/') + QString::fromLatin1(name);
            QDir().mkpath(folder);
            qputenv(name, folder.toLocal8Bit());
        }
    }
    return home;
}

} // namespace norvane::test
