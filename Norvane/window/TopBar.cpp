/*
 * Builds the row of controls once, in the constructor; after that their state changes but none is
 * added or removed. Data flows in one direction: a model signal calls refreshFromModel(), which
 * gets a plain State from stateFor() and copies its flags to the widgets, reading the folder name
 * and the progress counts straight from the model. A click goes the other way, through a lambda
 * into the model, and shows in the bar when the model signals the change. The title alone bypasses
 * the model and calls the function passed to the constructor.
 */
#include "TopBar.h"

#include "Spinner.h"
#include "ViewText.h"

#include "Norvane/controls/ColoredTopBarButton.h"
#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Icons.h"
#include "Norvane/controls/ModeTopBarButton.h"
#include "Norvane/controls/SplitTopBarButton.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/controls/TopBarButton.h"
#include "Norvane/model/AppModel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace norvane {

using namespace viewtext;

namespace {

    // Shared by sizeHint() and paintEvent() of the title button, which must add up the same
    // measures in the same order.
    constexpr double titleIconPoints = 19;
    constexpr double titlePoints = 15;
    constexpr double chevronPoints = 8;
    constexpr double titleSpacing = 7;
    constexpr double titleTrailing = 4;

    /// The product title: aperture symbol, name and a small chevron, one button over the whole
    /// row. A quick second click counts as a click.
    class ProductTitleButton : public QAbstractButton {
    public:
        explicit ProductTitleButton(QWidget* parent)
            : QAbstractButton(parent)
        {
            // Without focus a click on the title leaves keyboard input with the widget that had
            // it.
            setFocusPolicy(Qt::NoFocus);
            setText(t("Norvane"));
            setToolTip(t("Norvane · 应用信息"));
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            setCursor(Qt::ArrowCursor);
        }

        // Sums icon, gap, name, gap, chevron and trailing room, the path that `x` takes in
        // paintEvent(). Both dimensions round up, so a fraction of a pixel never cuts the row; the
        // Fixed policy keeps a layout from stretching it.
        QSize sizeHint() const override
        {
            const double width = Icons::boxSize(titleIconPoints) + titleSpacing
                + Fonts::textWidth(text(), titlePoints, FontWeight::bold) + titleSpacing
                + Icons::boxSize(chevronPoints) + titleTrailing;
            const double height
                = std::max(Icons::boxSize(titleIconPoints), Fonts::lineHeight(titlePoints));
            return { static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)) };
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            const double midY = height() / 2.0;
            double x = 0;
            const double iconBox = Icons::boxSize(titleIconPoints);
            Icons::paint(painter, QRectF(x, midY - iconBox / 2, iconBox, iconBox),
                "camera.aperture", titleIconPoints, Theme::accent());
            x += iconBox + titleSpacing;
            const double textWidth = Fonts::textWidth(text(), titlePoints, FontWeight::bold);
            const double lineHeight = Fonts::lineHeight(titlePoints);
            painter.setPen(Theme::textPrimary());
            // One extra unit of width absorbs rounding between measuring and drawing. `x` then
            // advances by the measured width alone, so the chevron stays where sizeHint() counted
            // it.
            Fonts::drawText(painter, QRectF(x, midY - lineHeight / 2, textWidth + 1, lineHeight),
                Qt::AlignLeft | Qt::AlignVCenter, text(), titlePoints, FontWeight::bold);
            x += textWidth + titleSpacing;
            const double chevronBox = Icons::boxSize(chevronPoints);
            Icons::paint(painter, QRectF(x, midY - chevronBox / 2, chevronBox, chevronBox),
                "chevron.down", chevronPoints, Theme::textTertiary());
        }

        // Qt delivers the second press of a quick pair as a double-click event. Treated as a
        // press, it lets the following release emit clicked() again, so two quick clicks toggle
        // the panel twice.
        void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    };

    /// The 1 × 20 rule after the title.
    class Rule : public QWidget {
    public:
        explicit Rule(QWidget* parent)
            : QWidget(parent)
        {
            setFixedSize(1, 20);
        }

    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::border()); }
    };

    // Matches the measurements against the ids of the current photos, since a non-empty result
    // alone does not show that a listed photo has one. It stops at the first match and returns
    // false for an empty photo list.
    bool anyPhotoMeasured(const AppModel& model)
    {
        const auto& luminance = model.luminance();
        if (luminance.empty())
            return false;
        for (const PhotoItem& photo : model.photos()) {
            if (luminance.contains(photo.id))
                return true;
        }
        return false;
    }

} // namespace

// Reads the model and changes nothing, so it can be called at any time and its results compared
// with ==.
TopBar::State TopBar::stateFor(const AppModel& model)
{
    State state;
    const bool exporting = model.isExporting();
    const bool noPhotos = model.photos().empty();
    const bool hasFolder = model.folderURL().has_value();
    // Only analysing and brightening wait for all three activities. During an analysis of 5
    // photos, for example, analyzeDisabled is true while deleteDisabled and exportDisabled stay
    // false; an export blocks all four.
    const bool busy = model.isScanningFolder() || model.isAnalyzingLuminance() || exporting;
    state.lightboxActive = model.isLightboxOpen();
    state.lightboxDisabled = exporting;
    // An open lightbox takes precedence, so the two switches are never highlighted together, even
    // when darkroom mode is still on in the model.
    state.darkroomActive = model.isDarkroomMode() && !model.isLightboxOpen();
    state.darkroomDisabled = !hasFolder || exporting;
    state.openFolderDisabled = exporting;
    state.captionShown = hasFolder;
    state.loadingShown = hasFolder && model.isScanningFolder();
    state.progressShown = model.isAnalyzingLuminance();
    state.analyzeDisabled = noPhotos || busy;
    // The photo scan stands last so that short-circuiting skips it when there are no photos or the
    // model is busy.
    state.brightenDisabled = noPhotos || busy || !anyPhotoMeasured(model);
    state.deleteDisabled = noPhotos || exporting;
    state.exportDisabled = noPhotos || exporting;
    return state;
}

// The model pointer is kept and captured by the button lambdas without ownership, so the model
// must outlive the bar's use of it.
TopBar::TopBar(AppModel* model, std::function<void()> toggleAppInfo, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    // Tells Qt not to clear the background first, which obliges paintEvent() to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);

    m_title = new ProductTitleButton(this);
    connect(m_title, &QAbstractButton::clicked, this, [toggleAppInfo] {
        // Calling an empty std::function would throw, so a bar built without a toggle ignores the
        // click.
        if (toggleAppInfo)
            toggleAppInfo();
    });
    row->addWidget(m_title);
    row->addWidget(new Rule(this));

    m_lightbox = new ModeTopBarButton(
        t("灯箱"), "photo.on.rectangle", false, false, false, false,
        [model] { model->toggleLightbox(); }, this);
    m_lightbox->setToolTip(t("已打开过的文件夹都在这里；只接受拖入文件夹"));
    row->addWidget(m_lightbox);

    m_darkroom = new ModeTopBarButton(
        t("暗房"), "film", false, true, true, false, [model] { model->toggleDarkroom(); }, this);
    m_darkroom->setToolTip(t("隐藏底部调节栏和照片信息，把空间留给大图"));
    row->addWidget(m_darkroom);

    m_openFolder = new TopBarButton(
        t("打开文件夹"), "folder", false, false, [model] { model->openFolderPanel(); }, this);
    row->addWidget(m_openFolder);

    m_caption = new ThemedLabel(QString(), 12, FontWeight::medium, ThemeRole::textSecondary, this);
    // Eliding in the middle keeps both the start and the end of a long folder name readable within
    // the 200 maximum.
    m_caption->setElideMode(Qt::ElideMiddle);
    m_caption->setMaximumWidth(200);
    m_caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_caption);

    m_loading
        = new ThemedLabel(t("读取中…"), 11, FontWeight::regular, ThemeRole::textTertiary, this);
    m_loading->setElideMode(Qt::ElideNone);
    m_loading->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_loading);

    // Takes up the free width, which pushes the progress row and the batch actions to the right
    // end. The 8 is a preferred width, not a minimum.
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // Spinner and text share one container, so a single setVisible() shows or hides both, and a
    // hidden row takes no room in the bar.
    m_progress = new QWidget(this);
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(7);
    m_spinner = new Spinner(Spinner::Size::small, ThemeRole::accent, m_progress);
    progressRow->addWidget(m_spinner);
    m_progressText
        = new ThemedLabel(QString(), 11, FontWeight::regular, ThemeRole::textSecondary, m_progress);
    m_progressText->setElideMode(Qt::ElideNone);
    progressRow->addWidget(m_progressText);
    row->addWidget(m_progress);

    SplitTopBarButton::Segment analyze { t("分析"), "chart.bar.xaxis",
        t("分析当前文件夹的亮度；结果会缓存，下次打开不重复分析"), true,
        [model] { model->analyzeLuminance(); } };
    SplitTopBarButton::Segment brighten { t("提亮"), "wand.and.stars",
        t("将已分析出的偏暗照片批量提亮（+0.6 到 +1.0 EV）"), true,
        [model] { model->requestAutoBrighten(); } };
    m_split = new SplitTopBarButton(analyze, brighten, this);
    row->addWidget(m_split);

    m_delete = new ColoredTopBarButton(
        t("删除废片"), "trash", ThemeRole::deleteRed, true,
        [model] { model->requestDeleteRejected(); }, this);
    m_delete->setToolTip(t("删除选中的废片（Backspace）"));
    row->addWidget(m_delete);

    m_export = new ColoredTopBarButton(
        t("导出照片"), "square.and.arrow.up", ThemeRole::exportGreen, true,
        [model] { model->openExportPanel(ExportScope::selected); }, this);
    m_export->setToolTip(t("导出当前选中的照片；设置 JPG/PNG 和四档质量"));
    row->addWidget(m_export);

    // A model value read by stateFor() or refreshFromModel() needs its change signal in this list,
    // or the bar stays stale until another signal arrives. The braced list compiles only while the
    // signals have the same member-pointer type; one with other parameters needs its own
    // connect().
    for (auto signal : { &AppModel::isLightboxOpenChanged, &AppModel::isDarkroomModeChanged,
             &AppModel::isExportingChanged, &AppModel::folderURLChanged,
             &AppModel::folderNameChanged, &AppModel::isScanningFolderChanged,
             &AppModel::isAnalyzingLuminanceChanged, &AppModel::analysisDoneChanged,
             &AppModel::analysisTotalChanged, &AppModel::photosChanged,
             &AppModel::luminanceChanged })
        connect(model, signal, this, &TopBar::refreshFromModel);
    // The signals report later changes only, so the first state has to be fetched here.
    refreshFromModel();
}

// Sets everything again whichever signal fired, so the order in which signals arrive does not
// matter.
void TopBar::refreshFromModel()
{
    const State state = stateFor(*m_model);
    m_lightbox->setActive(state.lightboxActive);
    m_lightbox->setEnabled(!state.lightboxDisabled);
    m_darkroom->setActive(state.darkroomActive);
    // darkroomActive already merges both modes, so the button gets the lightbox flag separately,
    // straight from the model.
    m_darkroom->setLightboxIsOpen(m_model->isLightboxOpen());
    m_darkroom->setEnabled(!state.darkroomDisabled);
    m_openFolder->setEnabled(!state.openFolderDisabled);

    m_caption->setText(q(m_model->folderName()));
    m_caption->setVisible(state.captionShown);
    m_loading->setVisible(state.loadingShown);

    // Updated even while the row is hidden, so it appears with current numbers, such as 3/10 for 3
    // done of 10.
    m_progressText->setText(format(
        "分析亮度 %@/%@", { count(m_model->analysisDone()), count(m_model->analysisTotal()) }));
    m_progress->setVisible(state.progressShown);

    // The halves are enabled independently: photos without measurements allow analysing but not
    // brightening.
    m_split->leftButton()->setEnabled(!state.analyzeDisabled);
    m_split->rightButton()->setEnabled(!state.brightenDisabled);
    m_delete->setEnabled(!state.deleteDisabled);
    m_export->setEnabled(!state.exportDisabled);
}

// The width comes from the layout; the height repeats the fixed 56 set in the constructor.
QSize TopBar::sizeHint() const { return { QWidget::sizeHint().width(), 56 }; }

void TopBar::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::panel()); }

} // namespace norvane
