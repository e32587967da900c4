// The views need a QApplication; tests run headless on the offscreen platform, which the test
// environment selects (QT_QPA_PLATFORM=offscreen). ctest runs every test case as a process of
// its own, several at once: each process gets settings, data and cache folders of its own, so
// that one test's interface language never leaks into another.
#include "Norvane/controls/Fonts.h"
#include "ProcessHomes.h"

#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto homes = norvane::test::isolateProcessHomes(QStringLiteral("views"));
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    norvane::Fonts::installApplicationFont();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
