/*
 * Assembles the window's content and keeps it in step with the model. Model signals lead either to
 * updatePage(), which swaps the page widget, or to a sync method that brings overlays, toast,
 * alert or window titles up to date from the model's current state. The constructor connects first
 * and then runs most of these once, so a new view starts out current. What needs a real window,
 * namely the alert and the key monitor, waits for the first showEvent(). The library fraction is
 * held here and written to the settings after a short rest.
 */
#include "ContentView.h"

#include "AlertPresenter.h"
#include "CardOverlay.h"
#include "ContentViewFactories.h"
#include "KeyMonitor.h"
#include "OverlayHost.h"
#include "QtTranslations.h"
#include "StatusBar.h"
#include "ToastView.h"
#include "TopBar.h"
#include "ViewText.h"
#include "WelcomeView.h"

#include "Norvane/controls/Appearance.h"
#include "Norvane/controls/DividerLine.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/model/SettingsKeys.h"

#include "platform/UserDefaults.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace norvane {

using namespace viewtext;

namespace {

    /// The clear layer under the About panel: one click anywhere on it closes the panel.
    class AboutBackdrop : public QWidget {
    public:
        AboutBackdrop(ContentView* root, QWidget* parent)
            : QWidget(parent)
            , m_root(root)
        {
            setAttribute(Qt::WA_NoSystemBackground);
        }

    protected:
        void mousePressEvent(QMouseEvent* event) override
        {
            event->accept();
            m_pressed = event->button() == Qt::LeftButton;
        }
        void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
        void mouseReleaseEvent(QMouseEvent* event) override
        {
            event->accept();
            // The flag is cleared on release whichever button it was, so one press can close the
            // panel at most once.
            if (!std::exchange(m_pressed, false) || event->button() != Qt::LeftButton)
                return;
            // The first call syncs the overlays that hold this backdrop, so the second works from
            // a local pointer and not from the member. The second matters only when the panel was
            // already closed, because setShowAppInfo() then returns before folding the picture.
            if (ContentView* root = m_root) {
                root->setShowAppInfo(false);
                root->setShowPaymentQR(false);
            }
        }

    private:
        QPointer<ContentView> m_root;
        bool m_pressed = false;
    };

    /// The forms of the product name a window of this application may carry as its title.
    bool isProductTitle(const QString& title)
    {
        return title == QLatin1String("Norvane") || title == QLatin1String("norvane")
            || title == QLatin1String("Norvane Photo Culling") || title == t("Norvane");
    }

    double storedLibraryFraction(const UserDefaults& defaults)
    {
        // A missing, infinite or NaN setting gives the default; a finite one is returned as
        // stored, with no range applied here.
        const std::optional<double> stored = defaults.real(settingskeys::editorLibraryFraction);
        if (!stored || !std::isfinite(*stored))
            return ContentView::defaultLibraryFraction;
        return *stored;
    }

} // namespace

ContentView::Page ContentView::pageFor(const AppModel& model)
{
    // The lightbox is tested first, so it wins whether or not a folder is open.
    if (model.isLightboxOpen())
        return Page::lightbox;
    if (!model.folderURL())
        return Page::welcome;
    return Page::culling;
}

ContentView::ContentView(AppModel* model, std::shared_ptr<AlertPresenter> alerts, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_alerts(alerts ? std::move(alerts) : std::make_shared<MessageBoxAlertPresenter>())
{
    // Promises Qt that paintEvent() covers every pixel, which it does by filling the whole rect.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(minimumWidth, minimumHeight);
    setFocusPolicy(Qt::ClickFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new TopBar(
        model, [this] { setShowAppInfo(!m_showAppInfo); }, this);
    column->addWidget(m_topBar);
    column->addWidget(new DividerLine(this));
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);
    column->addWidget(new DividerLine(this));
    m_statusBar = new StatusBar(model, this);
    column->addWidget(m_statusBar);

    // The host and the toast must both exist before setupOverlays(), which registers the toast
    // with the host.
    m_overlays = new OverlayHost(this);
    m_toast = new ToastView(this);
    setupOverlays();

    m_libraryFraction = storedLibraryFraction(m_model->defaults());

    // The lambdas keep any signal argument from landing in the `force` parameter of updatePage().
    connect(model, &AppModel::isLightboxOpenChanged, this, [this] { updatePage(); });
    connect(model, &AppModel::folderURLChanged, this, [this] { updatePage(); });
    // The list compiles only while these signals share one signature; a signal with other
    // parameters needs a connect of its own.
    for (auto signal : { &AppModel::showAutoBrightenConfirmChanged,
             &AppModel::showDeleteOptionsChanged, &AppModel::showExportPanelChanged,
             &AppModel::presetPromptChanged, &AppModel::exportPhaseChanged,
             &AppModel::showExportCancelConfirmChanged, &AppModel::showSettingsChanged })
        connect(model, signal, this, &ContentView::syncOverlays);
    connect(this, &ContentView::showAppInfoChanged, this, &ContentView::syncOverlays);
    connect(model, &AppModel::toastMessageChanged, this, &ContentView::syncToast);
    connect(model, &AppModel::alertChanged, this, &ContentView::syncAlert);
    connect(model, &AppModel::appearanceChanged, this, &ContentView::syncWindowChrome);
    connect(model, &AppModel::languageChanged, this, [this] {
        applyLocale();
        syncWindowChrome();
    });
    connect(model, &AppModel::layoutResetVersionChanged, this,
        [this] { setLibraryFraction(defaultLibraryFraction); });

    // Each start() restarts the wait: changes at 0, 100 and 200 ms lead to a single write at about
    // 450 ms.
    m_libraryFractionSave.setSingleShot(true);
    m_libraryFractionSave.setInterval(250);
    connect(&m_libraryFractionSave, &QTimer::timeout, this, &ContentView::saveLibraryFraction);

    applyLocale();
    updatePage(true);
    // The alert is not synced here, as there may be no window for it yet; showEvent() does that.
    syncOverlays();
    syncToast();
}

ContentView::~ContentView()
{
    // The timer ends with this view, so a waiting write would be lost. The model must still be
    // alive here, because the settings are reached through it.
    if (m_libraryFractionSave.isActive())
        saveLibraryFraction();
    // The content may go while the model lives on (a rebuild): the key monitor goes with it,
    // and an alert shown stays for the content that follows.
    if (m_keyMonitor)
        m_keyMonitor->remove();
}

ContentView* ContentView::of(const QWidget* widget)
{
    // The search begins with the widget itself, so a content view passed in is its own answer.
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (auto* view = qobject_cast<ContentView*>(const_cast<QWidget*>(at)))
            return view;
    }
    return nullptr;
}

void ContentView::setupOverlays()
{
    AppModel* model = m_model;
    // The backdrop names the About panel's layer in place of a condition of its own.
    m_overlays->addBackdrop(aboutBackdrop, aboutPanel,
        [this](QWidget* parent) { return new AboutBackdrop(this, parent); });
    m_overlays->addSlot(
        aboutPanel, [this] { return m_showAppInfo; },
        [this, model](QWidget* parent) { return makeAppInfoPanel(model, this, parent); });
    m_overlays->addSlot(
        autoBrightenCard, [model] { return model->showAutoBrightenConfirm(); },
        [model](QWidget* parent) { return makeAutoBrightenOverlay(model, parent); });
    m_overlays->addSlot(
        deleteCard, [model] { return model->showDeleteOptions(); },
        [model](QWidget* parent) { return makeDeleteOptionsOverlay(model, parent); });
    m_overlays->addSlot(
        exportPanel, [model] { return model->showExportPanel(); },
        [model](QWidget* parent) { return makeExportPanel(model, parent); });
    m_overlays->addSlot(
        presetPrompt, [model] { return model->presetPrompt().has_value(); },
        [model](QWidget* parent) -> QWidget* {
            // Guards the dereference below, in case the prompt is gone by the time the widget is
            // built.
            if (!model->presetPrompt())
                return nullptr;
            return makePresetPromptOverlay(model, *model->presetPrompt(), parent);
        },
        [model] {
            // When one prompt directly replaces another, the condition stays true throughout; only
            // the id tells the two apart.
            return model->presetPrompt() ? q(model->presetPrompt()->id.uuidString()) : QString();
        });
    // Any phase but idle counts, so the overlay's condition holds until the phase returns to idle
    // and not just while files are written.
    m_overlays->addSlot(
        exportProgress, [model] { return model->exportPhase() != ExportPhase::idle; },
        [model](QWidget* parent) { return makeExportProgressOverlay(model, parent); });
    m_overlays->addSlot(
        exportCancelConfirm, [model] { return model->showExportCancelConfirm(); },
        [model](QWidget* parent) { return makeExportCancelConfirmOverlay(model, parent); });
    m_overlays->addSlot(
        settingsPanel, [model] { return model->showSettings(); },
        [model](QWidget* parent) { return makeSettingsPanel(model, parent); });
    m_overlays->addFixed(toastLayer, m_toast);
}

void ContentView::setShowAppInfo(bool show)
{
    if (show == m_showAppInfo)
        return;
    // Stored before anything is emitted, so a slot that reads showAppInfo() already sees the new
    // value. On closing, the picture's signal comes before the panel's.
    m_showAppInfo = show;
    // Closing the panel also folds its tip picture away.
    if (!show)
        setShowPaymentQR(false);
    emit showAppInfoChanged(show);
}

void ContentView::setShowPaymentQR(bool show)
{
    if (show == m_showPaymentQR)
        return;
    m_showPaymentQR = show;
    emit showPaymentQRChanged(show);
}

void ContentView::setLibraryFraction(double fraction)
{
    // NaN never equals itself, so it would count as a change on each call and end up in the
    // settings.
    if (!std::isfinite(fraction))
        return;
    const bool changed = fraction != m_libraryFraction;
    m_libraryFraction = fraction;
    // Started even when the value is unchanged, so a layout reset at 0.35 still writes 0.35.
    m_libraryFractionSave.start();
    if (changed)
        emit libraryFractionChanged(fraction);
}

void ContentView::saveLibraryFraction()
{
    // Stops a waiting write, so a direct call is not followed by a second one with the same value.
    m_libraryFractionSave.stop();
    m_model->defaults().set(settingskeys::editorLibraryFraction, m_libraryFraction);
}

void ContentView::setLibraryCollapsed(bool collapsed)
{
    if (collapsed == m_isLibraryCollapsed)
        return;
    m_isLibraryCollapsed = collapsed;
    emit libraryCollapsedChanged(collapsed);
}

void ContentView::updatePage(bool force)
{
    const Page page = pageFor(*m_model);
    // Going from one folder to another keeps the culling page and its state; a page is rebuilt
    // only when the kind changes, its widget is gone or the caller forces it.
    if (!force && page == m_page && m_pageWidget)
        return;
    m_page = page;
    // The old page goes later: the change that switches pages may come from one of its buttons.
    if (QWidget* old = m_pageWidget) {
        m_pages->removeWidget(old);
        // deleteLater() leaves the old page alive until control returns to the event loop, and
        // removeWidget() does not delete it, so it is hidden meanwhile.
        old->hide();
        old->deleteLater();
    }
    QWidget* widget = nullptr;
    switch (page) {
    case Page::lightbox:
        widget = makeLightboxPage(m_model, m_pages);
        break;
    case Page::welcome:
        widget = new WelcomeView(m_model, m_pages);
        break;
    case Page::culling:
        widget = makeCullingPage(m_model, m_pages);
        break;
    }
    m_pageWidget = widget;
    if (widget) {
        m_pages->addWidget(widget);
        m_pages->setCurrentWidget(widget);
    }
    // Emitted last, so listeners find currentPage() and pageWidget() already in agreement.
    emit pageChanged(page);
}

void ContentView::syncOverlays() { m_overlays->sync(); }

void ContentView::syncToast()
{
    const auto& message = m_model->toastMessage();
    // The text is set before the overlays are synced; no message becomes an empty string.
    m_toast->setMessage(message ? q(*message) : QString());
    m_overlays->sync();
}

void ContentView::syncAlert()
{
    const std::optional<AppAlert>& alert = m_model->alert();
    if (!alert) {
        m_alerts->withdraw();
        return;
    }
    // The box belongs to the window, so it needs one; until then the alert waits.
    if (!m_appeared)
        return;
    const QString key = q(alert->id.uuidString());
    // The presenter can be shared with an earlier content view, so an alert already up is left
    // alone and not opened twice.
    if (m_alerts->presentedKey() == key)
        return;
    // The callback holds the guarded model and the id but not this view, which may have been
    // replaced by the time the alert is answered.
    QPointer<AppModel> model(m_model);
    const Uuid id = alert->id;
    m_alerts->present(window(), key, q(alert->title), q(alert->message), [model, id] {
        // Only the alert that was shown is cleared; a newer one stays.
        if (model && model->alert() && model->alert()->id == id)
            model->setAlert(std::nullopt);
    });
}

void ContentView::applyLocale()
{
    QLocale::setDefault(
        QLocale(m_model->language() == AppLanguage::english ? QStringLiteral("en_US")
                                                            : QStringLiteral("zh_CN")));
    // Qt's own dialogs (the folder chooser) speak the interface language too.
    QtTranslations::apply(m_model->language());
}

void ContentView::syncWindowChrome()
{
    Appearance::apply(m_model->appearance());
    const QString title = t("Norvane");
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Windows with a title of their own, such as a dialog, are left as they are.
        if (isProductTitle(top->windowTitle()) && top->windowTitle() != title)
            top->setWindowTitle(title);
    }
}

void ContentView::installKeyMonitor()
{
    if (m_keyMonitor)
        return;
    QWidget* top = window();
    // A widget has no window handle until its native window is created. Returning with
    // m_keyMonitor still null lets a later call try again.
    if (!top || !top->windowHandle())
        return;
    m_keyMonitor = new KeyMonitor(m_model, this, this);
    m_keyMonitor->install(top->windowHandle());
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again after each hide; the steps below are meant for the first one.
    if (m_appeared)
        return;
    // Must be set before syncAlert() below, which otherwise returns without showing a waiting
    // alert.
    m_appeared = true;
    // Read again because the setting may have changed since construction; this assignment emits no
    // libraryFractionChanged.
    m_libraryFraction = storedLibraryFraction(m_model->defaults());
    syncWindowChrome();
    installKeyMonitor();
    // An alert raised before the window existed is shown over it now.
    syncAlert();
}

void ContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The toast lies outside the column layout, so its geometry has to be set by hand.
    m_toast->setGeometry(rect());
    m_overlays->layoutOverlays();
}

void ContentView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::background()); }

} // namespace norvane
