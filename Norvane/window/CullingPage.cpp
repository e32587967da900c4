/*
 * Lays out and runs the photo culling page, a collapsible library column beside an editor. Model
 * signals only mark the page dirty and start a zero-interval timer; refresh() then updates the
 * chips and the stacked states, and content() and filterChip() force it early. Size, fraction and
 * collapse changes end in layoutPage(), which places the page's direct children. Fraction and
 * collapse live in the ContentView when there is one, otherwise in members here, with delayed
 * writes to the settings. Drags are taken as copies and handed to the model.
 */
#include "CullingPage.h"

#include "ContentView.h"
#include "CullingPageParts.h"
#include "PhotoGrid.h"
#include "ViewText.h"

#include "Norvane/controls/Appearance.h"
#include "Norvane/controls/DividerLine.h"
#include "Norvane/controls/FilterChip.h"
#include "Norvane/controls/PaneResizeHandle.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/editor/EditorPane.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/model/MimeDropReader.h"
#include "Norvane/model/SettingsKeys.h"

#include "platform/UserDefaults.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    /// Whether a drag offers a file location at all (what it names is the model's to judge) as
    /// a copy. Only a copy is ever taken: a move would let the source delete the original file.
    bool offersFileCopy(const QDropEvent& event)
    {
        const QMimeData* mime = event.mimeData();
        if (!mime || !mime->hasUrls() || !(event.possibleActions() & Qt::CopyAction))
            return false;
        // One local file among the URLs is enough; a drag holding only web links is turned down.
        const QList<QUrl> urls = mime->urls();
        return std::any_of(
            urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
    }

    /// The library column: the window background behind the filter bar and the states.
    class LibraryColumn : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), Theme::background());
        }
    };

} // namespace

// `model` must not be null, as its settings are taken in the initializer list. The order of the
// body matters: layoutPage() uses the library, splitter, editor, both buttons and the drop hint
// without checking them, so all of them are created before the first signal is connected and
// before the closing refresh() and layoutPage().
CullingPage::CullingPage(AppModel* model, QWidget* parent, PhotoGridThumbnails::Fetch fetch)
    : QWidget(parent)
    , m_model(model)
    , m_root(ContentView::of(parent))
    , m_defaults(&model->defaults())
{
    // A click on the page takes the focus, so that a value field being typed in commits.
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);

    buildLibrary(std::move(fetch));

    // The binding trades widths for fractions: with 1200 available, a drag to 480 is stored as
    // 0.4. The limits given here are only the starting range; layoutPage() replaces them with
    // those of the current page width.
    m_splitter = new PaneResizeHandle(PaneResizeHandle::Orientation::vertical,
        ValueBinding([this] { return libraryBounds().width; },
            [this](double width) { setLibraryFraction(width / libraryBounds().available); }),
        LibraryWidth::minimum, LibraryWidth::maximum, true,
        viewtext::t("拖动调整选片列表与编辑区宽度"), this);

    m_editor = new EditorPane(m_model.data(), this);

    m_collapseButton = new CullingPageToggleButton(
        "chevron.left", viewtext::t("收起选片栏"), [this] { setLibraryCollapsed(true); }, this);
    m_expandButton = new CullingPageToggleButton(
        "chevron.right", viewtext::t("展开选片栏"), [this] { setLibraryCollapsed(false); }, this);
    m_expandButton->hide();

    m_dropHint = new CullingPageDropHint(this);
    m_dropHint->hide();

    m_collapseAnimation = new QVariantAnimation(this);
    m_collapseAnimation->setDuration(collapseMilliseconds);
    m_collapseAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(
        m_collapseAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_expansion = value.toDouble();
            layoutPage();
        });

    if (m_root) {
        connect(m_root, &ContentView::libraryFractionChanged, this, [this] { layoutPage(); });
        connect(m_root, &ContentView::libraryCollapsedChanged, this,
            [this](bool collapsed) { showCollapsed(collapsed, true); });
        // Read directly instead of through showCollapsed(), so a page built while the library is
        // collapsed starts that way without a slide.
        m_collapsed = m_root->isLibraryCollapsed();
        m_expansion = m_collapsed ? 0 : 1;
    } else {
        restoreStoredFraction();
    }

    m_storeTimer.setSingleShot(true);
    m_storeTimer.setInterval(storeDelayMilliseconds);
    connect(&m_storeTimer, &QTimer::timeout, this, &CullingPage::storeFraction);

    // A zero-interval single shot fires once control is back in the event loop, so a burst of
    // model signals costs one refresh.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { ensureCurrent(); });
    connectModel();
    connect(&Appearance::instance(), &Appearance::schemeChanged, this, [this] { update(); });
    refresh();
    layoutPage();
}

CullingPage::~CullingPage()
{
    // A fraction set within the last storeDelayMilliseconds is still waiting to be written and
    // would be lost here. Under a root the timer is never started, so the page writes nothing.
    if (m_storeTimer.isActive())
        storeFraction();
}

void CullingPage::storeFraction()
{
    m_storeTimer.stop();
    m_defaults->set(settingskeys::editorLibraryFraction, m_libraryFraction);
}

void CullingPage::buildLibrary(PhotoGridThumbnails::Fetch fetch)
{
    m_library = new LibraryColumn(this);
    auto* column = new QVBoxLayout(m_library);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_filterBar = new CullingPageFilterBar(m_library);
    // The cast is unchecked: it relies on the filter bar's constructor giving its row a
    // QHBoxLayout.
    auto* chips = static_cast<QHBoxLayout*>(m_filterBar->row()->layout());
    // m_chips has a fixed six slots, and refresh() walks it by the same index. allPhotoFilters
    // must therefore keep exactly that length: a longer list would write past the array, a shorter
    // one would leave null chips.
    for (std::size_t i = 0; i < allPhotoFilters.size(); ++i) {
        const PhotoFilter filter = allPhotoFilters[i];
        // The chip starts without a parent and is adopted by the row when the layout takes it. A
        // click changes only the model's filter; the selected look comes back through
        // filterChanged and refresh().
        m_chips[i] = new FilterChip(filter, 0, false, [this, filter] {
            if (m_model)
                m_model->setFilter(filter);
        });
        chips->addWidget(m_chips[i]);
    }
    chips->addStretch(1);
    column->addWidget(m_filterBar);
    column->addWidget(new DividerLine(m_library));

    m_stack = new QStackedWidget(m_library);
    m_scanning = new CullingPageScanningState(m_stack);
    m_grid = new PhotoGrid(m_model.data(), m_stack, std::move(fetch));
    m_empty = new CullingPageEmptyState(
        [this] {
            if (m_model)
                m_model->setFilter(PhotoFilter::all);
        },
        m_stack);
    m_stack->addWidget(m_scanning);
    m_stack->addWidget(m_grid);
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);
}

void CullingPage::connectModel()
{
    AppModel* model = m_model.data();
    if (!model)
        return;
    // One loop can connect these because the signals share a signature; editChanged carries a
    // string and needs its own lambda.
    for (auto signal : { &AppModel::isScanningFolderChanged, &AppModel::photosChanged,
             &AppModel::filterChanged, &AppModel::editsChanged, &AppModel::luminanceChanged,
             &AppModel::isAnalyzingLuminanceChanged })
        connect(model, signal, this, &CullingPage::scheduleRefresh);
    connect(model, &AppModel::editChanged, this, [this](const std::string&) { scheduleRefresh(); });
    // The root resets its own fraction; a page on its own does it here.
    connect(model, &AppModel::layoutResetVersionChanged, this, [this] {
        if (!m_root)
            setLibraryFraction(defaultLibraryFraction);
    });
}

void CullingPage::restoreStoredFraction()
{
    const std::optional<double> stored = m_defaults->real(settingskeys::editorLibraryFraction);
    // A missing, infinite or NaN value falls back to the default. A finite value outside 0 to 1 is
    // kept, since LibraryWidth::forPage() clamps the resulting width anyway.
    m_libraryFraction = stored && std::isfinite(*stored) ? *stored : defaultLibraryFraction;
}

void CullingPage::scheduleRefresh()
{
    m_dirty = true;
    m_refreshTimer.start();
}

void CullingPage::ensureCurrent() const
{
    // Lets a caller that has just changed the model read the new state without waiting for the
    // event loop. The getters are const, hence the cast.
    if (m_dirty)
        const_cast<CullingPage*>(this)->refresh();
}

void CullingPage::refresh()
{
    // Clearing the flag and stopping the timer first means a refresh forced by a getter also uses
    // up the pending one.
    m_dirty = false;
    m_refreshTimer.stop();
    if (!m_model)
        return;
    const PhotoFilter current = m_model->filter();
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setCount(m_model->count(allPhotoFilters[i]));
        m_chips[i]->setSelected(allPhotoFilters[i] == current);
    }

    // The order decides what shows: a running scan hides even photos already in the grid, then a
    // filled grid wins, and the empty state is left for last.
    if (m_model->isScanningFolder()) {
        m_stack->setCurrentWidget(m_scanning);
        return;
    }
    if (!m_grid->photos().empty()) {
        m_stack->setCurrentWidget(m_grid);
        return;
    }
    const auto& luminance = m_model->luminance();
    const auto& photos = m_model->photos();
    // Looks at all photos of the model, not the filtered ones. One measured photo is enough for
    // the dark filter to say that nothing matches; with no photos at all this is false.
    const bool anyMeasured = std::any_of(photos.begin(), photos.end(),
        [&](const PhotoItem& photo) { return luminance.contains(photo.id); });
    m_empty->setState(
        CullingEmptyState::forFilter(current, m_model->isAnalyzingLuminance(), anyMeasured));
    m_stack->setCurrentWidget(m_empty);
}

CullingPage::Content CullingPage::content() const
{
    ensureCurrent();
    if (m_stack->currentWidget() == m_scanning)
        return Content::scanning;
    if (m_stack->currentWidget() == m_grid)
        return Content::grid;
    return Content::empty;
}

FilterChip* CullingPage::filterChip(PhotoFilter filter) const
{
    ensureCurrent();
    for (std::size_t i = 0; i < allPhotoFilters.size(); ++i) {
        if (allPhotoFilters[i] == filter)
            return m_chips[i];
    }
    return nullptr;
}

double CullingPage::libraryFraction() const
{
    return m_root ? m_root->libraryFraction() : m_libraryFraction;
}

bool CullingPage::isLibraryCollapsed() const
{
    return m_root ? m_root->isLibraryCollapsed() : m_collapsed;
}

LibraryWidth CullingPage::libraryBounds() const
{
    // The stored fraction itself stays unclamped, so a width lost to a narrow window returns. With
    // 0.4, a page 907 wide gives the minimum 380, and widening it to 1207 gives 480 again.
    return LibraryWidth::forPage(width(), libraryFraction());
}

void CullingPage::setLibraryFraction(double fraction)
{
    if (!std::isfinite(fraction))
        return;
    // No layout or timer here: the root's libraryFractionChanged leads back to layoutPage().
    if (m_root) {
        m_root->setLibraryFraction(fraction);
        return;
    }
    if (fraction != m_libraryFraction) {
        m_libraryFraction = fraction;
        layoutPage();
    }
    // Each call restarts the wait, so a drag is written once, after it rests.
    m_storeTimer.start();
}

void CullingPage::setLibraryCollapsed(bool collapsed, bool animated)
{
    if (m_root) {
        // The root announces the change, which slides the column here.
        m_root->setLibraryCollapsed(collapsed);
        if (!animated)
            showCollapsed(collapsed, false);
        return;
    }
    showCollapsed(collapsed, animated);
}

void CullingPage::showCollapsed(bool collapsed, bool animated)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    const double target = collapsed ? 0.0 : 1.0;
    m_collapseAnimation->stop();
    // A hidden page has no slide to show and jumps straight to the end position.
    if (!animated || !isVisible()) {
        m_expansion = target;
        layoutPage();
        return;
    }
    // Starting from the current expansion lets a reversal halfway through continue from where the
    // column stands instead of jumping.
    m_collapseAnimation->setStartValue(m_expansion);
    m_collapseAnimation->setEndValue(target);
    m_collapseAnimation->start();
    layoutPage();
}

void CullingPage::setEditorPane(QWidget* editor)
{
    if (!editor || editor == m_editor)
        return;
    // The old pane is destroyed at once, so pointers taken earlier from editorPane() must not be
    // used after this call.
    delete m_editor;
    m_editor = editor;
    m_editor->setParent(this);
    m_editor->show();
    // A newly added child lies on top of its siblings; lowering it keeps the toggle buttons and
    // the drop hint above the editor.
    m_editor->lower();
    layoutPage();
}

// Places everything from the page size, the fraction and m_expansion. A page 1207 wide at 0.4 has
// a library of 480, the splitter at 480 and the editor from 487, 720 wide. At expansion 0.25 the
// column stands at -365 (0.75 of 487, rounded) and the editor starts at 122. At 0 the column and
// splitter are hidden and the editor starts at 0.
void CullingPage::layoutPage()
{
    const int pageWidth = width();
    const int pageHeight = height();
    const LibraryWidth bounds = libraryBounds();
    const int library = static_cast<int>(std::lround(bounds.width));
    const int splitter = static_cast<int>(LibraryWidth::splitterWidth);
    // Collapsing slides the column out to the left and lets the editor follow.
    const int libraryX = static_cast<int>(std::lround(-(1.0 - m_expansion) * (library + splitter)));
    const bool libraryShown = m_expansion > 0;

    m_library->setVisible(libraryShown);
    m_splitter->setVisible(libraryShown);
    if (libraryShown) {
        m_library->setGeometry(libraryX, 0, library, pageHeight);
        m_splitter->setGeometry(libraryX + library, 0, splitter, pageHeight);
        m_splitter->setRange(bounds.lower, bounds.upper);
    }
    const int editorX = libraryShown ? libraryX + library + splitter : 0;
    // On a tiny page the library and splitter can exceed the page: at width 5 the editor would
    // start at 8, so its width is held at 0.
    m_editor->setGeometry(editorX, 0, std::max(0, pageWidth - editorX), pageHeight);

    const int buttonY = (pageHeight - m_collapseButton->height()) / 2;
    // The button widget is larger than its capsule by the shadow margin; taking the margin off
    // puts the visible capsule 1 pixel from the edge.
    const int edgeInset = 1 - CullingPageToggleButton::shadowMargin;
    m_collapseButton->setVisible(libraryShown && !m_collapsed);
    m_collapseButton->move(libraryX + edgeInset, buttonY);
    // Follows m_collapsed, not the expansion, so the buttons swap as soon as a slide begins, and
    // this one rides on the editor's moving edge.
    m_expandButton->setVisible(m_collapsed);
    m_expandButton->move(editorX + edgeInset, buttonY);
    m_collapseButton->raise();
    m_expandButton->raise();

    m_dropHint->setGeometry(rect());
    m_dropHint->raise();
}

void CullingPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPage();
}

void CullingPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background());
}

void CullingPage::setDropTargeted(bool targeted)
{
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    m_dropHint->setVisible(targeted);
    if (targeted)
        m_dropHint->raise();
}

void CullingPage::dragEnterEvent(QDragEnterEvent* event)
{
    if (!offersFileCopy(*event)) {
        event->ignore();
        return;
    }
    // Set explicitly because accepting the proposed action could take a move.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setDropTargeted(true);
}

void CullingPage::dragMoveEvent(QDragMoveEvent* event)
{
    if (!offersFileCopy(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CullingPage::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(false);
    event->accept();
}

void CullingPage::dropEvent(QDropEvent* event)
{
    // A drop arrives in place of a leave event, so the hint has to be cleared here, also when the
    // drop is then refused.
    setDropTargeted(false);
    if (!offersFileCopy(*event)) {
        event->ignore();
        return;
    }
    // Accepted as a copy whatever the model then decides: it adds what it can and tells in an
    // alert what it refuses.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (m_model)
        m_model->handleDrop(MimeDropReader::items(*event->mimeData()), false);
}

} // namespace norvane
