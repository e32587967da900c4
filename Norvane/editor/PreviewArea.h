#pragma once

#include "AdjustmentControls.h"

#include "model/CropAdjustment.h"
#include "platform/Image.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QMenu;

namespace norvane {

class AppModel;
class CropLiveSession;
class HoldToCompareButton;
class LivePreviewImageHost;
class OrangeSlider;
class Spinner;
class ThemedLabel;

/// The middle of the editor: the current photo as the model rendered it (or, while the compare
/// button is held, without its adjustments) in a rounded well, with a badge at the top left, the
/// quick-zoom capsule at the top right and the toolbar at the bottom (compare, zoom out, zoom
/// slider, zoom in, percentage). The scroll wheel zooms while the pointer is over the area, and
/// the picture has a context menu. Every control keeps the model's zoom within minimumZoom …
/// maximumZoom. A crop drag on the picture runs through the live crop session and is stored
/// once, at its end. Main thread.
class PreviewArea : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumZoom = 0.5;
    static constexpr double maximumZoom = 2.0;
    static constexpr double zoomButtonStep = 0.1;
    static constexpr int liveCropEndDelayMilliseconds = 140;

    enum class Badge { none, original, adjusted };

    /// The picture shown: the base while comparing, else the rendered one, each standing in for
    /// the other while it is missing.
    static Image displayedImage(const Image& rendered, const Image& base, bool showingOriginal);
    static Badge badgeFor(bool showingOriginal, bool hasAdjustments);
    /// The zoom after a wheel movement of `dy` (lines, or points with precise deltas); none when
    /// the movement is too small and the event should pass on.
    static std::optional<double> wheelZoom(double zoom, double dy, bool precise, bool inverted);
    static double clampedZoom(double zoom);
    static bool zoomOutDisabled(double zoom) { return zoom <= 0.5001; }
    static bool zoomInDisabled(double zoom) { return zoom >= 1.9999; }
    /// round(zoom × 100) and "%".
    static QString percentText(double zoom);

    PreviewArea(AppModel* model, CropLiveSession* session, QWidget* parent = nullptr);

    /// Another photo: a new host with a fresh pan, and the compare flag released.
    void setPhotoID(const std::string& photoID);
    void setCategory(AdjustmentCategory category);
    bool showingOriginal() const { return m_showingOriginal; }
    void setShowingOriginal(bool showing);
    /// A modal card, prompt or alert is up, or an export runs: the wheel passes on.
    bool wheelBlocked() const;

    /// Stores the crop reached by a drag on the picture and closes its undo step; the session
    /// ends liveCropEndDelayMilliseconds later unless a new drag has taken it over.
    void commitLiveCrop(const CropAdjustment& crop);

    /// Null while there is no picture to show.
    LivePreviewImageHost* host() const { return m_host; }
    Badge badge() const { return m_badge; }
    HoldToCompareButton* compareButton() const { return m_compare; }
    QAbstractButton* zoomOutButton() const { return m_zoomOut; }
    QAbstractButton* zoomInButton() const { return m_zoomIn; }
    QAbstractButton* quickZoomButton() const { return m_quickZoom; }
    OrangeSlider* zoomSlider() const { return m_slider; }
    ThemedLabel* percentLabel() const { return m_percent; }
    QWidget* toolbar() const { return m_toolbar; }
    Spinner* spinner() const { return m_spinner; }
    QWidget* warning() const { return m_warning; }
    /// The context menu for the picture as it would open now (the caller owns it).
    QMenu* makeContextMenu();
    /// The well's rectangle inside the area's insets.
    QRectF wellRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();
    void refreshZoom();
    void layoutChildren();
    void writeZoom(double zoom);
    void beginSessionFrom(const CropAdjustment& crop);
    void dropHost();

    QPointer<AppModel> m_model;
    QPointer<CropLiveSession> m_session;
    std::string m_photoID;
    AdjustmentCategory m_category = AdjustmentCategory::light;
    bool m_showingOriginal = false;
    Badge m_badge = Badge::none;
    /// Holds the undo key back while a crop drag on the picture runs.
    std::function<void(bool)> m_holdUndoKey;

    LivePreviewImageHost* m_host = nullptr;
    Spinner* m_spinner;
    QWidget* m_warning;
    QWidget* m_badgeView;
    QAbstractButton* m_quickZoom;
    QWidget* m_toolbar;
    HoldToCompareButton* m_compare;
    QAbstractButton* m_zoomOut;
    OrangeSlider* m_slider;
    QAbstractButton* m_zoomIn;
    ThemedLabel* m_percent;
};

} // namespace norvane
