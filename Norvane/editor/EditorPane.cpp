/*
 * Shows the selected photo's editor, or a scanning or idle message when no photo is selected.
 * EditorPane makes that choice from the model and passes a change of photo to the EditorContent it
 * already has. EditorContent places header, preview and bottom panel by hand and owns the
 * CropLiveSession that the preview and the crop sliders share. Most model signals are gathered by
 * a zero-interval timer into one refresh, which ends the live crop session when light or colour
 * has changed. Pane sizes dragged by the user are kept as given, clamped on each layout and
 * written to the defaults after a delay.
 */
#include "EditorPane.h"

#include "CropAdjustmentSliders.h"
#include "CropLiveSession.h"
#include "EditorBadge.h"
#include "PhotoInfoPanel.h"
#include "PreviewArea.h"

#include "Norvane/controls/Appearance.h"
#include "Norvane/controls/PaneResizeHandle.h"
#include "Norvane/controls/StatusButton.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/model/SettingsKeys.h"
#include "Norvane/window/Spinner.h"
#include "Norvane/window/SymbolView.h"
#include "Norvane/window/ViewText.h"
#include "Norvane/window/WrappingLabel.h"

#include "l10n/L10n.h"
#include "platform/UserDefaults.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    struct StatusSpec {
        const char* title;
        const char* icon;
        ThemeRole color;
        PhotoStatus status;
        const char* shortcut;
    };
    // The position of a row here is also the index of its button in m_status, so building, lookup
    // and refresh all have to walk this same table.
    constexpr std::array<StatusSpec, 3> statusSpecs { {
        { "已选", "checkmark", ThemeRole::pick, PhotoStatus::picked, "1" },
        { "待定", "minus", ThemeRole::neutral, PhotoStatus::undecided, "2" },
        { "废片", "xmark", ThemeRole::reject, PhotoStatus::rejected, "3" },
    } };

    // A stored NaN or infinity is treated as missing, so the caller's value_or() puts the default
    // in its place before the number reaches the layout arithmetic.
    std::optional<double> storedReal(const UserDefaults& defaults, const char* key)
    {
        const std::optional<double> value = defaults.real(key);
        return value && std::isfinite(*value) ? value : std::nullopt;
    }

} // namespace

// Header.

EditorHeader::EditorHeader(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 11, 16, 11);
    row->setSpacing(12);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* title = new QHBoxLayout;
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(7);
    m_name = new ThemedLabel(QString(), 14, FontWeight::semibold, ThemeRole::textPrimary, this);
    m_name->setElideMode(Qt::ElideMiddle);
    title->addWidget(m_name, 0, Qt::AlignVCenter);
    m_adjusted = new EditorBadge(viewtext::t("已调整"), 10, FontWeight::medium, this);
    title->addWidget(m_adjusted, 0, Qt::AlignVCenter);
    title->addStretch(1);
    column->addLayout(title);

    auto* info = new QHBoxLayout;
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(8);
    m_size = new ThemedLabel(QString(), 10.5, FontWeight::regular, ThemeRole::textTertiary, this);
    m_dark
        = new ThemedLabel(viewtext::t("偏暗"), 10.5, FontWeight::regular, ThemeRole::accent, this);
    m_selection = new ThemedLabel(QString(), 10.5, FontWeight::regular, ThemeRole::accent, this);
    auto* nonDestructive = new ThemedLabel(
        viewtext::t("非破坏性编辑"), 10.5, FontWeight::regular, ThemeRole::textTertiary, this);
    for (QWidget* part :
        std::initializer_list<QWidget*> { m_size, m_dark, m_selection, nonDestructive })
        info->addWidget(part);
    info->addStretch(1);
    column->addLayout(info);
    row->addLayout(column, 1);

    auto* statuses = new QHBoxLayout;
    statuses->setContentsMargins(0, 0, 0, 0);
    statuses->setSpacing(6);
    for (std::size_t i = 0; i < statusSpecs.size(); ++i) {
        const StatusSpec& spec = statusSpecs[i];
        const PhotoStatus status = spec.status;
        m_status[i] = new StatusButton(
            viewtext::t(spec.title), QString::fromUtf8(spec.icon), spec.color, false,
            QString::fromUtf8(spec.shortcut),
            [this, status] {
                if (m_model)
                    m_model->setStatus(status);
            },
            this);
        statuses->addWidget(m_status[i], 0, Qt::AlignVCenter);
    }
    row->addLayout(statuses);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

StatusButton* EditorHeader::statusButton(PhotoStatus status) const
{
    for (std::size_t i = 0; i < statusSpecs.size(); ++i) {
        if (statusSpecs[i].status == status)
            return m_status[i];
    }
    return nullptr;
}

void EditorHeader::setPhoto(const PhotoItem& photo)
{
    m_photoID = photo.id;
    m_name->setText(QString::fromStdString(photo.name));
    m_size->setText(QString::fromStdString(L10n::byteCount(photo.fileSize)));
    refreshFromModel();
}

void EditorHeader::refreshFromModel()
{
    if (!m_model)
        return;
    m_adjusted->setVisible(m_model->edit(m_photoID).hasAdjustments());
    m_dark->setVisible(photoIsDark(*m_model, m_photoID));
    const int64_t selected = m_model->selectedCount();
    m_selection->setVisible(selected > 1);
    if (selected > 1)
        m_selection->setText(viewtext::format("选中 %@ 张", { std::to_string(selected) }));
    // An empty optional compares unequal to every status, so without a common status all three
    // buttons go inactive.
    const std::optional<PhotoStatus> common = m_model->selectedCommonStatus();
    for (std::size_t i = 0; i < statusSpecs.size(); ++i)
        m_status[i]->setActive(common == statusSpecs[i].status);
}

// Editor content.

EditorContent::EditorContent(
    AppModel* model, const PhotoItem& photo, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_defaults(defaults)
    , m_photo(photo)
{
    readStoredSizes();
    m_header = new EditorHeader(model, this);
    m_header->setPhoto(photo);
    // Made before the preview and the crop sliders, which are both handed this one session; being
    // a child of this widget, it is destroyed with it.
    m_cropSession = new CropLiveSession(this);
    m_preview = new PreviewArea(model, m_cropSession, this);
    m_preview->setPhotoID(photo.id);

    // The getter reports the clamped height, the one on screen, while the setter keeps the number
    // it is given and leaves clamping to the layout that follows. With a height of 600 and 370
    // stored, the getter gives 320.
    m_previewSplitter = new PaneResizeHandle(PaneResizeHandle::Orientation::horizontal,
        ValueBinding([this] { return panelHeight().height; },
            [this](double height) {
                m_storedBottomPanelHeight = height;
                scheduleStore();
                layoutContent();
            }),
        EditorLayout::minimumPanelHeight, EditorLayout::minimumPanelHeight, false,
        viewtext::t("拖动调整预览与底部面板高度"), this);

    m_bottomPanel = new QWidget(this);
    m_controls = new AdjustmentControls(model, photo.id, m_bottomPanel);
    QWidget* cropPage = m_controls->page(AdjustmentCategory::crop);
    m_cropSliders = new CropAdjustmentSliders(model, photo.id, m_cropSession, cropPage);
    cropPage->layout()->addWidget(m_cropSliders);
    m_preview->setCategory(m_controls->category());
    connect(m_controls, &AdjustmentControls::categoryChanged, this,
        [this](AdjustmentCategory category) {
            m_preview->setCategory(category);
            // The live crop serves the crop page alone; leaving that page lets go of the colour
            // base and drops a frame still rendering.
            if (category != AdjustmentCategory::crop)
                m_cropSession->invalidate();
        });
    if (model) {
        // What refreshFromModel() compares against; without this starting point the first refresh
        // could take the photo's existing edit for a change.
        m_shownLook = model->edit(photo.id).presetSnapshot();
        m_shownCrop = model->edit(photo.id).crop;
    }
    m_panelSplitter = new PaneResizeHandle(PaneResizeHandle::Orientation::vertical,
        ValueBinding([this] { return split().controls; },
            [this](double width) {
                // The width is stored as a share, so the split follows later window resizes: 500
                // of an available 1000 is kept as 0.5. EditorLayout holds the available width at 1
                // or more, so the division never meets zero.
                m_controlsFraction = width / split().available;
                scheduleStore();
                layoutBottomPanel();
            }),
        EditorLayout::minimumControlsWidth, EditorLayout::minimumControlsWidth, true,
        viewtext::t("拖动调整参数区与照片信息宽度"), m_bottomPanel);
    m_info = new PhotoInfoPanel(model, m_bottomPanel);

    m_storeTimer.setSingleShot(true);
    m_storeTimer.setInterval(storeDelayMilliseconds);
    connect(&m_storeTimer, &QTimer::timeout, this, &EditorContent::flushStoredSizes);
    m_refreshTimer.setSingleShot(true);
    // A zero interval fires when control returns to the event loop, so several model signals
    // raised in one turn lead to a single refresh.
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &EditorContent::refreshFromModel);
    connectModel();
    layoutContent();
}

EditorContent::~EditorContent()
{
    // Sizes changed less than the delay ago would be lost with the timer, so they are written now.
    if (m_storeTimer.isActive())
        flushStoredSizes();
}

void EditorContent::connectModel()
{
    AppModel* model = m_model.data();
    if (!model)
        return;
    // Only this photo's changes concern the editor; a slider tick refreshes its row and the
    // badge, nothing is rebuilt.
    connect(model, &AppModel::editChanged, this, [this](const std::string& id) {
        if (id == m_photo.id)
            scheduleRefresh();
    });
    for (auto signal : { &AppModel::editsChanged, &AppModel::selectedPhotoIDsChanged,
             &AppModel::luminanceChanged, &AppModel::copiedEditChanged, &AppModel::photosChanged })
        connect(model, signal, this, &EditorContent::scheduleRefresh);
    connect(model, &AppModel::isDarkroomModeChanged, this, &EditorContent::layoutContent);
    connect(model, &AppModel::layoutResetVersionChanged, this, [this] {
        // The reset wrote the defaults; a size still waiting to be stored must not undo it.
        m_storeTimer.stop();
        readStoredSizes();
        layoutContent();
    });
}

void EditorContent::readStoredSizes()
{
    m_storedBottomPanelHeight = storedReal(m_defaults, settingskeys::editorBottomPanelHeight)
                                    .value_or(EditorLayout::defaultBottomPanelHeight);
    m_controlsFraction = storedReal(m_defaults, settingskeys::editorControlsFraction)
                             .value_or(EditorLayout::defaultControlsFraction);
}

// Starting a running timer begins its wait again, so the defaults are written once the sizes have
// been still for the whole delay, not on each step of a drag.
void EditorContent::scheduleStore() { m_storeTimer.start(); }

void EditorContent::flushStoredSizes()
{
    m_storeTimer.stop();
    m_defaults.set(settingskeys::editorBottomPanelHeight, m_storedBottomPanelHeight);
    m_defaults.set(settingskeys::editorControlsFraction, m_controlsFraction);
}

bool EditorContent::isDark() const { return m_model && photoIsDark(*m_model, m_photo.id); }

std::optional<double> EditorContent::suggestedEV() const
{
    // The qualified name reaches the free function; unqualified, this member would be found first
    // and hide it.
    return m_model ? norvane::suggestedEV(*m_model, m_photo.id) : std::nullopt;
}

EditorLayout::PanelHeight EditorContent::panelHeight() const
{
    return EditorLayout::panelHeight(height(), m_storedBottomPanelHeight);
}

EditorLayout::Split EditorContent::split() const
{
    return EditorLayout::split(width(), m_controlsFraction);
}

void EditorContent::setPhoto(const PhotoItem& photo)
{
    const bool other = photo.id != m_photo.id;
    m_photo = photo;
    m_header->setPhoto(photo);
    // The same ID can come back with new data, for instance after photosChanged; then the header
    // alone is updated, and the session, preview and sliders carry on undisturbed.
    if (!other)
        return;
    // The session's base belongs to the previous photo, so it is ended before the other parts are
    // switched to the new ID.
    m_cropSession->invalidate();
    m_preview->setPhotoID(photo.id);
    m_controls->setHSLExpanded(false);
    m_controls->setPhotoID(photo.id);
    m_cropSliders->setPhotoID(photo.id);
    m_cropSliders->setSaveMessage(QString());
    // Moves the comparison values to the new photo, or the next refresh could see its edit as a
    // change and end a session begun in between.
    if (m_model) {
        m_shownLook = m_model->edit(photo.id).presetSnapshot();
        m_shownCrop = m_model->edit(photo.id).crop;
    }
}

bool EditorContent::showingOriginal() const { return m_preview->showingOriginal(); }

void EditorContent::scheduleRefresh() { m_refreshTimer.start(); }

void EditorContent::refreshFromModel()
{
    m_refreshTimer.stop();
    m_header->refreshFromModel();
    m_controls->refreshFromModel();
    if (m_model) {
        const PhotoEdit edit = m_model->edit(m_photo.id);
        // New light or colour makes the live crop's colour base stale; the crop alone does not.
        const PhotoEdit look = edit.presetSnapshot();
        if (look != m_shownLook) {
            m_shownLook = look;
            m_cropSession->invalidate();
        }
        if (edit.crop != m_shownCrop) {
            m_shownCrop = edit.crop;
            m_cropSliders->setSaveMessage(QString());
        }
    }
    // Comes last, so the sliders read the session and the message as the steps above left them.
    m_cropSliders->refresh();
}

void EditorContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void EditorContent::layoutContent()
{
    const int w = width();
    const int h = height();
    const int headerHeight = m_header->sizeHint().height();
    m_header->setGeometry(0, 0, w, headerHeight);
    const bool darkroom = m_model && m_model->isDarkroomMode();
    m_previewSplitter->setVisible(!darkroom);
    m_bottomPanel->setVisible(!darkroom);
    // Darkroom mode gives the preview all the space below the header. The stored height and
    // fraction stay as they are, so leaving the mode brings back the earlier split.
    if (darkroom) {
        m_preview->setGeometry(0, headerHeight, w, std::max(0, h - headerHeight));
        return;
    }
    const EditorLayout::PanelHeight panel = panelHeight();
    m_previewSplitter->setRange(EditorLayout::minimumPanelHeight, panel.maximum);
    const int panelHeight = static_cast<int>(std::lround(panel.height));
    const int splitter = static_cast<int>(EditorLayout::splitterWidth);
    const int panelTop = h - panelHeight;
    // At a height of 800 with a header 60 high and 370 stored, the panel starts at 430 and the
    // preview gets 430 - 7 - 60 = 363. In a very low window the result would be negative and is
    // held at 0.
    const int previewHeight = std::max(0, panelTop - splitter - headerHeight);
    m_preview->setGeometry(0, headerHeight, w, previewHeight);
    m_previewSplitter->setGeometry(0, panelTop - splitter, w, splitter);
    m_bottomPanel->setGeometry(0, panelTop, w, panelHeight);
    // Comes after the panel's setGeometry(), because it reads the panel's new height and width.
    layoutBottomPanel();
}

void EditorContent::layoutBottomPanel()
{
    const int h = m_bottomPanel->height();
    const EditorLayout::Split s = split();
    m_panelSplitter->setRange(EditorLayout::minimumControlsWidth, s.maximumControls);
    // Below 307 pt the controls keep their 300 and the panel clips them.
    const int controls = static_cast<int>(std::lround(s.controls));
    const int splitter = static_cast<int>(EditorLayout::splitterWidth);
    m_controls->setGeometry(0, 0, controls, h);
    m_panelSplitter->setGeometry(controls, 0, splitter, h);
    // In a panel 1007 wide at the default fraction, the controls take 667 of the available 1000,
    // the handle sits at 667 and the information starts at 674 with 333 left. In a panel narrower
    // than that start, the information's width is held at 0.
    const int infoX = controls + splitter;
    m_info->setGeometry(infoX, 0, std::max(0, m_bottomPanel->width() - infoX), h);
}

// Pane.

EditorPane::EditorPane(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_defaults(&model->defaults())
{
    m_empty = new QWidget(this);
    auto* outer = new QVBoxLayout(m_empty);
    outer->setContentsMargins(30, 30, 30, 30);
    outer->addStretch(1);

    m_scanningLines = new QWidget(m_empty);
    auto* scanning = new QVBoxLayout(m_scanningLines);
    scanning->setContentsMargins(0, 0, 0, 0);
    scanning->setSpacing(12);
    scanning->addWidget(
        new Spinner(Spinner::Size::small, ThemeRole::accent, m_scanningLines), 0, Qt::AlignHCenter);
    auto* reading = new ThemedLabel(viewtext::t("正在读取文件夹…"), 14, FontWeight::medium,
        ThemeRole::textSecondary, m_scanningLines);
    scanning->addWidget(reading, 0, Qt::AlignHCenter);
    auto* soon = new ThemedLabel(viewtext::t("选片列表准备好后，这里会自动打开第一张"), 12,
        FontWeight::regular, ThemeRole::textTertiary, m_scanningLines);
    scanning->addWidget(soon, 0, Qt::AlignHCenter);
    outer->addWidget(m_scanningLines);

    // Both message blocks sit between the two stretches; refresh() hides one of them, and a hidden
    // widget takes no room in the layout, so the other is centred.
    m_idleLines = new QWidget(m_empty);
    auto* idle = new QVBoxLayout(m_idleLines);
    idle->setContentsMargins(0, 0, 0, 0);
    idle->setSpacing(12);
    idle->addWidget(
        new SymbolView(QStringLiteral("photo"), 42, ThemeRole::textTertiary, 0, m_idleLines), 0,
        Qt::AlignHCenter);
    idle->addWidget(new ThemedLabel(viewtext::t("选择一张照片开始调整"), 14, FontWeight::medium,
                        ThemeRole::textSecondary, m_idleLines),
        0, Qt::AlignHCenter);
    auto* hint = new WrappingLabel(
        viewtext::t("在左侧点选照片；Ctrl+点击可多选，Ctrl+A 选中当前筛选下全部照片。"), 12,
        FontWeight::regular, ThemeRole::textTertiary, m_idleLines);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setMaximumTextWidth(320);
    idle->addWidget(hint);
    outer->addWidget(m_idleLines);
    outer->addStretch(1);

    if (model) {
        for (auto signal : { &AppModel::selectedPhotoIDChanged, &AppModel::photosChanged,
                 &AppModel::isScanningFolderChanged })
            connect(model, signal, this, &EditorPane::refresh);
    }
    // paintEvent() takes the colour from Theme on each paint, so a repaint is enough after a
    // scheme change.
    connect(&Appearance::instance(), &Appearance::schemeChanged, this, [this] { update(); });
    refresh();
}

// isVisibleTo() asks whether the lines would show if the pane did, so the answer holds even while
// the pane itself is off screen.
bool EditorPane::showsScanning() const { return !m_content && m_scanningLines->isVisibleTo(this); }

void EditorPane::refresh()
{
    const std::optional<PhotoItem> photo
        = m_model ? m_model->selectedPhoto() : std::optional<PhotoItem>();
    if (!photo) {
        // The content's destructor writes sizes still waiting to be stored, and the crop session
        // goes with its parent, so its late frames are dropped. Deleting null does nothing, so a
        // repeated refresh without a photo is allowed.
        delete m_content;
        m_content = nullptr;
        const bool scanning = m_model && m_model->isScanningFolder();
        m_scanningLines->setVisible(scanning);
        m_idleLines->setVisible(!scanning);
        m_empty->show();
        m_empty->setGeometry(rect());
        return;
    }
    m_empty->hide();
    if (!m_content) {
        m_content = new EditorContent(m_model.data(), *photo, *m_defaults, this);
        m_content->setGeometry(rect());
        // A child made after its parent is on screen stays hidden until it is shown explicitly.
        m_content->show();
    } else {
        m_content->setPhoto(*photo);
    }
}

void EditorPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_empty->setGeometry(rect());
    // The pane has no layout, so both the message and the content are resized by hand; the content
    // is null while no photo is selected.
    if (m_content)
        m_content->setGeometry(rect());
}

void EditorPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::panel());
}

} // namespace norvane
