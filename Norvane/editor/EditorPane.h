#pragma once

#include "AdjustmentControls.h"
#include "EditorLayout.h"

#include "model/PhotoEdit.h"
#include "model/PhotoItem.h"
#include "model/PhotoStatus.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>

namespace norvane {

class AppModel;
class CropAdjustmentSliders;
class CropLiveSession;
class EditorBadge;
class PaneResizeHandle;
class PhotoInfoPanel;
class PreviewArea;
class Spinner;
class StatusButton;
class ThemedLabel;
class UserDefaults;
class WrappingLabel;

/// The header over the preview: the file name with the adjusted badge, the size and hints
/// line, and the three status buttons. Main thread.
class EditorHeader : public QWidget {
    Q_OBJECT
public:
    explicit EditorHeader(AppModel* model, QWidget* parent = nullptr);

    void setPhoto(const PhotoItem& photo);
    void refreshFromModel();

    ThemedLabel* nameLabel() const { return m_name; }
    EditorBadge* adjustedBadge() const { return m_adjusted; }
    ThemedLabel* sizeLabel() const { return m_size; }
    ThemedLabel* darkLabel() const { return m_dark; }
    ThemedLabel* selectionLabel() const { return m_selection; }
    StatusButton* statusButton(PhotoStatus status) const;

private:
    QPointer<AppModel> m_model;
    std::string m_photoID;
    ThemedLabel* m_name;
    EditorBadge* m_adjusted;
    ThemedLabel* m_size;
    ThemedLabel* m_dark;
    ThemedLabel* m_selection;
    std::array<StatusButton*, 3> m_status {};
};

/// The editor of one photo: the header, the preview and (outside darkroom mode) the bottom
/// panel with the adjustment controls and the photo information, with a splitter above the
/// panel and one between its halves. The two splitters' sizes are kept in the settings under
/// "Norvane.editorBottomPanelHeight" and "Norvane.editorControlsFraction" and read again when
/// the model resets the pane layout. The chosen tab survives a change of photo; the HSL mixer
/// folds. Main thread.
class EditorContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int storeDelayMilliseconds = 250;

    EditorContent(
        AppModel* model, const PhotoItem& photo, UserDefaults& defaults, QWidget* parent = nullptr);
    ~EditorContent() override;

    const PhotoItem& photo() const { return m_photo; }
    /// Shows another photo (a new primary photo): the compare flag, the mixer and the crop
    /// message are reset, the tab stays.
    void setPhoto(const PhotoItem& photo);

    AdjustmentCategory category() const { return m_controls->category(); }
    bool isHSLExpanded() const { return m_controls->isHSLExpanded(); }
    bool showingOriginal() const;
    bool isDark() const;
    std::optional<double> suggestedEV() const;

    double storedBottomPanelHeight() const { return m_storedBottomPanelHeight; }
    double controlsFraction() const { return m_controlsFraction; }
    EditorLayout::PanelHeight panelHeight() const;
    EditorLayout::Split split() const;
    /// Writes the sizes a splitter left pending at once.
    void flushStoredSizes();

    EditorHeader* header() const { return m_header; }
    PreviewArea* preview() const { return m_preview; }
    /// The live crop renderer the preview and the crop tab share.
    CropLiveSession* cropSession() const { return m_cropSession; }
    CropAdjustmentSliders* cropSliders() const { return m_cropSliders; }
    PaneResizeHandle* previewSplitter() const { return m_previewSplitter; }
    QWidget* bottomPanel() const { return m_bottomPanel; }
    AdjustmentControls* adjustmentControls() const { return m_controls; }
    PaneResizeHandle* panelSplitter() const { return m_panelSplitter; }
    PhotoInfoPanel* infoPanel() const { return m_info; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void connectModel();
    void readStoredSizes();
    void scheduleStore();
    void layoutContent();
    void layoutBottomPanel();
    void scheduleRefresh();
    void refreshFromModel();

    QPointer<AppModel> m_model;
    UserDefaults& m_defaults;
    PhotoItem m_photo;
    PhotoEdit m_shownLook;
    CropAdjustment m_shownCrop;
    double m_storedBottomPanelHeight = EditorLayout::defaultBottomPanelHeight;
    double m_controlsFraction = EditorLayout::defaultControlsFraction;

    EditorHeader* m_header;
    CropLiveSession* m_cropSession;
    PreviewArea* m_preview;
    CropAdjustmentSliders* m_cropSliders;
    PaneResizeHandle* m_previewSplitter;
    QWidget* m_bottomPanel;
    AdjustmentControls* m_controls;
    PaneResizeHandle* m_panelSplitter;
    PhotoInfoPanel* m_info;

    QTimer m_storeTimer;
    QTimer m_refreshTimer;
};

/// The right-hand side of the culling page: the editor of the model's primary photo, or a
/// prompt without one (a spinner while the folder is read). Main thread.
class EditorPane : public QWidget {
    Q_OBJECT
public:
    /// The pane sizes are kept in the model's settings.
    explicit EditorPane(AppModel* model, QWidget* parent = nullptr);

    /// Null while no photo is the primary one.
    EditorContent* content() const { return m_content; }
    QWidget* emptyState() const { return m_empty; }
    /// Whether the empty state shows the scanning lines.
    bool showsScanning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QPointer<AppModel> m_model;
    UserDefaults* m_defaults;
    EditorContent* m_content = nullptr;
    QWidget* m_empty;
    QWidget* m_scanningLines;
    QWidget* m_idleLines;
};

} // namespace norvane
