/*
 * Builds the model from its environment, restores what was stored, and takes it down again without
 * losing edits. The constructor reads settings, catalog, photo lists, presets and the luminance
 * cache in turn, and opens a start folder last. Setters store lasting choices in the user defaults
 * and announce changes through assign. Edits flow from the ledger to the catalog writer, whose
 * results come back to finishCatalogSave either directly or through hop. The destructor saves
 * first, then stops the background work and waits for it.
 */
#include "AppModel.h"

#include "SettingsKeys.h"

#include "l10n/ErrorText.h"
#include "l10n/L10n.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "store/JsonText.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace norvane {

namespace {

    /// "~" and "~/…" → the home folder, "~name/…" → that user's; anything else unchanged.
    std::string expandingTilde(const std::string& path)
    {
        if (path.empty() || path[0] != '~')
            return path;
        // For "~/a" the slash is at 1, so user is empty and rest is "/a". For "~guest/a" it is at
        // 6, giving "guest" and "/a". A lone "~" has no slash and leaves both empty.
        std::size_t slash = path.find('/');
        std::string user
            = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
        std::string home;
        if (user.empty()) {
            if (const char* env = std::getenv("HOME"))
                home = env;
            else if (const passwd* entry = ::getpwuid(::getuid()))
                home = entry->pw_dir;
        } else if (const passwd* entry = ::getpwnam(user.c_str())) {
            home = entry->pw_dir;
        }
        // An unknown user or an empty HOME gives no folder; the text is then returned as written,
        // not cut down to its rest.
        if (home.empty())
            return path;
        return home + rest;
    }

} // namespace

// Must run on the main thread, whose id is recorded below for the save reports. The runtime has to
// be given, whereas platform and defaults have fallbacks. The timers and the renderer are built
// from m_runtime, so it has to be declared before them: members are initialised in declaration
// order.
AppModel::AppModel(AppEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_runtime(std::move(environment.runtime))
    , m_platform(environment.platform ? std::move(environment.platform)
                                      : std::make_shared<NullPlatformServices>())
    , m_defaults(environment.defaults ? *environment.defaults : UserDefaults::standard())
    , m_arguments(std::move(environment.arguments))
    , m_services(environment.services.completedWithStandard())
    , m_pixelCountDelay(m_runtime)
    , m_saveTimer(m_runtime)
    , m_previewRenderer(m_runtime, [this](const std::string& photoID) { return edit(photoID); })
    , m_toastTimer(m_runtime)
    , m_presetStore(environment.stores.presets)
    , m_luminanceStore(environment.stores.luminance)
{
    // Dropped and remembered photos get their pixel counts from the file header.
    static std::once_flag pixelCountReaderInstalled;
    // The reader is installed for the whole process, so a second model must not install it again.
    std::call_once(pixelCountReaderInstalled, [] { PhotoMetadata::installAsPixelCountReader(); });

    applyStoredSettings();
    // Looked up once, in the language stored when the model is made.
    m_folderName = L10n::t("未打开文件夹");

    CatalogStore catalogStore(environment.stores.catalog);
    CatalogSnapshot catalog = catalogStore.loadSnapshot();
    m_ledger = EditLedger(std::move(catalog.edits), std::move(catalog.hiddenPhotoIDs));
    // Asked now, because the store is moved into the writer next.
    const std::optional<std::string> unreadableCatalog = catalogStore.unreadableFileKeptAt();
    // The writer's starting snapshot is read back from the ledger, since the loaded catalog has
    // been moved into it. Jobs run on the saving lane and hold the runtime, not the model.
    m_catalogWriter = std::make_unique<CatalogWriter>(
        std::move(catalogStore), CatalogSnapshot { m_ledger.edits(), m_ledger.hiddenPhotoIDs() },
        [runtime = m_runtime](std::function<void()> job) {
            runtime->runInBackground(ModelRuntime::Lane::saving, std::move(job));
        },
        [runtime = m_runtime, model = QPointer<AppModel>(this),
            mainThread = std::this_thread::get_id()](const CatalogWriter::Result& result) {
            // A flush writes on the main thread and reports at once; the saving lane hops.
            if (std::this_thread::get_id() == mainThread) {
                // Called directly, so a result reported during a flush is handled before the flush
                // returns and not left in a queue.
                if (AppModel* self = model.data())
                    self->finishCatalogSave(result);
                return;
            }
            hop(runtime, model, [result](AppModel& self) { self.finishCatalogSave(result); });
        });

    m_recentFolders = loadRecentFolders();
    m_extraPhotoPaths = loadExtraPhotoPaths();

    m_presetLibrary = m_presetStore.load();
    if (!m_presetLibrary.folders.empty())
        m_preferredPresetFolderID = m_presetLibrary.folders.front().id;

    m_luminanceCache = m_luminanceStore.load();

    // Held back until the stored data is loaded, although the fact has been known since the
    // catalog was read.
    if (unreadableCatalog)
        reportUnreadableCatalog(*unreadableCatalog);
    // Last, so that a folder opens on a model that already has its edits, extra photos, presets
    // and luminance cache.
    openStartFolder();
}

AppModel::~AppModel()
{
    // Edits go out before the writer is closed, and this needs the members still intact. Only then
    // is the other work told to stop.
    flushPendingSave();
    m_catalogWriter->close();
    m_folderScan.supersede();
    m_pixelCountTask.supersede();
    m_luminanceAnalysis.cancel();
    cancelPreviewLoad();
    resetPreviewRenderer();
    m_exportSession.cancelWorkers();
    // Everything is asked to stop; what still runs ends here, so no job of this model outlives
    // it (their reports find no model and are dropped).
    m_runtime->waitForBackgroundJobs();
}

void AppModel::hop(const std::shared_ptr<ModelRuntime>& runtime, QPointer<AppModel> model,
    std::function<void(AppModel&)> step)
{
    // The QPointer is tested on the main thread, right before the step runs there. A test on the
    // worker would prove nothing, as the model could be gone by the time the step runs. Without a
    // model the step is dropped.
    runtime->postToMain([model = std::move(model), step = std::move(step)] {
        if (AppModel* target = model.data())
            step(*target);
    });
}

// Settings.

void AppModel::applyStoredSettings()
{
    namespace keys = settingskeys;
    // A stored text that names no known language is ignored and the default stays. The same holds
    // for appearance, format and tier below, so one unknown value does not disturb the others.
    if (std::optional<std::string> text = m_defaults.string(keys::language)) {
        if (std::optional<AppLanguage> language = appLanguageFromRawValue(*text))
            setLanguage(*language);
    }
    // Texts are looked up in the model's language from the start, stored or not.
    L10n::setLanguage(m_language);
    if (std::optional<std::string> text = m_defaults.string(keys::appearance)) {
        if (std::optional<AppAppearance> appearance = appAppearanceFromRawValue(*text))
            setAppearance(*appearance);
    }
    if (std::optional<bool> reopen = m_defaults.boolValue(keys::reopenLastFolder))
        setReopenLastFolderOnLaunch(*reopen);
    if (std::optional<std::string> text = m_defaults.string(keys::exportFormat)) {
        if (std::optional<ExportFormat> format = exportFormatFromRawValue(*text))
            setExportFormat(*format);
    }
    // The tier is stored as an integer, unlike the other choices, which are stored as text.
    if (std::optional<int64_t> raw = m_defaults.integer(keys::exportTier)) {
        if (std::optional<ExportQualityTier> tier = exportQualityTierFromRawValue(*raw))
            setExportTier(*tier);
    }
}

void AppModel::setShowSettings(bool show)
{
    assign(m_showSettings, show, &AppModel::showSettingsChanged);
}

void AppModel::setLanguage(AppLanguage language)
{
    // Written even when the language is already the current one.
    m_defaults.set(settingskeys::language, std::string(rawValue(language)));
    // Before the announcement: the views render their texts again in the new language.
    L10n::setLanguage(language);
    assign(m_language, language, &AppModel::languageChanged);
}

void AppModel::setAppearance(AppAppearance appearance)
{
    m_defaults.set(settingskeys::appearance, std::string(rawValue(appearance)));
    assign(m_appearance, appearance, &AppModel::appearanceChanged);
}

void AppModel::setReopenLastFolderOnLaunch(bool reopen)
{
    m_defaults.set(settingskeys::reopenLastFolder, reopen);
    assign(m_reopenLastFolderOnLaunch, reopen, &AppModel::reopenLastFolderOnLaunchChanged);
}

void AppModel::setExportFormat(ExportFormat format)
{
    m_defaults.set(settingskeys::exportFormat, std::string(rawValue(format)));
    assign(m_exportFormat, format, &AppModel::exportFormatChanged);
}

void AppModel::setExportTier(ExportQualityTier tier)
{
    // Widened to int64_t to match the integer that applyStoredSettings reads back.
    m_defaults.set(settingskeys::exportTier, static_cast<int64_t>(rawValue(tier)));
    assign(m_exportTier, tier, &AppModel::exportTierChanged);
}

// Plain setters the views use.

void AppModel::setPreviewZoom(double zoom)
{
    // NaN and infinities are ignored and the present zoom stays; finite values are taken as they
    // are.
    if (std::isfinite(zoom))
        assign(m_previewZoom, zoom, &AppModel::previewZoomChanged);
}

void AppModel::setShowAutoBrightenConfirm(bool show)
{
    assign(m_showAutoBrightenConfirm, show, &AppModel::showAutoBrightenConfirmChanged);
}

void AppModel::setAutoBrightenPhase(AutoBrightenPhase phase)
{
    assign(m_autoBrightenPhase, phase, &AppModel::autoBrightenPhaseChanged);
}

void AppModel::setShowDeleteOptions(bool show)
{
    assign(m_showDeleteOptions, show, &AppModel::showDeleteOptionsChanged);
}

void AppModel::setPresetPrompt(std::optional<PresetPrompt> prompt)
{
    assign(m_presetPrompt, std::move(prompt), &AppModel::presetPromptChanged);
}

void AppModel::setAlert(std::optional<AppAlert> alert)
{
    // There is one alert field, so a new alert takes the place of the one before it, and nullopt
    // clears it.
    assign(m_alert, std::move(alert), &AppModel::alertChanged);
}

void AppModel::setShowExportPanel(bool show)
{
    assign(m_showExportPanel, show, &AppModel::showExportPanelChanged);
}

void AppModel::setPreferredPresetFolderID(std::optional<Uuid> folderID)
{
    assign(m_preferredPresetFolderID, folderID, &AppModel::preferredPresetFolderIDChanged);
}

// Start-up.

std::optional<std::string> AppModel::folderFromLaunchArguments(
    const std::vector<std::string>& arguments,
    const std::function<bool(const std::string&)>& isDirectory)
{
    std::optional<std::string> candidate;
    // The flag wins over a plain path: "app /a --folder /b" gives /b. A flag with nothing after it
    // is passed over, so "app /a --folder" gives /a, while "app --folder" gives none, because the
    // second argument starts with a dash.
    auto flag = std::find(arguments.begin(), arguments.end(), "--folder");
    if (flag != arguments.end() && std::next(flag) != arguments.end())
        candidate = *std::next(flag);
    else if (arguments.size() >= 2 && !arguments[1].starts_with("-"))
        candidate = arguments[1];
    // An empty text would otherwise stand for the working directory.
    if (!candidate || candidate->empty())
        return std::nullopt;
    // Standardized before the test, so the path checked is the very one returned.
    std::string path = files::standardizedPath(*candidate);
    if (!isDirectory(path))
        return std::nullopt;
    return path;
}

void AppModel::openStartFolder()
{
    namespace keys = settingskeys;
    // A folder named at launch goes first, even when reopening is switched off.
    if (std::optional<std::string> folder
        = folderFromLaunchArguments(m_arguments, m_services.isDirectory)) {
        loadFolder(*folder);
        return;
    }
    if (!m_reopenLastFolderOnLaunch)
        return;
    // A remembered folder settles the matter, whether or not it can be opened; the chooser's
    // directory is tried only if none is stored.
    if (std::optional<std::string> last = m_defaults.string(keys::lastFolder)) {
        // An empty text stays empty instead of being standardized, and so falls into the branch
        // for a missing folder.
        std::string path = last->empty() ? std::string() : files::standardizedPath(*last);
        if (!path.empty() && m_services.isDirectory(path)) {
            loadFolder(path);
        } else {
            // The folder is gone: it is forgotten, so the next start does not try it again, and
            // the lightbox opens without one.
            m_defaults.remove(keys::lastFolder);
            assign(m_isLightboxOpen, true, &AppModel::isLightboxOpenChanged);
        }
        return;
    }
    if (std::optional<std::string> directory = m_defaults.string(keys::lastChooserDirectory)) {
        if (directory->empty())
            return;
        // The tilde is expanded first, so "~/Photos" is standardized as a path in the home folder.
        std::string path = files::standardizedPath(expandingTilde(*directory));
        if (m_services.isDirectory(path))
            loadFolder(path);
    }
}

std::vector<RecentFolder> AppModel::loadRecentFolders() const
{
    std::optional<UserDefaults::Bytes> data = m_defaults.bytes(settingskeys::recentFolders);
    if (!data)
        return {};
    std::optional<std::vector<RecentFolder>> folders = RecentFolder::decodeList(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    // A list that cannot be decoded counts as no list; start-up goes on without recent folders.
    if (!folders)
        return {};
    // A longer stored list keeps its first entries and loses the rest.
    if (folders->size() > static_cast<std::size_t>(recentFolderLimit))
        folders->resize(static_cast<std::size_t>(recentFolderLimit));
    return std::move(*folders);
}

std::map<std::string, std::vector<std::string>> AppModel::loadExtraPhotoPaths() const
{
    std::optional<UserDefaults::Bytes> data = m_defaults.bytes(settingskeys::extraPhotos);
    if (!data)
        return {};
    std::optional<nlohmann::json> document = jsontext::parse(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    // The expected form is an object that maps a folder to a list of paths; other JSON counts as
    // nothing stored.
    if (!document || !document->is_object())
        return {};
    std::map<std::string, std::vector<std::string>> paths;
    for (const auto& [folder, list] : document->items()) {
        // One malformed entry discards the whole map, including folders already read: {"/a":
        // ["/a/x.jpg"], "/b": 3} gives an empty result.
        if (!list.is_array())
            return {};
        // The entry is made before its paths are read, so a folder with an empty list is kept too.
        std::vector<std::string>& entry = paths[folder];
        for (const nlohmann::json& path : list) {
            if (!path.is_string())
                return {};
            entry.push_back(path.get<std::string>());
        }
    }
    return paths;
}

// Messages and saving.

void AppModel::showToast(const std::string& message)
{
    assign(m_toastMessage, message, &AppModel::toastMessageChanged);
    // Clears the message when the time is up; the text itself is already showing.
    m_toastTimer.start(toastDuration,
        [this] { assign(m_toastMessage, std::nullopt, &AppModel::toastMessageChanged); });
}

void AppModel::saveNow()
{
    // Only what changed since the last save is handed over, found without looking at the other
    // edits: a mark in a large catalog must not cost the main thread a pass over all of them.
    m_catalogWriter->submit(m_ledger.takeUnsaved());
}

void AppModel::finishCatalogSave(const CatalogWriter::Result& result)
{
    // A result can come by two ways, through hop and from a flush. Once the flush has delivered
    // generation 5, a queued 4 or 5 is ignored, so an old error cannot replace newer news.
    if (result.generation <= m_catalogResultGeneration)
        return;
    m_catalogResultGeneration = result.generation;
    // A later success clears the message, which also tells flushPendingSave that no extra try is
    // needed.
    if (result.error)
        assign(m_catalogErrorMessage, L10n::format("保存编辑记录失败：%@", { *result.error }),
            &AppModel::catalogErrorMessageChanged);
    else
        assign(m_catalogErrorMessage, std::nullopt, &AppModel::catalogErrorMessageChanged);
}

void AppModel::flushPendingSave()
{
    // After a failed save the file lacks what that save held: a last try writes it whole.
    if (m_saveTimer.isPending() || m_catalogErrorMessage) {
        // The timer is cancelled first, as its save is made here and must not follow a second
        // time.
        m_saveTimer.cancel();
        saveNow();
    }
    // The result of a write the saving lane made is still on its way here: take it now.
    if (const auto result = m_catalogWriter->flush())
        finishCatalogSave(*result);
}

void AppModel::reportUnreadableCatalog(const std::string& keptAt)
{
    // Tells the user where the unreadable file was kept, because the session starts with an empty
    // catalog.
    setAlert(AppAlert(L10n::t("无法读取编辑记录"),
        L10n::format(
            "编辑记录文件无法读取，已原样保留在「%@」。本次从空白的编辑记录开始。", { keptAt })));
}

} // namespace norvane
