#pragma once

// The application object of the benchmarks that drive the views. Header-only: bench/ builds two
// executables.
#include <QApplication>
#include <QStyleFactory>

#include <string>

namespace norvane::bench {

/// The widgets need an application; the benchmarks run headless on the offscreen platform. Made
/// on the first call, under the first caller's program name.
inline QApplication& headlessApplication(const char* programName)
{
    static int argc = 1;
    static std::string name = programName;
    static char* argv[] = { name.data(), nullptr };
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* created = new QApplication(argc, argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        return created;
    }();
    return *app;
}

} // namespace norvane::bench
