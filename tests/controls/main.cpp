// The controls need a QApplication; tests run headless on the offscreen platform, which the test
// environment selects (QT_QPA_PLATFORM=offscreen). Each process gets settings, data and cache
// folders of its own, set before anything reads them, so a run outside ctest never reads or
// writes the user's own settings.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString base = qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")
        ? QDir::tempPath()
        : qEnvironmentVariable("XDG_CONFIG_HOME");
    QTemporaryDir home(base + QStringLiteral("/controls-process-XXXXXX"));
    if (home.isValid()) {
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
            const QString folder = home.path() + QLatin1Char('/') + QString::fromLatin1(name);
            QDir().mkpath(folder);
            qputenv(name, folder.toLocal8Bit());
        }
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
