#include "ExportCancelConfirmOverlay.h"

#include "PanelButton.h"

#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/window/ContentViewFactories.h"
#include "Norvane/window/SymbolView.h"
#include "Norvane/window/ViewText.h"
#include "Norvane/window/WrappingLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvane {

namespace {

    LabelStyle cardButtonLook(FontWeight weight)
    {
        LabelStyle style;
        style.titlePoints = 12;
        style.titleWeight = weight;
        style.paddingX = 14;
        style.paddingY = 8;
        style.cornerRadius = 8;
        return style;
    }

} // namespace

ExportCancelConfirmOverlay::ExportCancelConfirmOverlay(AppModel* model, QWidget* parent)
    : CardOverlay(parent, 440, 0.55)
    , m_model(model)
{
    contentLayout()->setSpacing(14);
    contentLayout()->setAlignment(Qt::Alignment());

    auto* header = new QHBoxLayout;
    header->setSpacing(9);
    header->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 16,
                          ThemeRole::deleteRed, 0, card()),
        0, Qt::AlignVCenter);
    auto* title = new ThemedLabel(
        viewtext::t("取消导出？"), 16, FontWeight::semibold, ThemeRole::textPrimary, card());
    header->addWidget(title, 1, Qt::AlignVCenter);
    contentLayout()->addLayout(header);

    m_message
        = new WrappingLabel(QString(), 12.5, FontWeight::regular, ThemeRole::textSecondary, card());
    contentLayout()->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_continue = new PanelButton(
        viewtext::t("继续导出"),
        [] {
            LabelStyle style = cardButtonLook(FontWeight::medium);
            style.text = Theme::textSecondary();
            style.fill = Theme::field();
            style.outline = Theme::border();
            return style;
        },
        1.0, [this] { decline(); }, card());
    buttons->addWidget(m_continue);
    QPointer<AppModel> guarded = m_model;
    m_cancelExport = new PanelButton(
        viewtext::t("取消导出"),
        [] {
            LabelStyle style = cardButtonLook(FontWeight::semibold);
            style.text = Theme::white(0.94);
            style.fill = Theme::deleteRed();
            return style;
        },
        1.0,
        [guarded] {
            if (guarded)
                guarded->confirmCancelExport();
        },
        card());
    buttons->addWidget(m_cancelExport);
    contentLayout()->addLayout(buttons);

    if (m_model)
        connect(m_model, &AppModel::exportDestinationNameChanged, this,
            &ExportCancelConfirmOverlay::refresh);
    m_sampler.setInterval(100);
    connect(&m_sampler, &QTimer::timeout, this, &ExportCancelConfirmOverlay::refresh);
    m_sampler.start();
    refresh();
}

QString ExportCancelConfirmOverlay::messageText() const { return m_message->text(); }

void ExportCancelConfirmOverlay::refresh()
{
    if (!m_model)
        return;
    const QString text = viewtext::format(
        "确定要取消这次导出吗？已经完成的 %@ 张会保留在「%@」中，剩余照片不会再导出。",
        { viewtext::count(m_model->exportDone()), m_model->exportDestinationName() });
    if (text == m_message->text())
        return;
    m_message->setText(text);
    relayoutCard();
}

void ExportCancelConfirmOverlay::decline()
{
    if (QPointer<AppModel> model = m_model)
        model->declineCancelExport();
}

bool ExportCancelConfirmOverlay::handleReturn()
{
    decline();
    return true;
}

void ExportCancelConfirmOverlay::backdropClicked() { decline(); }

QWidget* makeExportCancelConfirmOverlay(AppModel* model, QWidget* parent)
{
    return new ExportCancelConfirmOverlay(model, parent);
}

} // namespace norvane
