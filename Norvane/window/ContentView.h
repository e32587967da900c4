#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QStackedWidget;

namespace norvane {

class AlertPresenter;
class AppModel;
class KeyMonitor;
class OverlayHost;
class StatusBar;
class ToastView;
class TopBar;

/// The content of the window: the main column (top bar, page, status bar) under the modal cards
/// the model calls up, the toast and the alert. It applies the model's appearance and language to
/// the application, keeps the culling page's library width in the settings, and installs the key
/// monitor through which every key reaches the model. It is built from the model's current state,
/// so a new one can replace it at any time (a language change does). Main thread.
class ContentView : public QWidget {
    Q_OBJECT
public:
    enum class Page { lightbox, welcome, culling };
    static Page pageFor(const AppModel& model);

    /// The z-indices of the overlays: a higher one is drawn and hit first.
    enum Layer : int {
        mainColumn = 0,
        aboutBackdrop = 8,
        aboutPanel = 9,
        autoBrightenCard = 10,
        deleteCard = 11,
        exportPanel = 12,
        presetPrompt = 13,
        exportProgress = 14,
        exportCancelConfirm = 15,
        settingsPanel = 16,
        toastLayer = 20,
    };

    static constexpr double defaultLibraryFraction = 0.35;
    static constexpr int minimumWidth = 1120;
    static constexpr int minimumHeight = 720;

    /// `alerts` shows the model's alerts; shared with the content that may replace this one.
    ContentView(AppModel* model, std::shared_ptr<AlertPresenter> alerts, QWidget* parent = nullptr);
    ~ContentView() override;

    /// The content view a widget lies in, or null.
    static ContentView* of(const QWidget* widget);

    AppModel* model() const { return m_model; }

    // View-local state, reset with the content.

    bool showAppInfo() const { return m_showAppInfo; }
    void setShowAppInfo(bool show);
    bool showPaymentQR() const { return m_showPaymentQR; }
    void setShowPaymentQR(bool show);
    /// The live library width of the culling page as a fraction of its width; every change is
    /// stored under "Norvane.editorLibraryFraction".
    double libraryFraction() const { return m_libraryFraction; }
    void setLibraryFraction(double fraction);
    /// Writes the fraction to the settings now (a drag writes it once it rests).
    void saveLibraryFraction();
    bool isLibraryCollapsed() const { return m_isLibraryCollapsed; }
    void setLibraryCollapsed(bool collapsed);

    /// Applies the model's appearance to the application and retitles the windows that carry
    /// the product's name in the current language.
    void syncWindowChrome();
    /// Installs the key monitor on this view's window, once.
    void installKeyMonitor();
    KeyMonitor* keyMonitor() const { return m_keyMonitor; }

    TopBar* topBar() const { return m_topBar; }
    StatusBar* statusBar() const { return m_statusBar; }
    Page currentPage() const { return m_page; }
    QWidget* pageWidget() const { return m_pageWidget; }
    ToastView* toast() const { return m_toast; }
    OverlayHost* overlays() const { return m_overlays; }

signals:
    void showAppInfoChanged(bool show);
    void showPaymentQRChanged(bool show);
    void libraryFractionChanged(double fraction);
    void libraryCollapsedChanged(bool collapsed);
    void pageChanged(norvane::ContentView::Page page);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updatePage(bool force = false);
    void syncOverlays();
    void syncToast();
    void syncAlert();
    void applyLocale();
    void setupOverlays();

    AppModel* m_model;
    std::shared_ptr<AlertPresenter> m_alerts;
    TopBar* m_topBar;
    StatusBar* m_statusBar;
    QStackedWidget* m_pages;
    QPointer<QWidget> m_pageWidget;
    Page m_page = Page::lightbox;
    OverlayHost* m_overlays;
    ToastView* m_toast;
    KeyMonitor* m_keyMonitor = nullptr;
    bool m_appeared = false;

    bool m_showAppInfo = false;
    bool m_showPaymentQR = false;
    double m_libraryFraction = defaultLibraryFraction;
    // A splitter drag moves the fraction on every pointer event; the setting is written once
    // the drag rests (and when the content goes), not an fsync per event.
    QTimer m_libraryFractionSave;
    bool m_isLibraryCollapsed = false;
};

} // namespace norvane
