#pragma once

// Shared by the tests of the lightbox page and of the brighten and delete cards: a model over
// temporary stores, the interface language, and mouse and key input through a shown window.

#include "../controls/ControlsTestSupport.h"
#include "../model/ModelTestSupport.h"

#include "Norvane/model/SettingsKeys.h"

#include "l10n/L10n.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace norvane::viewtest {

using uitest::click;
using uitest::ScopedAppearance;
using uitest::shownWindow;

// Each test process keeps its settings in folders of its own (main.cpp), so a language set
// here never reaches another test.

/// The interface language the texts are looked up in, for one scope; Chinese afterwards.
class ScopedLanguage {
public:
    explicit ScopedLanguage(AppLanguage language) { L10n::setLanguage(language); }
    ~ScopedLanguage() { L10n::setLanguage(AppLanguage::chinese); }
};

/// A date at a local wall-clock time, so that month and day hold in any time zone.
inline Date localDate(int year, int month, int day, int hour = 12, int minute = 0)
{
    const QDateTime time(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
    return Date::fromUnix(static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0);
}

inline RecentFolder recent(const std::string& path, Date openedAt, int64_t photoCount = 12)
{
    const auto slash = path.find_last_of('/');
    return RecentFolder { path, slash == std::string::npos ? path : path.substr(slash + 1),
        photoCount, openedAt };
}

/// Grabs a widget; when NORVANE_VIEWS_SNAPSHOT_DIR names a folder, also saves it there as
/// lightbox-<name>.png for a person to look at.
inline QImage snapshot(QWidget* widget, const QString& name)
{
    const QImage image = widget->grab().toImage();
    const QString dir = qEnvironmentVariable("NORVANE_VIEWS_SNAPSHOT_DIR");
    if (!dir.isEmpty()) {
        const QString path = QDir(dir).filePath(QStringLiteral("lightbox-%1.png").arg(name));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
    return image;
}

/// A model over temporary stores (ModelTest) whose recent folders the test writes first.
class ViewModelTest : public test::ModelTest {
protected:
    void storeRecentFolders(const std::vector<RecentFolder>& folders)
    {
        const std::string json = RecentFolder::encodeList(folders);
        defaults->set(settingskeys::recentFolders, UserDefaults::Bytes(json.begin(), json.end()));
    }

    /// Both the model's language and the one the texts are looked up in.
    void useLanguage(AppLanguage language)
    {
        // The old scope goes first: its end puts Chinese back.
        m_language.reset();
        m_language = std::make_unique<ScopedLanguage>(language);
        if (model)
            model->setLanguage(language);
        else
            defaults->set(settingskeys::language, std::string(rawValue(language)));
    }

    std::unique_ptr<ScopedLanguage> m_language;
};

} // namespace norvane::viewtest
