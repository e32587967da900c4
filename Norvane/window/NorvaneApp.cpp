#include "NorvaneApp.h"

#include "MainWindow.h"
#include "MemoryTrimmer.h"

#include "Norvane/controls/Appearance.h"
#include "Norvane/controls/Fonts.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/model/QtModelRuntime.h"
#include "Norvane/platform/QtPlatformServices.h"

#include "loader/PhotoImageLoader.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

namespace norvane {

NorvaneApp::NorvaneApp(std::vector<std::string> arguments)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    Fonts::installApplicationFont();

    AppEnvironment environment;
    environment.runtime = QtModelRuntime::create();
    m_runtime = environment.runtime;
    // The one settings store of the process, for the model, its views and the services.
    environment.defaults = &UserDefaults::standard();
    environment.platform = std::make_shared<QtPlatformServices>(*environment.defaults);
    environment.arguments = std::move(arguments);
    m_model = std::make_unique<AppModel>(std::move(environment));
    m_trimmer = std::make_unique<MemoryTrimmer>(m_model.get());

    // The palette of the stored appearance before the first paint; the content applies it again
    // on every change.
    Appearance::apply(m_model->appearance());

    m_window = std::make_unique<MainWindow>(m_model.get());
    // The last moments of slider work wait for the delayed save; write them before leaving.
    AppModel* model = m_model.get();
    QObject::connect(
        qApp, &QCoreApplication::aboutToQuit, model, [model] { model->flushPendingSave(); });
    m_window->show();
    m_window->activateWindow();
}

NorvaneApp::~NorvaneApp()
{
    // The window and its views go before the model they watch.
    m_window.reset();
    m_trimmer.reset();
    m_model.reset();
    // The views withdrew what they asked for; the decodes under way end here, not during the
    // destruction of the statics they use.
    PhotoImageLoader::shared().waitUntilAllFinished();
    // A decode that finished just then may have handed the runtime a last job.
    m_runtime->waitForBackgroundJobs();
    m_runtime.reset();
}

int NorvaneApp::main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
    QApplication::setApplicationName(QStringLiteral("Norvane"));
    QApplication::setDesktopFileName(QStringLiteral("norvane"));
    QApplication application(argc, argv);
#ifdef NORVANE_VERSION
    QApplication::setApplicationVersion(QStringLiteral(NORVANE_VERSION));
#endif
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app-icon.png")));
    NorvaneApp app(std::move(arguments));
    return QApplication::exec();
}

} // namespace norvane
