#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace norvane {

class AppModel;
class ColoredTopBarButton;
class ModeTopBarButton;
class Spinner;
class SplitTopBarButton;
class ThemedLabel;
class TopBarButton;

/// The 56-pt strip across the top of the window: the product title (which opens and closes the
/// About panel), the lightbox and darkroom switches, the folder button and caption, the progress
/// of a luminance analysis and the four batch actions. It follows the model's signals; each
/// control calls one model operation. Main thread.
class TopBar : public QWidget {
    Q_OBJECT
public:
    /// Which controls are enabled, shown and highlighted for a model state.
    struct State {
        bool lightboxActive = false;
        bool lightboxDisabled = false;
        bool darkroomActive = false;
        bool darkroomDisabled = false;
        bool openFolderDisabled = false;
        bool captionShown = false;
        bool loadingShown = false;
        bool progressShown = false;
        bool analyzeDisabled = false;
        bool brightenDisabled = false;
        bool deleteDisabled = false;
        bool exportDisabled = false;
        bool operator==(const State&) const = default;
    };
    static State stateFor(const AppModel& model);

    /// `toggleAppInfo` flips the window's About-panel flag.
    TopBar(AppModel* model, std::function<void()> toggleAppInfo, QWidget* parent = nullptr);

    /// Brings every control up to the model's state.
    void refreshFromModel();

    QAbstractButton* titleButton() const { return m_title; }
    ModeTopBarButton* lightboxButton() const { return m_lightbox; }
    ModeTopBarButton* darkroomButton() const { return m_darkroom; }
    TopBarButton* openFolderButton() const { return m_openFolder; }
    ThemedLabel* folderCaption() const { return m_caption; }
    ThemedLabel* loadingCaption() const { return m_loading; }
    QWidget* progressRow() const { return m_progress; }
    ThemedLabel* progressLabel() const { return m_progressText; }
    SplitTopBarButton* analyzeBrightenButton() const { return m_split; }
    ColoredTopBarButton* deleteButton() const { return m_delete; }
    ColoredTopBarButton* exportButton() const { return m_export; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel* m_model;
    QAbstractButton* m_title;
    ModeTopBarButton* m_lightbox;
    ModeTopBarButton* m_darkroom;
    TopBarButton* m_openFolder;
    ThemedLabel* m_caption;
    ThemedLabel* m_loading;
    QWidget* m_progress;
    Spinner* m_spinner;
    ThemedLabel* m_progressText;
    SplitTopBarButton* m_split;
    ColoredTopBarButton* m_delete;
    ColoredTopBarButton* m_export;
};

} // namespace norvane
