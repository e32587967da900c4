/*
 * Asks whether a running export should really be cancelled, with a count of finished photos that
 * stays current while the card is up. A timer and the destination-name signal both lead to
 * refresh(), which rewrites the message. Return, a click on the backdrop and the continue button
 * all end in decline(); the other button confirms the cancellation. Either answer is just a call
 * on the model, and nothing here closes the card itself.
 */
#include "ExportCancelConfirmOverlay.h"

#include "Norvane/model/AppModel.h"
#include "Norvane/window/CardActionButton.h"
#include "Norvane/window/ContentViewFactories.h"
#include "Norvane/window/ViewText.h"
#include "Norvane/window/WrappingLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvane {

ExportCancelConfirmOverlay::ExportCancelConfirmOverlay(AppModel* model, QWidget* parent)
    : CardOverlay(parent, 440, 0.55)
    , m_model(model)
{
    contentLayout()->setSpacing(14);
    // With no alignment set the rows span the card, so the stretch below pushes both buttons to
    // the right.
    contentLayout()->setAlignment(Qt::Alignment());

    m_message = addHeading(QStringLiteral("exclamationmark.triangle.fill"), ThemeRole::deleteRed,
        viewtext::t("取消导出？"))
                    .message;

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_continue = new CardActionButton(
        viewtext::t("继续导出"), CardButtonLook::quiet(), [this] { decline(); }, card());
    buttons->addWidget(m_continue);
    // The lambda holds its own guarded pointer, so it needs nothing from the overlay and does
    // nothing once the model is gone.
    QPointer<AppModel> guarded = m_model;
    m_cancelExport = new CardActionButton(
        viewtext::t("取消导出"), CardButtonLook::strong(Theme::white(0.94), ThemeRole::deleteRed),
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
    // The finished count is polled about ten times a second; only the folder name arrives by
    // signal.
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
    // A tick that finds the same count and name stops here, so the card is laid out again only for
    // new text.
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
