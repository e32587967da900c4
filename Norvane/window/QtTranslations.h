#pragma once

#include "l10n/AppLanguage.h"

namespace norvane {

/// Qt's own texts (the folder chooser's "Look in:", "Cancel" of the standard buttons) in the
/// interface language: Chinese installs Qt's Chinese translation into the application, English
/// removes it, so Qt shows its built-in English. Every widget gets a language-change event, and
/// Qt's dialogs retranslate themselves. Main thread, with a QCoreApplication.
class QtTranslations {
public:
    /// Switches to `language`; false when its translation could not be loaded (Qt's texts then
    /// stay English).
    static bool apply(AppLanguage language);
};

} // namespace norvane
