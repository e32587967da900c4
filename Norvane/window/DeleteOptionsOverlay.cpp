/*
 * Builds the card that offers two ways to delete photos and hands the answer to the model. The
 * constructor lays out the close button, title, message, explanation and choices from top to
 * bottom, then refresh() fills in the title and message, and does so again whenever the model's
 * dialog mode or target list changes. Both choice buttons end in choose(), while the close button,
 * the backdrop and Escape end in close(). Both methods only call the model; neither hides the card
 * itself.
 */
#include "DeleteOptionsOverlay.h"

#include "CardActionButton.h"
#include "RoundIconButton.h"
#include "SymbolView.h"
#include "ViewText.h"
#include "WrappingLabel.h"

#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"

#include "l10n/L10n.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvane {

namespace {

    // Changes only the text colour of the quiet look, so this choice stays plain beside the strong
    // look of the disk choice.
    CardButtonLook removeLook()
    {
        CardButtonLook look = CardButtonLook::quiet();
        look.text = ThemeRole::textPrimary;
        return look;
    }

} // namespace

DeleteOptionsOverlay::DeleteOptionsOverlay(AppModel* model, QWidget* parent)
    : CardOverlay(parent, 500, 0.55)
    , m_model(model)
{
    contentLayout()->setSpacing(12);
    // The rows fill the card's width: an aligned layout would size itself by its hint and cut
    // the wrapped texts short of the height they take at that width.
    contentLayout()->setAlignment(Qt::Alignment());

    auto* closeRow = new QHBoxLayout;
    m_close
        = new RoundIconButton(QStringLiteral("xmark"), 11, ThemeRole::textSecondary, 24, card());
    connect(m_close, &QAbstractButton::clicked, this, [this] { close(); });
    closeRow->addWidget(m_close);
    closeRow->addStretch(1);
    contentLayout()->addLayout(closeRow);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(
        new SymbolView(QStringLiteral("trash.fill"), 15, ThemeRole::reject, 0, card()), 0,
        Qt::AlignVCenter);
    // Stays empty until refresh() runs at the end of the constructor.
    m_title = new ThemedLabel(QString(), 16, FontWeight::semibold, ThemeRole::textPrimary, card());
    titleRow->addWidget(m_title, 1, Qt::AlignVCenter);
    contentLayout()->addLayout(titleRow);

    m_message
        = new WrappingLabel(QString(), 12.5, FontWeight::regular, ThemeRole::textSecondary, card());
    contentLayout()->addWidget(m_message);

    m_explanation = new WrappingLabel(
        viewtext::t(
            "程序删除：只从程序中移除，硬盘上的文件保留。\n硬盘删除：从程序中移除，并把硬盘上的"
            "文件永久删除，无法撤销。"),
        12, FontWeight::regular, ThemeRole::textTertiary, card());
    m_explanation->setLineSpacing(3);
    contentLayout()->addWidget(m_explanation);

    auto* choices = new QHBoxLayout;
    choices->setSpacing(10);
    m_remove = new CardActionButton(
        viewtext::t("程序删除"), removeLook(), [this] { choose(false); }, card());
    m_delete = new CardActionButton(
        viewtext::t("硬盘删除"), CardButtonLook::strong(Theme::white(), ThemeRole::reject),
        [this] { choose(true); }, card());
    choices->addWidget(m_remove);
    choices->addStretch(1);
    choices->addWidget(m_delete);
    contentLayout()->addLayout(choices);

    // Without a model the card still builds: refresh() shows the count 0, and close() and choose()
    // do nothing.
    if (m_model) {
        connect(m_model, &AppModel::deleteDialogModeChanged, this, &DeleteOptionsOverlay::refresh);
        connect(m_model, &AppModel::deleteTargetIDsChanged, this, &DeleteOptionsOverlay::refresh);
    }
    refresh();
}

QString DeleteOptionsOverlay::titleText() const { return m_title->text(); }

QString DeleteOptionsOverlay::messageText() const { return m_message->text(); }

QString DeleteOptionsOverlay::explanationText() const { return m_explanation->text(); }

// The mode picks the wording and the target list gives the number: three targets in directPhoto
// mode put "3" into the sentence about the selected photos, while any other mode speaks of the
// rejected ones among them.
void DeleteOptionsOverlay::refresh()
{
    const bool direct = m_model && m_model->deleteDialogMode() == DeleteDialogMode::directPhoto;
    const std::string count
        = std::to_string(m_model ? m_model->deleteTargetIDs().size() : std::size_t(0));
    m_title->setText(viewtext::t(direct ? "删除照片" : "删除废片"));
    m_message->setText(viewtext::q(direct
            ? L10n::format("将处理选中的 %@ 张照片；其他照片不会被处理。", { count })
            : L10n::format("将从选中的照片中处理 %@ 张标记为「废片」的照片；其他照片不会被处理。",
                { count })));
    // The new message can wrap to another number of lines, so the card is laid out again once both
    // texts are set.
    relayoutCard();
}

// The model hides the card before it acts, and the window root may take the card away then:
// the model is copied first and nothing of the card is touched afterwards.

void DeleteOptionsOverlay::close()
{
    if (QPointer<AppModel> model = m_model)
        model->setShowDeleteOptions(false);
}

// The left button passes false (the files stay on disk), the right one true (the files go too).
void DeleteOptionsOverlay::choose(bool permanently)
{
    if (QPointer<AppModel> model = m_model)
        model->deleteSelectedRejected(permanently);
}

// Neither choice answers a key: deleting stays a deliberate click. The key stops here.
bool DeleteOptionsOverlay::handleReturn() { return true; }

bool DeleteOptionsOverlay::handleEscape()
{
    close();
    // The key counts as taken even when there was no model to tell.
    return true;
}

void DeleteOptionsOverlay::backdropClicked() { close(); }

} // namespace norvane
