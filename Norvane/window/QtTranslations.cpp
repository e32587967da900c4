#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace norvane {

namespace {

    // The one translator of the process, owned by the application object.
    QPointer<QTranslator>& installed()
    {
        static QPointer<QTranslator> translator;
        return translator;
    }

} // namespace

bool QtTranslations::apply(AppLanguage language)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    QPointer<QTranslator>& current = installed();
    if (language == AppLanguage::english) {
        if (current) {
            QCoreApplication::removeTranslator(current);
            delete current.data();
        }
        return true;
    }
    if (current)
        return true;
    auto* translator = new QTranslator(app);
    // qtbase holds the texts of the widgets and dialogs this application uses.
    if (!translator->load(
            QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    current = translator;
    return true;
}

} // namespace norvane
