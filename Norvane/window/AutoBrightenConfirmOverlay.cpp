#include "AutoBrightenConfirmOverlay.h"

#include "CardActionButton.h"
#include "SymbolView.h"
#include "ViewText.h"
#include "WrappingLabel.h"

#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvane {

namespace {

    CardButtonLook accentLook(double paddingX)
    {
        CardButtonLook look = CardButtonLook::strong(Theme::black(0.86), ThemeRole::accent);
        look.paddingX = paddingX;
        return look;
    }

} // namespace

AutoBrightenConfirmOverlay::AutoBrightenConfirmOverlay(AppModel* model, QWidget* parent)
    : CardOverlay(parent, 440, 0.55)
    , m_model(model)
{
    contentLayout()->setSpacing(14);
    // The rows fill the card's width: an aligned layout would size itself by its hint and cut
    // the wrapped texts short of the height they take at that width.
    contentLayout()->setAlignment(Qt::Alignment());

    const Heading heading
        = addHeading(QStringLiteral("wand.and.stars"), ThemeRole::accent, QString());
    m_symbol = heading.symbol;
    m_title = heading.title;
    m_message = heading.message;

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_cancel = new CardActionButton(
        viewtext::t("取消"), CardButtonLook::quiet(), [this] { close(); }, card());
    m_brighten = new CardActionButton(
        QString(), accentLook(14), [this] { brighten(); }, card());
    m_done = new CardActionButton(
        viewtext::t("搞定"), accentLook(18), [this] { finish(); }, card());
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_brighten);
    buttons->addWidget(m_done);
    contentLayout()->addLayout(buttons);

    if (m_model) {
        connect(m_model, &AppModel::autoBrightenPhaseChanged, this,
            &AutoBrightenConfirmOverlay::refresh);
        connect(m_model, &AppModel::pendingAutoBrightenCountChanged, this,
            &AutoBrightenConfirmOverlay::refresh);
    }
    refresh();
}

QString AutoBrightenConfirmOverlay::titleText() const { return m_title->text(); }

QString AutoBrightenConfirmOverlay::messageText() const { return m_message->text(); }

QString AutoBrightenConfirmOverlay::symbolName() const { return m_symbol->symbol(); }

void AutoBrightenConfirmOverlay::refresh()
{
    const bool done = m_model && m_model->autoBrightenPhase() == AutoBrightenPhase::done;
    const int64_t count = m_model ? m_model->pendingAutoBrightenCount() : 0;
    const std::string number = std::to_string(count);
    m_symbol->setSymbol(
        done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("wand.and.stars"));
    m_title->setText(viewtext::t(done ? "提亮完毕" : "提亮暗片"));
    if (!done)
        m_message->setText(viewtext::format("将为 %@ 张偏暗照片增加曝光（+0.6 到 +1.0 "
                                            "EV）。已有曝光设置或已标记为废片的照片不会改动。",
            { number }));
    else if (count < 1)
        m_message->setText(viewtext::t("没有找到还需要提亮的照片。"));
    else
        m_message->setText(viewtext::format("已为 %@ 张偏暗照片增加曝光（+0.6 到 +1.0 "
                                            "EV）。可以继续微调；按 Ctrl+Z 可撤销这次批量提亮。",
            { number }));
    m_brighten->setTitle(viewtext::format("提亮 %@ 张", { number }));
    m_cancel->setVisible(!done);
    m_brighten->setVisible(!done);
    m_done->setVisible(done);
    relayoutCard();
}

// Each action may end with the window root taking this card away: the model is copied first
// and nothing of the card is touched afterwards.

void AutoBrightenConfirmOverlay::close()
{
    if (QPointer<AppModel> model = m_model)
        model->setShowAutoBrightenConfirm(false);
}

void AutoBrightenConfirmOverlay::brighten()
{
    if (QPointer<AppModel> model = m_model)
        model->autoBrightenDarkPhotos();
}

void AutoBrightenConfirmOverlay::finish()
{
    QPointer<AppModel> model = m_model;
    if (!model)
        return;
    model->setShowAutoBrightenConfirm(false);
    if (model)
        model->setAutoBrightenPhase(AutoBrightenPhase::confirm);
}

bool AutoBrightenConfirmOverlay::handleReturn()
{
    if (m_model && m_model->autoBrightenPhase() == AutoBrightenPhase::done)
        finish();
    else
        brighten();
    return true;
}

bool AutoBrightenConfirmOverlay::handleEscape()
{
    // In the done phase the card closes only through its button or Return; the key stops here
    // all the same, so it reaches nothing behind the card.
    if (m_model && m_model->autoBrightenPhase() == AutoBrightenPhase::confirm)
        close();
    return true;
}

void AutoBrightenConfirmOverlay::backdropClicked()
{
    if (m_model && m_model->autoBrightenPhase() == AutoBrightenPhase::confirm)
        close();
}

} // namespace norvane
