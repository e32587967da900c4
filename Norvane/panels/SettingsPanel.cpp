/*
 * Builds the settings card and keeps its controls in step with the model. The constructor puts a
 * header above a scrolling column of sections, whose controls are created once. A click on a
 * choice or the launch switch writes to the model; the model's change signals run refresh(), which
 * sets the selected states from the model's values. The thumbnail cache is counted and cleared
 * through replaceable functions in a background job, and the result comes back as a queued call on
 * the main thread. Closing also goes through the model, which is told that settings are no longer
 * shown.
 */
#include "SettingsPanel.h"

#include "PanelParts.h"
#include "ProductInfo.h"

#include "Norvane/controls/DividerLine.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/window/RoundIconButton.h"
#include "Norvane/window/SymbolView.h"
#include "Norvane/window/ViewText.h"
#include "Norvane/window/WrappingLabel.h"

#include "loader/PhotoImageLoader.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>

namespace norvane {

using panelparts::column;
using panelparts::row;

using namespace viewtext;

namespace {

    panelparts::PlainTextButton* storageButton(
        const QString& title, std::function<void()> action, QWidget* parent)
    {
        return new panelparts::PlainTextButton(title, {}, std::move(action), parent);
    }

    QString appearanceIcon(AppAppearance appearance)
    {
        // The switch has no default, so the compiler can warn when an enumerator is added. The
        // system case leaves it and shares the last return with values outside the enumeration.
        switch (appearance) {
        case AppAppearance::light:
            return QStringLiteral("sun.max");
        case AppAppearance::dark:
            return QStringLiteral("moon");
        case AppAppearance::system:
            break;
        }
        return QStringLiteral("circle.lefthalf.filled");
    }

    const char* appearanceTitle(AppAppearance appearance)
    {
        switch (appearance) {
        case AppAppearance::light:
            return "浅色";
        case AppAppearance::dark:
            return "深色";
        case AppAppearance::system:
            break;
        }
        return "跟随系统";
    }

    // The order on screen and also the index: refresh() pairs m_appearance[i] with
    // appearanceOrder[i], so the buttons must be built in this order.
    constexpr std::array<AppAppearance, 3> appearanceOrder { AppAppearance::system,
        AppAppearance::light, AppAppearance::dark };

} // namespace

SettingsChoiceButton::SettingsChoiceButton(const QString& title, const QString& icon,
    bool isSelected, std::function<void()> action, QWidget* parent)
    : LabelButton(parent)
    , m_isSelected(isSelected)
{
    setTitle(title);
    setIcon(icon);
    setAction(std::move(action));
}

void SettingsChoiceButton::setSelected(bool selected)
{
    // refresh() calls this for each button, changed or not; the early return spares a repaint
    // where nothing changed.
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    update();
}

// Built anew at each call, so it follows both m_isSelected and the theme's current colours.
// setSelected() therefore has nothing to store but the flag.
LabelStyle SettingsChoiceButton::labelStyle() const
{
    LabelStyle style;
    style.iconPoints = 11;
    style.titlePoints = 11.5;
    style.titleWeight = m_isSelected ? FontWeight::semibold : FontWeight::medium;
    style.spacing = 6;
    style.paddingX = 11;
    style.paddingY = 7;
    style.cornerRadius = 7;
    style.text = m_isSelected ? Theme::black(0.86) : Theme::textSecondary();
    style.fill = m_isSelected ? Theme::accent() : Theme::field();
    style.outline = m_isSelected ? QColor(Qt::transparent) : Theme::border();
    style.elides = false;
    return style;
}

QSize SettingsChoiceButton::sizeHint() const
{
    // minimumWidth is a constant here, not a call of QWidget::minimumWidth(). It is a floor: a
    // short title is widened to it, a longer one keeps its own width.
    QSize size = LabelButton::sizeHint();
    size.setWidth(std::max(size.width(), minimumWidth));
    return size;
}

// With the minimum equal to the hint, and a style that does not elide, a layout keeps room for the
// full title.
QSize SettingsChoiceButton::minimumSizeHint() const { return sizeHint(); }

// The functions look the loader up when called, not here. measureCache() runs byteCount and clear
// inside the background job, so whatever is put in their place must work away from the main
// thread.
ThumbnailCacheAccess ThumbnailCacheAccess::shared()
{
    ThumbnailCacheAccess access;
    access.byteCount = [] { return PhotoImageLoader::shared().thumbnailCacheByteCount(); };
    access.clear = [] { PhotoImageLoader::shared().clearThumbnailCache(); };
    // The global pool can run several jobs at once and end them in any order; measureCache()
    // allows for this with its generation number.
    access.runInBackground
        = [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); };
    return access;
}

// The section functions fill the button vectors and m_launch, so they must run before the last
// refresh(), which uses m_launch without a check. The cache is not measured here but in
// showEvent().
SettingsPanel::SettingsPanel(AppModel* model, ThumbnailCacheAccess cache, QWidget* parent)
    : CardOverlay(parent, cardWidth, 0.55)
    , m_model(model)
    , m_cache(std::move(cache))
{
    contentLayout()->setContentsMargins(0, 0, 0, 0);
    contentLayout()->setSpacing(0);

    // The card keeps its height whatever the content; the content scrolls inside it.
    auto* body = new QWidget(card());
    body->setFixedHeight(cardHeight);
    auto* layout = column(body, 0);
    layout->addWidget(header());
    layout->addWidget(new DividerLine(body));

    m_scroll = panelparts::scrollArea(body, true);
    // Made without a parent: setWidget() hands it to the scroll area, which then owns it.
    auto* content = new QWidget;
    auto* sections = column(content, 18);
    sections->setContentsMargins(20, 20, 20, 20);
    sections->addWidget(settingsSection(t("外观"), appearanceSection()));
    sections->addWidget(settingsSection(t("语言"), languageSection()));
    sections->addWidget(settingsSection(t("启动"), launchSection()));
    sections->addWidget(settingsSection(t("默认导出"), exportSection()));
    sections->addWidget(settingsSection(t("存储"), storageSection()));
    sections->addWidget(settingsSection(t("关于"), aboutSection()));
    sections->addStretch(1);
    m_scroll->setWidget(content);
    // setWidget() turns the background filling on; the card shows through instead.
    content->setAutoFillBackground(false);
    // The bar keeps clear of the card's rounded corners.
    auto* scrollHolder = new QHBoxLayout;
    scrollHolder->setContentsMargins(0, 0, 3, 12);
    scrollHolder->addWidget(m_scroll);
    layout->addLayout(scrollHolder, 1);
    contentLayout()->addWidget(body);

    if (m_model) {
        // One loop can connect these only because the signals have the same signature. Each leads
        // to the full refresh(), which may run any number of times.
        for (auto signal : { &AppModel::appearanceChanged, &AppModel::languageChanged,
                 &AppModel::reopenLastFolderOnLaunchChanged, &AppModel::exportFormatChanged,
                 &AppModel::exportTierChanged })
            connect(m_model, signal, this, &SettingsPanel::refresh);
    }
    refresh();
}

QWidget* SettingsPanel::header()
{
    auto* header = new QWidget(card());
    auto* layout = row(9);
    header->setLayout(layout);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->addWidget(
        new SymbolView(QStringLiteral("gearshape.fill"), 15, ThemeRole::accent, 0, header), 0,
        Qt::AlignVCenter);
    layout->addWidget(
        new ThemedLabel(t("设置"), 16, FontWeight::semibold, ThemeRole::textPrimary, header), 0,
        Qt::AlignVCenter);
    layout->addStretch(1);
    m_close
        = new RoundIconButton(QStringLiteral("xmark"), 11, ThemeRole::textSecondary, 24, header);
    m_close->setToolTip(t("关闭"));
    connect(m_close, &QAbstractButton::clicked, this, [this] { close(); });
    layout->addWidget(m_close, 0, Qt::AlignVCenter);
    return header;
}

QWidget* SettingsPanel::settingsSection(const QString& title, QWidget* content)
{
    auto* section = new QWidget;
    auto* layout = column(section, 9);
    layout->addWidget(
        new ThemedLabel(title, 11.5, FontWeight::semibold, ThemeRole::textSecondary, section));
    layout->addWidget(content);
    return section;
}

QWidget* SettingsPanel::appearanceSection()
{
    auto* section = new QWidget;
    auto* layout = row(8);
    section->setLayout(layout);
    // The buttons start unselected; the refresh() at the end of the constructor marks the current
    // one. A click only sets the model, and the mark moves when appearanceChanged comes back. The
    // captured QPointer copy makes the click do nothing once the model is gone.
    for (AppAppearance appearance : appearanceOrder) {
        auto* button = new SettingsChoiceButton(
            t(appearanceTitle(appearance)), appearanceIcon(appearance), false,
            [model = m_model, appearance] {
                if (model)
                    model->setAppearance(appearance);
            },
            section);
        m_appearance.push_back(button);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return section;
}

QWidget* SettingsPanel::languageSection()
{
    auto* section = new QWidget;
    auto* layout = row(8);
    section->setLayout(layout);
    for (AppLanguage language : allAppLanguages) {
        // Only the icon depends on this: zh-Hans gets the book, each other language the globe.
        const bool chinese = rawValue(language) == "zh-Hans";
        auto* button = new SettingsChoiceButton(
            q(std::string(title(language))),
            chinese ? QStringLiteral("character.book.closed") : QStringLiteral("globe"), false,
            [model = m_model, language] {
                if (model)
                    model->setLanguage(language);
            },
            section);
        m_languages.push_back(button);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return section;
}

QWidget* SettingsPanel::launchSection()
{
    auto* section = new QWidget;
    auto* layout = row(10);
    section->setLayout(layout);
    layout->addWidget(new ThemedLabel(t("启动时重新打开上次的文件夹"), 12, FontWeight::regular,
                          ThemeRole::textPrimary, section),
        0, Qt::AlignVCenter);
    m_launch = new panelparts::ToggleSwitch(section);
    // clicked, not toggled: setChecked() in refresh() does not emit clicked, so showing the
    // model's value does not write it back.
    connect(m_launch, &QAbstractButton::clicked, this, [this](bool on) {
        if (m_model)
            m_model->setReopenLastFolderOnLaunch(on);
    });
    layout->addWidget(m_launch, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return section;
}

QAbstractButton* SettingsPanel::launchSwitch() const { return m_launch; }

QWidget* SettingsPanel::exportSection()
{
    auto* section = new QWidget;
    auto* layout = column(section, 10);
    auto labelled = [section](const char* key) {
        auto* line = row(8);
        // A label longer than its width wraps, as a fixed-width text does.
        auto* label
            = new WrappingLabel(t(key), 12, FontWeight::regular, ThemeRole::textSecondary, section);
        label->setFixedWidth(120);
        line->addWidget(label, 0, Qt::AlignVCenter);
        return line;
    };
    QHBoxLayout* formats = labelled("默认导出格式");
    for (ExportFormat format : allExportFormats) {
        auto* button = new SettingsChoiceButton(
            q(std::string(title(format))), QString(), false,
            [model = m_model, format] {
                if (model)
                    model->setExportFormat(format);
            },
            section);
        m_formats.push_back(button);
        formats->addWidget(button, 0, Qt::AlignVCenter);
    }
    formats->addStretch(1);
    layout->addLayout(formats);
    QHBoxLayout* tiers = labelled("默认导出质量");
    // refresh() reads this same array by index; another order here would mark the wrong tier.
    for (ExportQualityTier tier : exportQualityTierDisplayOrder) {
        auto* button = new SettingsChoiceButton(
            q(title(tier)), QString(), false,
            [model = m_model, tier] {
                if (model)
                    model->setExportTier(tier);
            },
            section);
        m_tiers.push_back(button);
        tiers->addWidget(button, 0, Qt::AlignVCenter);
    }
    tiers->addStretch(1);
    layout->addLayout(tiers);
    return section;
}

QWidget* SettingsPanel::storageSection()
{
    auto* section = new QWidget;
    auto* layout = column(section, 10);

    auto* cacheLine = row(10);
    auto* cacheTexts = new QVBoxLayout;
    cacheTexts->setSpacing(2);
    cacheTexts->addWidget(
        new ThemedLabel(t("缩略图缓存"), 12, FontWeight::regular, ThemeRole::textPrimary, section));
    m_cacheLabel
        = new ThemedLabel(QString(), 10.5, FontWeight::regular, ThemeRole::textTertiary, section);
    cacheTexts->addWidget(m_cacheLabel);
    cacheLine->addLayout(cacheTexts);
    cacheLine->addStretch(1);
    // true clears before measuring, so the label ends on the size left after the clearing.
    m_clearCache = storageButton(
        t("清除缩略图缓存"), [this] { measureCache(true); }, section);
    cacheLine->addWidget(m_clearCache, 0, Qt::AlignVCenter);
    layout->addLayout(cacheLine);

    layout->addWidget(new WrappingLabel(t("清除后下次浏览会重新生成，不影响编辑记录"), 10,
        FontWeight::regular, ThemeRole::textTertiary, section));

    auto* layoutLine = row(10);
    auto* layoutTexts = new QVBoxLayout;
    layoutTexts->setSpacing(2);
    layoutTexts->addWidget(
        new ThemedLabel(t("面板布局"), 12, FontWeight::regular, ThemeRole::textPrimary, section));
    layoutTexts->addWidget(
        new WrappingLabel(t("将选片列表、预览/底部面板和参数/照片信息恢复默认比例。"), 10,
            FontWeight::regular, ThemeRole::textTertiary, section));
    layoutLine->addLayout(layoutTexts, 1);
    // Needs only the model, so the callback captures that and not the card.
    m_resetLayout = storageButton(
        t("恢复默认面板布局"),
        [model = m_model] {
            if (!model)
                return;
            model->resetPaneLayout();
            model->showToast(L10n::t("已恢复默认面板布局"));
        },
        section);
    layoutLine->addWidget(m_resetLayout, 0, Qt::AlignTop);
    layout->addLayout(layoutLine);
    // Fills the label from m_cacheBytes until the measurement started by showEvent() returns.
    m_cacheLabel->setText(cacheText());
    return section;
}

QWidget* SettingsPanel::aboutSection()
{
    auto* section = new QWidget;
    auto* layout = row(10);
    section->setLayout(layout);
    layout->addWidget(
        new panelparts::PictureView(productinfo::icon(34), QSize(34, 34), 0, false, section), 0,
        Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        new ThemedLabel(t("Norvane"), 13, FontWeight::semibold, ThemeRole::textPrimary, section));
    // %@ is replaced by the version: with fallbackVersion the Chinese text is "版本 0.2.14".
    m_version = new ThemedLabel(format("版本 %@", { productinfo::version().toStdString() }), 10.5,
        FontWeight::regular, ThemeRole::textTertiary, section);
    texts->addWidget(m_version);
    layout->addLayout(texts);
    layout->addStretch(1);
    return section;
}

QString SettingsPanel::versionText() const { return m_version->text(); }

QString SettingsPanel::cacheText() const { return q(L10n::byteCount(m_cacheBytes)); }

// The one place where the model's values reach the controls. Each button is compared with the
// entry of the array its loop was built from: with dark set, appearanceOrder gives false, false,
// true.
void SettingsPanel::refresh()
{
    if (!m_model)
        return;
    for (std::size_t i = 0; i < m_appearance.size(); ++i)
        m_appearance[i]->setSelected(appearanceOrder[i] == m_model->appearance());
    for (std::size_t i = 0; i < m_languages.size(); ++i)
        m_languages[i]->setSelected(allAppLanguages[i] == m_model->language());
    for (std::size_t i = 0; i < m_formats.size(); ++i)
        m_formats[i]->setSelected(allExportFormats[i] == m_model->exportFormat());
    for (std::size_t i = 0; i < m_tiers.size(); ++i)
        m_tiers[i]->setSelected(exportQualityTierDisplayOrder[i] == m_model->exportTier());
    m_launch->setChecked(m_model->reopenLastFolderOnLaunch());
}

// Measures at each show, since the cache may have grown while the card was hidden.
void SettingsPanel::showEvent(QShowEvent* event)
{
    CardOverlay::showEvent(event);
    measureCache(false);
}

// Counts the cache in the background, after clearing it when clearFirst is set, then returns to
// the main thread for the label and the toast. Without byteCount or runInBackground it does
// nothing, and the label stays.
void SettingsPanel::measureCache(bool clearFirst)
{
    if (!m_cache.byteCount || !m_cache.runInBackground)
        return;
    // A later measurement wins: an older one that returns after it is dropped.
    const uint64_t generation = ++m_cacheGeneration;
    QPointer<SettingsPanel> self(this);
    QPointer<AppModel> model = m_model;
    // m_cache is copied into the job, which may outlive the card and must not read its members
    // from another thread.
    m_cache.runInBackground([self, model, generation, clearFirst, cache = m_cache] {
        if (clearFirst && cache.clear)
            cache.clear();
        const int64_t bytes = cache.byteCount();
        // The application may be on its way out when a count ends.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        // app is the context, not the card: the call then runs in the application object's thread,
        // where widgets may be touched, and still runs when the card is gone, so the toast
        // appears.
        QMetaObject::invokeMethod(
            app,
            [self, model, generation, clearFirst, bytes] {
                // Opening the card takes generation 1 and a click on clear takes 2: if job 1 ends
                // last, 1 no longer equals m_cacheGeneration and its old size is dropped.
                if (self && self->m_cacheGeneration == generation) {
                    self->m_cacheBytes = bytes;
                    self->m_cacheLabel->setText(self->cacheText());
                }
                // The cache was cleared whether or not the card is still there.
                if (clearFirst && model)
                    model->showToast(L10n::t("已清除缩略图缓存"));
            },
            Qt::QueuedConnection);
    });
}

// Hides QWidget::close(): here closing means telling the model that settings are not shown. With
// the model gone nothing happens.
void SettingsPanel::close()
{
    if (QPointer<AppModel> model = m_model)
        model->setShowSettings(false);
}

bool SettingsPanel::handleEscape()
{
    close();
    return true;
}

void SettingsPanel::backdropClicked() { close(); }

} // namespace norvane
