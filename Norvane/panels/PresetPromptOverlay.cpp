/*
 * Builds the card that names a preset and hands the result to the model. The constructor reads the
 * prompt's mode once and lays out the texts, the name field and, when saving, a folder row;
 * refresh() then keeps the save button and the folder label in step with the field, the chosen
 * folder and the library. The save button and Return both go through save(), which checks the name
 * and folder again before calling the model. The card does not close itself: save() and cancel()
 * clear the model's prompt.
 */
#include "PresetPromptOverlay.h"

#include "PanelParts.h"

#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/window/SymbolView.h"
#include "Norvane/window/ViewText.h"
#include "Norvane/window/WrappingLabel.h"

#include "platform/UnicodeText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace norvane {

using namespace viewtext;

namespace {

    // Goes through UTF-8: " Sunset \n" gives "Sunset", and a name of blanks alone gives an empty
    // string, which refresh() and save() both treat as no name.
    std::string trimmed(const QString& text)
    {
        return unicodetext::trimmingWhitespaceAndNewlines(text.toStdString());
    }

    // Null for no id as well as for an id the library lacks. The pointer goes into
    // library.folders, so use it before the library changes.
    const PresetFolder* folderWithID(const PresetLibrary& library, const std::optional<Uuid>& id)
    {
        if (!id)
            return nullptr;
        for (const PresetFolder& folder : library.folders) {
            if (folder.id == *id)
                return &folder;
        }
        return nullptr;
    }

} // namespace

PresetPromptOverlay::PresetPromptOverlay(AppModel* model, PresetPrompt prompt, QWidget* parent)
    : CardOverlay(parent, 400, 0.55)
    , m_model(model)
    , m_prompt(std::move(prompt))
{
    contentLayout()->setSpacing(13);
    contentLayout()->setAlignment(Qt::Alignment());
    const bool saving = isSaveMode();
    // Read from m_prompt, since prompt was moved from above. The generic lambda needs a
    // suggestedName in each mode of the variant.
    const std::string suggested
        = std::visit([](const auto& mode) { return mode.suggestedName; }, m_prompt.mode);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(
        new SymbolView(saving ? QStringLiteral("square.and.arrow.down") : QStringLiteral("pencil"),
            15, ThemeRole::accent, 0, card()),
        0, Qt::AlignVCenter);
    m_title = new ThemedLabel(t(saving ? "保存预设" : "重新命名预设"), 16, FontWeight::semibold,
        ThemeRole::textPrimary, card());
    titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    contentLayout()->addLayout(titleRow);

    contentLayout()->addWidget(
        new WrappingLabel(t(saving ? "预设只保存光线和色彩属性，不保存裁切。" : "输入新的名称。"),
            12, FontWeight::regular, ThemeRole::textSecondary, card()));

    m_field = panelparts::makeTextField(t("预设名称"), 12.5, 10, 8, 8, true, card());
    m_field->setText(q(suggested));
    // Connected after setText(), because refresh() uses m_save, which is still null at this point.
    connect(m_field, &QLineEdit::textChanged, this, &PresetPromptOverlay::refresh);
    contentLayout()->addWidget(m_field);

    if (saving) {
        // The folder first chosen: the preferred one as it stands, else the first.
        if (m_model) {
            m_folderID = m_model->preferredPresetFolderID();
            if (!m_folderID && !m_model->presetLibrary().folders.empty())
                m_folderID = m_model->presetLibrary().folders.front().id;
        }
        m_folderRow = new QWidget(card());
        auto* row = new QHBoxLayout(m_folderRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new ThemedLabel(t("保存到"), 12, FontWeight::medium,
                           ThemeRole::textSecondary, m_folderRow),
            0, Qt::AlignVCenter);
        row->addStretch(1);
        if (m_model && !m_model->presetLibrary().folders.empty()) {
            panelparts::FolderMenuButton::Look look;
            look.titlePoints = 11;
            look.paddingX = 9;
            look.maximumWidth = 170;
            // The callbacks check this pointer, so they do no work once the card is gone. The
            // items are read from the library at each call, with the last field marking the chosen
            // folder.
            QPointer<PresetPromptOverlay> self(this);
            m_folderMenu = new panelparts::FolderMenuButton(
                look,
                [self] {
                    std::vector<panelparts::FolderMenuButton::Item> items;
                    if (!self || !self->m_model)
                        return items;
                    for (const PresetFolder& folder : self->m_model->presetLibrary().folders)
                        items.push_back({ folder.id, q(folder.name),
                            self->m_folderID && *self->m_folderID == folder.id });
                    return items;
                },
                [self](const Uuid& id) {
                    if (self)
                        self->setFolderID(id);
                },
                m_folderRow);
            row->addWidget(m_folderMenu, 0, Qt::AlignVCenter);
        } else {
            m_autoFolderNote = new ThemedLabel(t("将自动创建「我的预设」"), 11, FontWeight::regular,
                ThemeRole::textTertiary, m_folderRow);
            row->addWidget(m_autoFolderNote, 0, Qt::AlignVCenter);
        }
        contentLayout()->addWidget(m_folderRow);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    panelparts::PlainTextButton::Look cancelLook;
    cancelLook.points = 12;
    cancelLook.text = ThemeRole::textSecondary;
    cancelLook.paddingX = 14;
    cancelLook.paddingY = 8;
    cancelLook.cornerRadius = 8;
    m_cancel = new panelparts::PlainTextButton(
        t("取消"), cancelLook, [this] { cancel(); }, card());
    buttons->addWidget(m_cancel);
    panelparts::PlainTextButton::Look saveLook;
    saveLook.points = 12;
    saveLook.weight = FontWeight::semibold;
    saveLook.text = ThemeColor(Theme::black(0.86));
    saveLook.fill = ThemeRole::accent;
    saveLook.outline = std::nullopt;
    saveLook.paddingX = 16;
    saveLook.paddingY = 8;
    saveLook.cornerRadius = 8;
    saveLook.disabledOpacity = 0.4;
    m_save = new panelparts::PlainTextButton(
        t(saving ? "保存" : "重命名"), saveLook, [this] { save(); }, card());
    buttons->addWidget(m_save);
    contentLayout()->addLayout(buttons);

    if (m_model)
        connect(m_model, &AppModel::presetLibraryChanged, this, &PresetPromptOverlay::refresh);
    refresh();
}

bool PresetPromptOverlay::isSaveMode() const
{
    return std::holds_alternative<PresetPrompt::Save>(m_prompt.mode);
}

QString PresetPromptOverlay::name() const { return m_field->text(); }

void PresetPromptOverlay::setFolderID(std::optional<Uuid> folderID)
{
    m_folderID = folderID;
    refresh();
}

// Runs on each edit of the name, on a change of folder and on a change of the library.
// m_folderMenu is null in rename mode, hence the check; an id that matches no folder gives the
// general word as the label.
void PresetPromptOverlay::refresh()
{
    m_save->setEnabled(!trimmed(m_field->text()).empty());
    if (m_folderMenu && m_model) {
        const PresetFolder* folder = folderWithID(m_model->presetLibrary(), m_folderID);
        m_folderMenu->setLabel(folder ? q(folder->name) : t("文件夹"), false);
    }
}

void PresetPromptOverlay::showEvent(QShowEvent* event)
{
    CardOverlay::showEvent(event);
    // Selecting the whole suggestion lets the first typed character replace it.
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->selectAll();
}

// Needs a live model; save() has checked it. The ids are looked up again because a folder can go
// while the card is open: with B chosen but deleted and A preferred, the loop gives A; if A is
// missing too, the first folder is used, and an empty library gives no id.
std::optional<Uuid> PresetPromptOverlay::resolvedFolderID() const
{
    const PresetLibrary& library = m_model->presetLibrary();
    for (const std::optional<Uuid>& candidate :
        { m_folderID, m_model->preferredPresetFolderID() }) {
        if (folderWithID(library, candidate))
            return candidate;
    }
    if (!library.folders.empty())
        return library.folders.front().id;
    return std::nullopt;
}

bool PresetPromptOverlay::save()
{
    QPointer<AppModel> model = m_model;
    if (!model)
        return false;
    // Return reaches this without the save button, so the disabled button alone does not keep an
    // empty name out.
    const std::string name = trimmed(m_field->text());
    if (name.empty())
        return false;
    bool saved = false;
    if (const auto* rename = std::get_if<PresetPrompt::Rename>(&m_prompt.mode)) {
        saved = model->renamePreset(rename->presetID, name);
    } else {
        // std::get throws for anything but Save, so a further mode in the variant needs its own
        // branch before this one.
        const auto& request = std::get<PresetPrompt::Save>(m_prompt.mode);
        std::optional<Uuid> folder = resolvedFolderID();
        if (!folder)
            folder = model->createPresetFolder(L10n::t("我的预设"));
        if (!folder)
            return false;
        saved = model->savePreset(name, *folder, request.photoID);
    }
    // Closing may take this card away: nothing of it is touched afterwards.
    if (saved)
        model->setPresetPrompt(std::nullopt);
    return saved;
}

// Takes the same way out as a successful save, but leaves the library alone. The card may be gone
// after the call, so nothing may follow it.
void PresetPromptOverlay::cancel()
{
    if (QPointer<AppModel> model = m_model)
        model->setPresetPrompt(std::nullopt);
}

// The result of save() is not passed on: true is returned even when the name is empty and the card
// stays open.
bool PresetPromptOverlay::handleReturn()
{
    save();
    return true;
}

bool PresetPromptOverlay::handleEscape()
{
    cancel();
    return true;
}

void PresetPromptOverlay::backdropClicked() { cancel(); }

} // namespace norvane
