#pragma once

class QWidget;

namespace norvane {

class AppModel;
class CardOverlay;
class ContentView;
struct PresetPrompt;

/// The pages and overlays the window root shows, each built by its own module. The window root
/// creates them only through these functions, so each module can be finished apart from the
/// root. Each builds its view from the model's current state; an overlay closes itself through
/// the model (the root removes it when its flag or record is cleared). Main thread.

/// The lightbox page: recent folders and the welcome view.
QWidget* makeLightboxPage(AppModel* model, QWidget* parent);
/// The culling page: the photo grid with its filters and the editor.
QWidget* makeCullingPage(AppModel* model, QWidget* parent);
/// The auto-brighten confirmation card.
CardOverlay* makeAutoBrightenOverlay(AppModel* model, QWidget* parent);
/// The delete options card.
CardOverlay* makeDeleteOptionsOverlay(AppModel* model, QWidget* parent);

/// The About panel, hung below the top bar's title; `root` holds its two flags (showAppInfo,
/// showPaymentQR). Null while there is none.
QWidget* makeAppInfoPanel(AppModel* model, ContentView* root, QWidget* parent);
/// The export panel. Null while there is none.
QWidget* makeExportPanel(AppModel* model, QWidget* parent);
/// The preset name prompt for `prompt` (a new prompt gets a new view). Null while there is none.
QWidget* makePresetPromptOverlay(AppModel* model, const PresetPrompt& prompt, QWidget* parent);
/// The export progress card, shown while the export phase is not idle. Null while there is none.
QWidget* makeExportProgressOverlay(AppModel* model, QWidget* parent);
/// The export cancel confirmation. Null while there is none.
QWidget* makeExportCancelConfirmOverlay(AppModel* model, QWidget* parent);
/// The settings panel. Null while there is none.
QWidget* makeSettingsPanel(AppModel* model, QWidget* parent);

} // namespace norvane
