#pragma once

#include "CullingPageLayout.h"
#include "PhotoGridThumbnails.h"

#include "model/PhotoFilter.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class QStackedWidget;
class QVariantAnimation;

namespace norvane {

class AppModel;
class ContentView;
class CullingPageDropHint;
class CullingPageEditorArea;
class CullingPageEmptyState;
class CullingPageFilterBar;
class CullingPageScanningState;
class CullingPageToggleButton;
class FilterChip;
class PaneResizeHandle;
class PhotoGrid;
class UserDefaults;

/// The page of an open folder: the library column (the filter chips over the photo grid, or
/// the scanning or empty state), the splitter and the editor beside it. The library can be
/// collapsed to give the editor the whole width. Its width follows libraryWidth() for the
/// library fraction. Inside a ContentView the fraction and the collapse are the root's state
/// (which stores the fraction); on its own the page keeps them itself, storing the fraction
/// under "Norvane.editorLibraryFraction" and putting it back to 0.35 on a pane reset of the
/// model. Files dragged over the page show a hint; dropped photo files go to the model as copies
/// (never as a move, which would let the source delete the original). Main thread.
class CullingPage : public QWidget {
    Q_OBJECT
public:
    static constexpr double defaultLibraryFraction = 0.35;
    static constexpr int collapseMilliseconds = 140;

    enum class Content { scanning, grid, empty };

    /// A page on its own keeps the library fraction in the model's settings; `fetch` loads the
    /// grid's thumbnails (none: the shared image loader).
    explicit CullingPage(
        AppModel* model, QWidget* parent = nullptr, PhotoGridThumbnails::Fetch fetch = {});
    ~CullingPage() override;

    /// What the library column shows below the filter bar now.
    Content content() const;

    double libraryFraction() const;
    static constexpr int storeDelayMilliseconds = 250;

    /// Sets and stores the fraction of the available width the library takes (written after
    /// storeDelayMilliseconds without a further change, and when the page goes).
    void setLibraryFraction(double fraction);
    /// The library width bounds for the page's current width.
    LibraryWidth libraryBounds() const;

    bool isLibraryCollapsed() const;
    /// Hides or shows the library column and the splitter, sliding over collapseMilliseconds.
    void setLibraryCollapsed(bool collapsed, bool animated = true);
    bool isSelectionDropTargeted() const { return m_dropTargeted; }

    /// Puts the editor pane beside the library in place of the empty editor area; the page
    /// takes it over.
    void setEditorPane(QWidget* editor);
    QWidget* editorPane() const { return m_editor; }

    PhotoGrid* photoGrid() const { return m_grid; }
    CullingPageFilterBar* filterBar() const { return m_filterBar; }
    FilterChip* filterChip(PhotoFilter filter) const;
    CullingPageScanningState* scanningState() const { return m_scanning; }
    CullingPageEmptyState* emptyState() const { return m_empty; }
    PaneResizeHandle* splitter() const { return m_splitter; }
    CullingPageToggleButton* collapseButton() const { return m_collapseButton; }
    CullingPageToggleButton* expandButton() const { return m_expandButton; }
    CullingPageDropHint* dropHint() const { return m_dropHint; }
    QWidget* libraryColumn() const { return m_library; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildLibrary(PhotoGridThumbnails::Fetch fetch);
    void connectModel();
    void scheduleRefresh();
    void ensureCurrent() const;
    void refresh();
    void layoutPage();
    void setDropTargeted(bool targeted);
    void restoreStoredFraction();
    void storeFraction();
    void showCollapsed(bool collapsed, bool animated);

    QPointer<AppModel> m_model;
    /// The window root whose state the fraction and the collapse are; none on its own.
    QPointer<ContentView> m_root;
    UserDefaults* m_defaults;

    QWidget* m_library = nullptr;
    CullingPageFilterBar* m_filterBar = nullptr;
    std::array<FilterChip*, 6> m_chips {};
    QStackedWidget* m_stack = nullptr;
    CullingPageScanningState* m_scanning = nullptr;
    CullingPageEmptyState* m_empty = nullptr;
    PhotoGrid* m_grid = nullptr;
    PaneResizeHandle* m_splitter = nullptr;
    QWidget* m_editor = nullptr;
    CullingPageToggleButton* m_collapseButton = nullptr;
    CullingPageToggleButton* m_expandButton = nullptr;
    CullingPageDropHint* m_dropHint = nullptr;

    double m_libraryFraction = defaultLibraryFraction;
    bool m_collapsed = false;
    /// 1 with the library shown, 0 collapsed; in between while sliding.
    double m_expansion = 1;
    QVariantAnimation* m_collapseAnimation = nullptr;
    bool m_dropTargeted = false;

    bool m_dirty = true;
    QTimer m_refreshTimer;
    /// The fraction is written a moment after a drag stops moving, not at every pointer move
    /// (each write rewrites the settings file).
    QTimer m_storeTimer;
};

} // namespace norvane
