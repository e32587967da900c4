/*
 * Maps the model to one of four states and shows the widgets of that state, with the fixed hints
 * at the right. The constructor builds the widgets for all states once; after that each of the
 * connected model signals leads to refreshFromModel, which reads the state afresh and only
 * switches visibility and texts. The text getters read the labels back, so they report what was
 * last set rather than the model's present state.
 */
#include "StatusBar.h"

#include "Spinner.h"
#include "SymbolView.h"
#include "ViewText.h"

#include "Norvane/controls/Theme.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace norvane {

using namespace viewtext;

namespace {

    constexpr double textPoints = 10.5;
    constexpr const char* hintKey
        = "↑↓←→ 切换   1/2/3 标记   Ctrl+点击多选   Ctrl+A 全选   "
          "Ctrl+C/Ctrl+V 复制/粘贴调整   Backspace 删除废片   Ctrl+Z 撤销   "
          "Ctrl+O 打开";

} // namespace

// The order of the tests is the rule: a folder being read while one is already set counts as
// scanning, and a catalog error hides both.
StatusBar::Case StatusBar::caseFor(const AppModel& model)
{
    if (model.catalogErrorMessage())
        return Case::catalogError;
    if (model.isScanningFolder())
        return Case::scanning;
    if (!model.folderURL())
        return Case::ready;
    return Case::position;
}

StatusBar::StatusBar(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    // Qt does not clear the background of a widget with this attribute, so paintEvent has to fill
    // the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);

    m_errorIcon = new SymbolView(
        QStringLiteral("exclamationmark.triangle.fill"), 10, ThemeRole::textPrimary, 0, this);
    row->addWidget(m_errorIcon);
    m_error = new ThemedLabel(QString(), textPoints, FontWeight::regular, ThemeRole::reject, this);
    row->addWidget(m_error, 1);

    m_scanning = new QWidget(this);
    auto* scanningRow = new QHBoxLayout(m_scanning);
    scanningRow->setContentsMargins(0, 0, 0, 0);
    scanningRow->setSpacing(7);
    m_spinner = new Spinner(Spinner::Size::mini, ThemeRole::accent, m_scanning);
    scanningRow->addWidget(m_spinner);
    m_scanningText = new ThemedLabel(
        t("正在读取文件夹…"), textPoints, FontWeight::regular, ThemeRole::textTertiary, m_scanning);
    scanningRow->addWidget(m_scanningText);
    row->addWidget(m_scanning);

    m_message = new ThemedLabel(
        QString(), textPoints, FontWeight::regular, ThemeRole::textTertiary, this);
    row->addWidget(m_message);
    m_exportNotice = new ThemedLabel(
        t("正在导出，请勿关闭应用"), textPoints, FontWeight::regular, ThemeRole::accent, this);
    row->addWidget(m_exportNotice);

    row->addStretch(1);

    m_hint = new ThemedLabel(
        t(hintKey), textPoints, FontWeight::regular, ThemeRole::textTertiary, this);
    m_hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_hint);

    // A braced list like this needs signals of one type, so a signal with other parameters must be
    // connected separately.
    for (auto signal : { &AppModel::catalogErrorMessageChanged, &AppModel::isScanningFolderChanged,
             &AppModel::folderURLChanged, &AppModel::photosChanged, &AppModel::isExportingChanged,
             &AppModel::selectedPhotoIDChanged })
        connect(model, signal, this, &StatusBar::refreshFromModel);
    // Without this first call the widgets of all states would show together until a signal came.
    refreshFromModel();
}

void StatusBar::refreshFromModel()
{
    m_case = caseFor(*m_model);
    const bool error = m_case == Case::catalogError;
    m_errorIcon->setVisible(error);
    m_error->setVisible(error);
    // The message is set here, since caseFor returns catalogError only when it is.
    if (error)
        m_error->setText(q(*m_model->catalogErrorMessage()));
    m_scanning->setVisible(m_case == Case::scanning);
    const bool plain = m_case == Case::ready || m_case == Case::position;
    m_message->setVisible(plain);
    if (m_case == Case::ready)
        m_message->setText(t("就绪"));
    else if (m_case == Case::position)
        m_message->setText(format("%@/共%@张",
            { count(m_model->selectedPhotoIndex()),
                count(static_cast<int64_t>(m_model->photos().size())) }));
    // An export running during a folder read or a catalog error goes unmentioned until the
    // position is back.
    m_exportNotice->setVisible(m_case == Case::position && m_model->isExporting());
}

QString StatusBar::messageText() const
{
    switch (m_case) {
    case Case::catalogError:
        return m_error->text();
    case Case::scanning:
        return m_scanningText->text();
    case Case::ready:
    case Case::position:
        return m_message->text();
    }
    return {};
}

// isVisibleTo asks whether the label would show along with the bar, so the answer holds even while
// the window itself is hidden.
QString StatusBar::exportNoticeText() const
{
    return m_exportNotice->isVisibleTo(this) ? m_exportNotice->text() : QString();
}

QString StatusBar::hintText() const { return m_hint->text(); }

QSize StatusBar::sizeHint() const { return { QWidget::sizeHint().width(), 28 }; }

void StatusBar::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::panel()); }

} // namespace norvane
