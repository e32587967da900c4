/*
 * Shows the preset library with controls to create folders and to save, import, apply, rename,
 * delete and export presets. The widgets and menus carry ids, and most actions look the id up in
 * AppModel, call the model and then write the status line. They do not touch the list themselves:
 * presetLibraryChanged leads to rebuildList(), which replaces all rows, and to refresh(), which
 * sets the button states and the folder label. New presets go to the folder that selectedFolder()
 * returns. Actions that open a dialog check the model again afterwards.
 */
#include "PresetPanel.h"

#include "PanelParts.h"

#include "Norvane/controls/DividerLine.h"
#include "Norvane/controls/Icons.h"
#include "Norvane/controls/MiniActionButton.h"
#include "Norvane/controls/Painting.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/AppModel.h"
#include "Norvane/window/SymbolView.h"
#include "Norvane/window/ViewText.h"
#include "Norvane/window/WrappingLabel.h"

#include "l10n/ErrorText.h"
#include "platform/Files.h"
#include "platform/UnicodeText.h"
#include "presets/XMPPresetCodec.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace norvane {

using panelparts::row;

using namespace viewtext;

namespace {

    // Used both for enabling the buttons and for the name that is saved, so a name of blanks alone
    // counts as empty in both places.
    std::string trimmed(const QString& text)
    {
        return unicodetext::trimmingWhitespaceAndNewlines(text.toStdString());
    }

    // The kind keeps apart widgets that share one id: a row is "preset:" plus the id, its buttons
    // "apply:" and "delete:" plus the same id. The lookups further down must use the same kinds.
    QString idName(const char* kind, const Uuid& id)
    {
        return QString::fromLatin1(kind) + QLatin1Char(':') + q(id.uuidString());
    }

    std::vector<std::string> xmpOnly() { return { "xmp" }; }

    /// A symbol alone, centred in a square that takes clicks on its whole area.
    class IconButton : public QAbstractButton {
    public:
        IconButton(
            const QString& symbol, double points, int side, const QString& help, QWidget* parent)
            : QAbstractButton(parent)
            , m_symbol(symbol)
            , m_points(points)
        {
            setFocusPolicy(Qt::NoFocus);
            // The fixed square is the click area and may be much larger than the symbol, for
            // example 22 px around a 10-point one.
            setFixedSize(side, side);
            setToolTip(help);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setOpacity(isDown() ? 0.6 : 1.0);
            Icons::paint(painter, QRectF(rect()), m_symbol, m_points, Theme::textTertiary());
        }

    private:
        QString m_symbol;
        double m_points;
    };

    /// The apply part of a preset row: the slider symbol, the name, and "应用" at the end.
    class ApplyButton : public QAbstractButton {
    public:
        ApplyButton(const QString& name, QWidget* parent)
            : QAbstractButton(parent)
        {
            setFocusPolicy(Qt::NoFocus);
            // The base class keeps the name, and paintEvent() reads it back through text().
            setText(name);
            setToolTip(format("把「%@」的光线和色彩调整应用到选中的照片", { name.toStdString() }));
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
        QSize sizeHint() const override
        {
            const double line = std::max(Fonts::lineHeight(11), Icons::boxSize(9.5));
            // The 12 is the inset of 6 above and below that paintEvent() takes off again. The
            // width of 120 is only a wish, as the size policy lets the button grow.
            return QSize(120, static_cast<int>(std::ceil(line + 12)));
        }
        QSize minimumSizeHint() const override { return QSize(60, sizeHint().height()); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setOpacity(isDown() ? 0.8 : 1.0);
            const QRectF inner = QRectF(rect()).adjusted(8, 6, 0, -6);
            const double icon = Icons::boxSize(9.5);
            Icons::paint(painter, QRectF(inner.left(), inner.center().y() - icon / 2, icon, icon),
                QStringLiteral("slider.horizontal.3"), 9.5, Theme::accent());
            const QString apply = t("应用");
            const double applyWidth = Fonts::textWidth(apply, 9.5, FontWeight::regular);
            painter.setPen(Theme::textTertiary());
            Fonts::drawText(painter,
                QRectF(inner.right() - applyWidth, inner.top(), applyWidth, inner.height()),
                Qt::AlignRight | Qt::AlignVCenter, apply, 9.5, FontWeight::regular);
            const double nameLeft = inner.left() + icon + 7;
            // The word at the end is measured first and the name gets the rest. With a width of
            // 200, a symbol of 10 and a word of 20, the name starts at 8 + 10 + 7 = 25 and has 200
            // - 20 - 7 - 25 = 148. In a very narrow button the result would be negative, so it
            // stops at 0.
            const double nameWidth = std::max(0.0, inner.right() - applyWidth - 7 - nameLeft);
            painter.setPen(Theme::textPrimary());
            Fonts::drawText(painter, QRectF(nameLeft, inner.top(), nameWidth, inner.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                Fonts::elidedText(text(), 11, FontWeight::medium, Qt::ElideRight, nameWidth), 11,
                FontWeight::medium);
        }
    };

    /// The row's own surface: the field colour at 75 %.
    class RowSurface : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor fill = Theme::field();
            // Multiplies the alpha the theme colour already has: 1.0 becomes 0.75, 0.4 becomes
            // 0.3.
            fill.setAlphaF(fill.alphaF() * 0.75);
            painting::fillAndOutline(painter, QRectF(rect()), 6, fill, Qt::transparent);
        }
    };

} // namespace

PresetPanel::PresetPanel(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);

    layout->addWidget(new WrappingLabel(t("预设只保存光线和色彩，不保存裁切；右键预设可删除、复制、"
                                          "重命名或导出；可导入 XMP 预设文件。"),
        10.5, FontWeight::regular, ThemeRole::textTertiary, this));

    auto* folderRow = row(6);
    m_folderField = panelparts::makeTextField(t("新预设文件夹名称"), 11, 8, 7, 7, false, this);
    folderRow->addWidget(m_folderField, 1);
    m_create = new MiniActionButton(
        t("新建"), QStringLiteral("folder.badge.plus"), true, [this] { createFolder(); }, this);
    folderRow->addWidget(m_create, 0, Qt::AlignVCenter);
    layout->addLayout(folderRow);

    auto* actionRow = row(6);
    m_import = new MiniActionButton(
        t("导入预设"), QStringLiteral("square.and.arrow.down"), false, [this] { importPresets(); },
        this);
    actionRow->addWidget(m_import);
    actionRow->addStretch(1);
    actionRow->addSpacing(4);
    m_save = new MiniActionButton(
        t("保存当前"), QStringLiteral("square.and.arrow.down"), true, [this] { saveCurrent(); },
        this);
    actionRow->addWidget(m_save);
    layout->addLayout(actionRow);

    auto* nameRow = row(6);
    m_presetField = panelparts::makeTextField(t("给这个预设起个名字"), 11, 8, 7, 7, false, this);
    nameRow->addWidget(m_presetField, 1);
    // The menu button copies the choose callback into the menus it makes, and such a menu can have
    // another owner and outlive the panel. The guarded pointer turns a late call into nothing.
    QPointer<PresetPanel> self(this);
    m_folderMenu = new panelparts::FolderMenuButton(
        {},
        [self] {
            std::vector<panelparts::FolderMenuButton::Item> items;
            if (!self || !self->m_model)
                return items;
            // Ticks the folder a save would go to, which is the first one when no preferred folder
            // is set.
            const std::optional<PresetFolder> selected = self->selectedFolder();
            for (const PresetFolder& folder : self->m_model->presetLibrary().folders)
                items.push_back(
                    { folder.id, q(folder.name), selected && selected->id == folder.id });
            return items;
        },
        [self](const Uuid& id) {
            if (self && self->m_model)
                self->m_model->setPreferredPresetFolderID(id);
        },
        this);
    nameRow->addWidget(m_folderMenu, 0, Qt::AlignVCenter);
    layout->addLayout(nameRow);

    m_status
        = new WrappingLabel(QString(), 10, FontWeight::regular, ThemeRole::textSecondary, this);
    // A hidden widget takes no room in the layout, so there is no gap until setStatus() has
    // something to show.
    m_status->hide();
    layout->addWidget(m_status);
    layout->addWidget(new DividerLine(this));

    // The list has a layout of its own, so that rebuildList() can swap the widget without knowing
    // its place in the panel.
    m_listLayout = new QVBoxLayout;
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    layout->addLayout(m_listLayout);

    // This also covers the clear() calls after creating and saving: emptying a field disables its
    // button again.
    connect(m_folderField, &QLineEdit::textChanged, this, &PresetPanel::refresh);
    connect(m_presetField, &QLineEdit::textChanged, this, &PresetPanel::refresh);
    if (m_model) {
        connect(m_model, &AppModel::presetLibraryChanged, this, [this] {
            rebuildList();
            refresh();
        });
        // The rows do not show which folder is preferred, so the label and button states are
        // enough here and the list stays as it is.
        connect(m_model, &AppModel::preferredPresetFolderIDChanged, this, &PresetPanel::refresh);
    }
    // Has to come last, since refresh() uses the fields, buttons and menu made above.
    rebuildList();
    refresh();
}

QString PresetPanel::newFolderName() const { return m_folderField->text(); }

QString PresetPanel::newPresetName() const { return m_presetField->text(); }

// Returns the preferred folder if the library still has it, otherwise the first folder, and
// nothing for an empty library or without a model. With folders A and B and the preferred id of a
// deleted C, the result is A. It is a copy, so callers can use it after the library has changed.
std::optional<PresetFolder> PresetPanel::selectedFolder() const
{
    if (!m_model)
        return std::nullopt;
    const std::vector<PresetFolder>& folders = m_model->presetLibrary().folders;
    if (const std::optional<Uuid>& preferred = m_model->preferredPresetFolderID()) {
        for (const PresetFolder& folder : folders) {
            if (folder.id == *preferred)
                return folder;
        }
    }
    if (folders.empty())
        return std::nullopt;
    return folders.front();
}

void PresetPanel::refresh()
{
    const std::optional<PresetFolder> selected = selectedFolder();
    m_create->setEnabled(!trimmed(m_folderField->text()).empty());
    // Saving needs both a target folder and a name. Whether a photo is selected is checked in
    // saveCurrent().
    m_save->setEnabled(selected && !trimmed(m_presetField->text()).empty());
    m_folderMenu->setEnabled(m_model && !m_model->presetLibrary().folders.empty());
    m_folderMenu->setLabel(selected ? q(selected->name) : t("文件夹"), !selected);
}

// An empty message hides the line, so the same call both shows and clears the status.
void PresetPanel::setStatus(const QString& message)
{
    m_statusMessage = message;
    m_status->setText(message);
    m_status->setVisible(!message.isEmpty());
}

void PresetPanel::rebuildList()
{
    // A rebuild may come from a click on the list itself: the old list goes later.
    if (m_list) {
        m_listLayout->removeWidget(m_list);
        // deleteLater() acts only once control is back in the event loop. Until then the old list
        // is still a child of the panel and, out of its layout, would be painted over the new one.
        m_list->hide();
        m_list->deleteLater();
    }
    // The old empty state is a child of the old list and goes with it, so the pointer must not be
    // kept.
    m_emptyState = nullptr;
    // Lookups by name start from m_list, so they do not find the rows of the old list, which carry
    // the same names while they wait for deletion.
    m_list = new QWidget(this);
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(9);
    const std::vector<PresetFolder> folders
        = m_model ? m_model->presetLibrary().folders : std::vector<PresetFolder> {};
    if (folders.empty()) {
        m_emptyState = new QWidget(m_list);
        auto* empty = new QVBoxLayout(m_emptyState);
        empty->setContentsMargins(0, 18, 0, 18);
        empty->setSpacing(8);
        empty->addWidget(new SymbolView(QStringLiteral("square.stack.3d.up"), 24,
                             ThemeRole::textTertiary, 0, m_emptyState),
            0, Qt::AlignHCenter);
        empty->addWidget(new ThemedLabel(t("还没有预设"), 11, FontWeight::medium,
                             ThemeRole::textSecondary, m_emptyState),
            0, Qt::AlignHCenter);
        auto* hint = new WrappingLabel(
            t("先新建一个预设文件夹，再调好照片后点「保存当前」；也可以直接导入 XMP 预设。"), 10.5,
            FontWeight::regular, ThemeRole::textTertiary, m_emptyState);
        hint->setAlignment(Qt::AlignHCenter);
        empty->addWidget(hint);
        list->addWidget(m_emptyState);
    } else {
        for (const PresetFolder& folder : folders)
            list->addWidget(folderSection(folder, m_list));
    }
    // The layout also shows the new widget; a child created under an already visible parent stays
    // hidden otherwise.
    m_listLayout->addWidget(m_list);
}

QWidget* PresetPanel::folderSection(const PresetFolder& folder, QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);

    // The header is a widget of its own, so that its context menu covers the folder line and not
    // the preset rows below it.
    auto* header = new QWidget(section);
    auto* headerRow = row(6);
    header->setLayout(headerRow);
    headerRow->addWidget(
        new SymbolView(QStringLiteral("folder.fill"), 10, ThemeRole::accent, 0, header), 0,
        Qt::AlignVCenter);
    headerRow->addWidget(
        new ThemedLabel(q(folder.name), 11, FontWeight::semibold, ThemeRole::textPrimary, header),
        0, Qt::AlignVCenter);
    headerRow->addWidget(new ThemedLabel(q(count(static_cast<int64_t>(folder.presets.size()))), 9.5,
                             FontWeight::medium, ThemeRole::textTertiary, header),
        0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    // The handlers keep the id and not the folder, since the reference points into a list that
    // rebuildList() drops when it returns.
    const Uuid folderID = folder.id;
    auto* remove = new IconButton(QStringLiteral("trash"), 10, 22, t("删除预设文件夹"), header);
    remove->setObjectName(idName("deleteFolder", folderID));
    connect(remove, &QAbstractButton::clicked, this, [this, folderID] { deleteFolder(folderID); });
    headerRow->addWidget(remove, 0, Qt::AlignVCenter);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
        [this, header, folderID](const QPoint& at) {
            // The menu belongs to the panel, not to the header: if the library changes while it is
            // open, the header is deleted but the menu stays. It then acts by id, and an id that
            // is gone has no effect.
            QMenu* menu = makeFolderMenu(folderID, this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(header->mapToGlobal(at));
        });
    layout->addWidget(header);

    if (folder.presets.empty()) {
        auto* none = new QHBoxLayout;
        none->setContentsMargins(16, 0, 0, 0);
        none->addWidget(new ThemedLabel(
            t("还没有预设"), 10, FontWeight::regular, ThemeRole::textTertiary, section));
        layout->addLayout(none);
    } else {
        auto* presets = new QVBoxLayout;
        presets->setContentsMargins(10, 0, 0, 0);
        presets->setSpacing(3);
        for (const PhotoPreset& preset : folder.presets)
            presets->addWidget(presetRowWidget(preset, section));
        layout->addLayout(presets);
    }
    return section;
}

QWidget* PresetPanel::presetRowWidget(const PhotoPreset& preset, QWidget* parent)
{
    auto* surface = new RowSurface(parent);
    surface->setObjectName(idName("preset", preset.id));
    auto* layout = row(3);
    layout->setContentsMargins(0, 0, 3, 0);
    surface->setLayout(layout);
    const Uuid presetID = preset.id;
    auto* apply = new ApplyButton(q(preset.name), surface);
    apply->setObjectName(idName("apply", presetID));
    // The local button hides the method of the same name, hence this->apply.
    connect(apply, &QAbstractButton::clicked, this, [this, presetID] { this->apply(presetID); });
    layout->addWidget(apply, 1);
    auto* remove = new IconButton(QStringLiteral("trash"), 10, 24, t("删除预设"), surface);
    remove->setObjectName(idName("delete", presetID));
    connect(remove, &QAbstractButton::clicked, this, [this, presetID] { deletePreset(presetID); });
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    // A right click on either button opens this menu too: the buttons leave the event unhandled,
    // and Qt passes it on to the row.
    surface->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(surface, &QWidget::customContextMenuRequested, this,
        [this, surface, presetID](const QPoint& at) {
            QMenu* menu = makePresetMenu(presetID, this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(surface->mapToGlobal(at));
        });
    return surface;
}

// Gives nullptr when the list has no row for the id. The widget lasts only until the next
// rebuildList(), so look it up again after a library change. The button lookups below follow the
// same rules.
QWidget* PresetPanel::presetRow(const Uuid& presetID) const
{
    return m_list->findChild<QWidget*>(idName("preset", presetID));
}

QWidget* PresetPanel::applyButton(const Uuid& presetID) const
{
    return m_list->findChild<QWidget*>(idName("apply", presetID));
}

QWidget* PresetPanel::deletePresetButton(const Uuid& presetID) const
{
    return m_list->findChild<QWidget*>(idName("delete", presetID));
}

QWidget* PresetPanel::deleteFolderButton(const Uuid& folderID) const
{
    return m_list->findChild<QWidget*>(idName("deleteFolder", folderID));
}

QMenu* PresetPanel::makePresetMenu(const Uuid& presetID, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QPointer<PresetPanel> self(this);
    // Makes a slot from one of the panel's methods and the id. The id is copied because the
    // parameter is gone when the user picks an item, and self is tested because the menu's parent
    // may be a widget that outlives the panel.
    auto on = [self, presetID](void (PresetPanel::*action)(const Uuid&)) {
        return [self, presetID, action] {
            if (self)
                (self->*action)(presetID);
        };
    };
    connect(
        menu->addAction(t("删除预设")), &QAction::triggered, menu, on(&PresetPanel::deletePreset));
    connect(menu->addAction(t("复制预设")), &QAction::triggered, menu,
        on(&PresetPanel::duplicatePreset));
    connect(menu->addAction(t("重新命名预设…")), &QAction::triggered, menu,
        on(&PresetPanel::renamePreset));
    menu->addSeparator();
    connect(
        menu->addAction(t("导出预设…")), &QAction::triggered, menu, on(&PresetPanel::exportPreset));
    return menu;
}

QMenu* PresetPanel::makeFolderMenu(const Uuid& folderID, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QPointer<PresetPanel> self(this);
    connect(menu->addAction(t("删除预设文件夹")), &QAction::triggered, menu, [self, folderID] {
        if (self)
            self->deleteFolder(folderID);
    });
    return menu;
}

// Returns a copy, so the name is still there for the status message after the preset has been
// deleted. An unknown id gives nothing.
std::optional<PhotoPreset> PresetPanel::presetWithID(const Uuid& presetID) const
{
    if (!m_model)
        return std::nullopt;
    for (const PresetFolder& folder : m_model->presetLibrary().folders) {
        for (const PhotoPreset& preset : folder.presets) {
            if (preset.id == presetID)
                return preset;
        }
    }
    return std::nullopt;
}

void PresetPanel::createFolder()
{
    if (!m_model)
        return;
    // If the model returns no id, the typed name stays in the field for another try.
    const std::optional<Uuid> id = m_model->createPresetFolder(m_folderField->text().toStdString());
    if (!id)
        return;
    // Makes the new folder the target of the next save.
    m_model->setPreferredPresetFolderID(*id);
    std::string name = m_folderField->text().toStdString();
    // The message shows the name as the library holds it, which may differ from the typed text;
    // that text is used only if the folder is not found.
    for (const PresetFolder& folder : m_model->presetLibrary().folders) {
        if (folder.id == *id)
            name = folder.name;
    }
    m_folderField->clear();
    setStatus(format("已新建文件夹「%@」", { name }));
}

void PresetPanel::saveCurrent()
{
    // A missing folder, no selected photo or a refusal by the model ends the save with the typed
    // name and the status unchanged. The folder is a copy, so its name can be shown after the
    // library has changed.
    const std::optional<PresetFolder> folder = selectedFolder();
    if (!m_model || !folder)
        return;
    const std::string name = trimmed(m_presetField->text());
    const std::optional<std::string> photoID = m_model->selectedPhotoID();
    if (!photoID)
        return;
    if (!m_model->savePreset(name, folder->id, *photoID))
        return;
    m_presetField->clear();
    setStatus(format("已保存到「%@」", { folder->name }));
}

std::string PresetPanel::importFailureReason(const std::exception& error)
{
    // A parse error can tell the line, which helps to find the fault in the file; other errors get
    // the general text.
    if (const auto* parse = dynamic_cast<const XMPPresetCodec::ParseError*>(&error))
        return L10n::format("XMP 文件格式有误（第 %@ 行）", { count(parse->line()) });
    return errorMessage(error);
}

void PresetPanel::importPresets()
{
    // The dialog may let other events run, so the model can be gone when it returns. The guarded
    // pointer turns null in that case, and the test after the dialog notices it.
    QPointer<AppModel> model = m_model;
    if (!model)
        return;
    FileChooserOptions options;
    options.title = L10n::t("导入 XMP 预设");
    options.message = L10n::t("选择一个或多个 XMP 预设文件；只导入本应用支持的光线和色彩设置。");
    options.prompt = L10n::t("导入");
    options.extensions = xmpOnly();
    const std::vector<std::string> chosen = model->platform().chooseFilesToOpen(options);
    if (chosen.empty() || !model)
        return;
    int64_t imported = 0;
    std::vector<std::string> failures;
    // Each file stands alone: one that cannot be read or added is noted in failures and the loop
    // goes on with the next.
    for (const std::string& path : chosen) {
        const std::string file = files::lastPathComponent(path);
        XMPPreset preset;
        try {
            preset = XMPPresetCodec::read(path);
        } catch (const std::exception& error) {
            failures.push_back(L10n::format("%@：%@", { file, importFailureReason(error) }));
            continue;
        }
        std::string name = preset.name.value_or(std::string());
        if (!preset.name) {
            // Takes the file name without its last extension: "Film.soft.xmp" gives "Film.soft". A
            // name without a dot, or with its last dot in front as in ".xmp", is kept whole, so
            // the result is not empty.
            const auto dot = file.find_last_of('.');
            name = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
        }
        // Asked anew for each file, because adding a preset can change the library. In an empty
        // library the model gets no folder id and has to decide by itself.
        const std::optional<PresetFolder> folder = selectedFolder();
        if (model->addImportedPreset(
                name, preset.edit, folder ? std::optional<Uuid>(folder->id) : std::nullopt))
            ++imported;
        else
            failures.push_back(L10n::format("%@：无法加入预设库", { file }));
    }
    // Both reports can appear: with five files and two failures the status counts 3 and the alert
    // lists the two. If nothing was imported, the old status stays.
    if (imported > 0)
        setStatus(format("已导入 %@ 个预设", { count(imported) }));
    if (!failures.empty()) {
        std::string message;
        // Lists at most three failures, one per line, to keep the alert short; with five, the last
        // two are left out.
        for (std::size_t i = 0; i < failures.size() && i < 3; ++i)
            message += (i ? "\n" : "") + failures[i];
        model->setAlert(
            AppAlert(L10n::t(imported == 0 ? "预设导入失败" : "部分预设导入失败"), message));
    }
}

void PresetPanel::apply(const Uuid& presetID)
{
    const std::optional<PhotoPreset> preset = presetWithID(presetID);
    if (!preset || !m_model)
        return;
    m_model->applyPreset(*preset);
    setStatus(format("已应用「%@」", { preset->name }));
}

void PresetPanel::deletePreset(const Uuid& presetID)
{
    // The copy is taken first because the name could not be looked up after the deletion. The
    // model is asked last, so only for a preset that exists.
    const std::optional<PhotoPreset> preset = presetWithID(presetID);
    if (!preset || !m_model || !m_model->deletePreset(presetID))
        return;
    setStatus(format("已删除预设「%@」", { preset->name }));
}

void PresetPanel::duplicatePreset(const Uuid& presetID)
{
    const std::optional<PhotoPreset> preset = presetWithID(presetID);
    if (!preset || !m_model || !m_model->duplicatePreset(presetID))
        return;
    // The message names the original, not the copy.
    setStatus(format("已复制预设「%@」", { preset->name }));
}

// The model handles the request, so there is no status here; a change to the library comes back as
// presetLibraryChanged.
void PresetPanel::renamePreset(const Uuid& presetID)
{
    if (m_model)
        m_model->requestRenamePreset(presetID);
}

void PresetPanel::deleteFolder(const Uuid& folderID)
{
    QPointer<AppModel> model = m_model;
    if (!model)
        return;
    // Copied before the question is asked, as the library may change while the dialog is open. An
    // unknown id ends here without a question.
    std::optional<PresetFolder> folder;
    for (const PresetFolder& candidate : model->presetLibrary().folders) {
        if (candidate.id == folderID)
            folder = candidate;
    }
    if (!folder)
        return;
    ConfirmationOptions question;
    question.message = L10n::t("删除预设文件夹？");
    // The count is given only when presets would be lost with the folder.
    question.informativeText = folder->presets.empty()
        ? L10n::format("将删除「%@」。", { folder->name })
        : L10n::format("将删除「%@」及其中 %@ 个预设，无法恢复。",
            { folder->name, count(static_cast<int64_t>(folder->presets.size())) });
    question.confirmButton = L10n::t("删除");
    question.cancelButton = L10n::t("取消");
    if (!model->platform().confirm(question) || !model)
        return;
    if (model->deletePresetFolder(folderID))
        setStatus(format("已删除文件夹「%@」", { folder->name }));
}

// A slash would be read as a folder in the path, so "A/B: 1" becomes "A-B- 1.xmp". Going byte by
// byte is fine for UTF-8, where the bytes of longer characters never equal an ASCII sign.
std::string PresetPanel::exportFileName(const std::string& presetName)
{
    std::string name = presetName;
    for (char& c : name) {
        if (c == '/' || c == ':')
            c = '-';
    }
    return name + ".xmp";
}

void PresetPanel::exportPreset(const Uuid& presetID)
{
    QPointer<AppModel> model = m_model;
    // The copy fixes what is exported: the preset as it was before the dialog, even if it is
    // changed or deleted meanwhile.
    const std::optional<PhotoPreset> preset = presetWithID(presetID);
    if (!model || !preset)
        return;
    FileChooserOptions options;
    options.title = L10n::t("导出 XMP 预设");
    options.prompt = L10n::t("导出");
    options.extensions = xmpOnly();
    options.suggestedName = exportFileName(preset->name);
    const std::optional<std::string> path = model->platform().chooseFileToSave(options);
    // No path or an empty one means there is nothing to write, and the status stays as it was.
    if (!path || path->empty() || !model)
        return;
    try {
        XMPPresetCodec::write(*preset, *path);
    } catch (const std::exception& error) {
        model->setAlert(AppAlert(L10n::t("预设导出失败"), errorMessage(error)));
        // Leaves before the success message, so a failed export shows the alert alone.
        return;
    }
    setStatus(format("已导出预设「%@」", { preset->name }));
}

} // namespace norvane
