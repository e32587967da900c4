#pragma once

#include "Norvane/controls/LabelButton.h"
#include "Norvane/window/CardOverlay.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace norvane {

class AppModel;
class ThemedLabel;

namespace panelparts {
    class ToggleSwitch;
}

/// One selectable choice of the settings panel: its title (shown as given), an optional symbol,
/// the accent fill while selected. A click calls the action. Main thread.
class SettingsChoiceButton : public LabelButton {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 72;

    SettingsChoiceButton(const QString& title, const QString& icon, bool isSelected,
        std::function<void()> action, QWidget* parent = nullptr);

    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);

    LabelStyle labelStyle() const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    bool m_isSelected;
};

/// Where the thumbnail disk cache is measured and emptied. Both functions run off the main
/// thread, through runInBackground.
struct ThumbnailCacheAccess {
    std::function<int64_t()> byteCount;
    std::function<void()> clear;
    std::function<void(std::function<void()>)> runInBackground;

    /// The shared image loader's cache, worked on Qt's global thread pool.
    static ThumbnailCacheAccess shared();
};

/// The settings card: appearance, language, reopening at launch, the default export format and
/// tier, the thumbnail cache and the pane layout, and the product's version. Every control
/// writes the model's setting, and every row follows the model, whoever changed it. The cache
/// is measured each time the card comes on screen and after it is cleared, off the main thread.
/// The backdrop, the close button and Escape close it. Main thread.
class SettingsPanel : public CardOverlay {
    Q_OBJECT
public:
    static constexpr int cardWidth = 620;
    static constexpr int cardHeight = 650;

    SettingsPanel(AppModel* model, ThumbnailCacheAccess cache, QWidget* parent = nullptr);

    bool handleEscape() override;
    void backdropClicked() override;

    /// The last measured size of the cache; 0 until the first measurement arrives.
    int64_t cacheBytes() const { return m_cacheBytes; }
    QString cacheText() const;

    QAbstractButton* closeButton() const { return m_close; }
    const std::vector<SettingsChoiceButton*>& appearanceButtons() const { return m_appearance; }
    const std::vector<SettingsChoiceButton*>& languageButtons() const { return m_languages; }
    const std::vector<SettingsChoiceButton*>& formatButtons() const { return m_formats; }
    const std::vector<SettingsChoiceButton*>& tierButtons() const { return m_tiers; }
    QAbstractButton* launchSwitch() const;
    LabelButton* clearCacheButton() const { return m_clearCache; }
    LabelButton* resetLayoutButton() const { return m_resetLayout; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QString versionText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* header();
    QWidget* settingsSection(const QString& title, QWidget* content);
    QWidget* appearanceSection();
    QWidget* languageSection();
    QWidget* launchSection();
    QWidget* exportSection();
    QWidget* storageSection();
    QWidget* aboutSection();

    void refresh();
    void close();
    void measureCache(bool clearFirst);

    QPointer<AppModel> m_model;
    ThumbnailCacheAccess m_cache;
    int64_t m_cacheBytes = 0;
    uint64_t m_cacheGeneration = 0;

    QAbstractButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    std::vector<SettingsChoiceButton*> m_appearance;
    std::vector<SettingsChoiceButton*> m_languages;
    std::vector<SettingsChoiceButton*> m_formats;
    std::vector<SettingsChoiceButton*> m_tiers;
    panelparts::ToggleSwitch* m_launch = nullptr;
    ThemedLabel* m_cacheLabel = nullptr;
    ThemedLabel* m_version = nullptr;
    LabelButton* m_clearCache = nullptr;
    LabelButton* m_resetLayout = nullptr;
};

} // namespace norvane
