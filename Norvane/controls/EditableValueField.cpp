#include "EditableValueField.h"

#include "Appearance.h"
#include "Fonts.h"
#include "Painting.h"
#include "Theme.h"
#include "ThemedLabel.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace norvane {

/// The frameless line edit; it reports its own focus changes, because QLineEdit sends no
/// editingFinished when it loses the focus unmodified.
class EditableValueField::Edit : public QLineEdit {
public:
    explicit Edit(EditableValueField* owner)
        : QLineEdit(owner)
        , m_owner(owner)
    {
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        // The field's own context menu takes the focus for a moment and gives it back.
        if (event->reason() != Qt::PopupFocusReason)
            m_owner->focusGained();
        m_owner->update();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason)
            m_owner->focusLost();
        m_owner->update();
    }

private:
    EditableValueField* m_owner;
};

EditableValueField::EditableValueField(const QString& text, const QString& unit, double width,
    std::function<QString(QString)> onCommit, QWidget* parent)
    : QWidget(parent)
    , m_edit(new Edit(this))
    , m_unit(new ThemedLabel(unit, 10, FontWeight::medium, ThemeRole::textTertiary, this))
    , m_onCommit(std::move(onCommit))
{
    m_edit->setFrame(false);
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_edit->setFont(Fonts::font(10.5, FontWeight::medium));
    m_edit->setPlaceholderText(QString());
    m_edit->setText(text);
    m_edit->setTextMargins(0, 0, 0, 0);
    m_edit->setFixedHeight(static_cast<int>(std::ceil(Fonts::lineHeight(10.5))) + 2);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Focus by click only: a tab-focusable field would take the window's first focus when it
    // opens, and keys typed while a field has the focus never reach the culling shortcuts.
    m_edit->setFocusPolicy(Qt::ClickFocus);
    setFieldWidth(width);
    m_unit->setElideMode(Qt::ElideNone);
    m_unit->setVisible(!unit.isEmpty());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 3, 5, 3);
    row->setSpacing(2);
    row->addWidget(m_edit);
    row->addWidget(m_unit); // hidden when empty: a hidden item takes no space and no spacing
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A click on the padding edits too.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(m_edit);

    // Return ends the editing by taking the focus away; the focus-out commits (once).
    connect(m_edit, &QLineEdit::returnPressed, m_edit, [this] { m_edit->clearFocus(); });
    connect(
        &Appearance::instance(), &Appearance::schemeChanged, this, [this] { refreshPalette(); });
    refreshPalette();
}

void EditableValueField::refreshPalette()
{
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::textPrimary());
    palette.setColor(QPalette::Highlight, Theme::accent());
    palette.setColor(QPalette::HighlightedText, Theme::black(0.86));
    m_edit->setPalette(palette);
    update();
}

void EditableValueField::setText(const QString& text)
{
    if (m_edit->hasFocus())
        return;
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void EditableValueField::setUnit(const QString& unit)
{
    m_unit->setText(unit);
    m_unit->setVisible(m_keepsUnitSpace || !unit.isEmpty());
}

void EditableValueField::reserveUnitSpace(const QStringList& units)
{
    double widest = 0;
    for (const QString& unit : units)
        widest = std::max(widest, Fonts::textWidth(unit, 10, FontWeight::medium));
    m_unit->setMinimumWidth(static_cast<int>(std::ceil(widest)) + 1);
    m_keepsUnitSpace = true;
    m_unit->setVisible(true);
}

void EditableValueField::setFieldWidth(double width)
{
    m_edit->setFixedWidth(std::max(1, static_cast<int>(std::lround(width))));
}

QString EditableValueField::draft() const { return m_edit->text(); }

bool EditableValueField::isFocused() const { return m_edit->hasFocus(); }

void EditableValueField::focusGained() { m_commitInForce = m_onCommit; }

void EditableValueField::focusLost()
{
    auto commit = m_commitInForce ? std::move(m_commitInForce) : m_onCommit;
    m_commitInForce = nullptr;
    if (!commit)
        return;
    QPointer<EditableValueField> alive(this);
    const QString shown = commit(m_edit->text());
    if (!alive)
        return; // the owner rebuilt itself from inside its commit
    m_edit->setText(shown);
    m_edit->setCursorPosition(0);
}

void EditableValueField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor outline = m_edit->hasFocus()
        ? ThemeColor(ThemeRole::accent).withOpacity(0.75).resolve()
        : Theme::border();
    painting::fillAndOutline(painter, rect(), 5, Theme::field(), outline);
}

} // namespace norvane
