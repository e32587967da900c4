// The controls need a QApplication; tests run headless on the offscreen platform, which the test
// environment selects (QT_QPA_PLATFORM=offscreen).
#include "ProcessHomes.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto homes = norvane::test::isolateProcessHomes(QStringLiteral("controls"));
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
