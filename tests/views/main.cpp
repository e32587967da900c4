// The views need a QApplication; tests run headless on the offscreen platform, which the test
// environment selects (QT_QPA_PLATFORM=offscreen). ctest runs every test case as a process of
// its own, several at once: each process gets settings, data and cache folders of its own, set
// before anything reads them, so that one test's interface language never leaks into another.
#include "Norvane/controls/Fonts.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString base = qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")
        ? QDir::tempPath()
        : qEnvironmentVariable("XDG_CONFIG_HOME");
    QTemporaryDir home(base + QStringLiteral("/views-process-XXXXXX"));
    if (home.isValid()) {
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
            const QString folder = home.path() + QLatin1Char('/') + QString::fromLatin1(name);
            QDir().mkpath(folder);
            qputenv(name, folder.toLocal8Bit());
        }
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    norvane::Fonts::installApplicationFont();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
