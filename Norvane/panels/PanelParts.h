#pragma once

#include "Norvane/controls/LabelButton.h"
#include "Norvane/controls/Theme.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;

namespace norvane::panelparts {

/// A row layout without margins, its items `spacing` apart; set into a parent layout.
QHBoxLayout* row(int spacing);
/// A column layout without margins on `owner`, its items `spacing` apart.
QVBoxLayout* column(QWidget* owner, int spacing);

/// A thin scroll bar in the tertiary text colour that follows the appearance.
void styleScrollBar(QScrollBar* bar);

/// A frameless, see-through area that scrolls a resizable content up and down, never sideways.
/// With showsBar its vertical bar appears as needed in the styleScrollBar look; without, the
/// content scrolls by wheel and code only.
QScrollArea* scrollArea(QWidget* parent, bool showsBar);

/// A picture drawn at a fixed size, smoothly scaled, optionally clipped to a rounded rectangle
/// with a 1-pt border line. Takes no input. Main thread.
class PictureView : public QWidget {
    Q_OBJECT
public:
    PictureView(const QPixmap& pixmap, QSize size, double cornerRadius = 0, bool outlined = false,
        QWidget* parent = nullptr);

    const QPixmap& pixmap() const { return m_pixmap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
    double m_cornerRadius;
    bool m_outlined;
};

/// An on/off switch: a capsule in the field colour, in the accent while on, with a white knob.
/// A click flips it and reports the new state through toggled(). Main thread.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// A text button with its own fill and outline in a fixed look of the caller. Main thread.
class PlainTextButton : public LabelButton {
    Q_OBJECT
public:
    struct Look {
        double points = 11;
        FontWeight weight = FontWeight::medium;
        ThemeColor text = ThemeRole::textPrimary;
        ThemeColor fill = ThemeRole::field;
        std::optional<ThemeColor> outline = ThemeColor(ThemeRole::border);
        double paddingX = 10;
        double paddingY = 6;
        double cornerRadius = 7;
        double disabledOpacity = 1.0;
        bool elides = true; ///< cut the title with "…" when narrow
    };

    PlainTextButton(
        const QString& title, Look look, std::function<void()> action, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    LabelStyle labelStyle() const override;

private:
    Look m_look;
};

} // namespace norvane::panelparts

#include "platform/Uuid.h"

#include <vector>

class QLineEdit;
class QMenu;

namespace norvane::panelparts {

/// A plain one-line text field on the field colour with a 1-pt border, rounded; with
/// `accentWhenFocused` the border turns to the accent while it has the focus. Follows the
/// appearance. Main thread.
QLineEdit* makeTextField(const QString& placeholder, double points, int paddingX, int paddingY,
    int cornerRadius, bool accentWhenFocused, QWidget* parent);

/// The borderless folder menu button: a folder symbol, the chosen folder's name (or a
/// placeholder) and a chevron on the field colour; a click pops up one checkable item per
/// folder. Main thread.
class FolderMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Item {
        Uuid id;
        QString title;
        bool checked = false;
    };
    struct Look {
        double titlePoints = 10.5;
        double paddingX = 8;
        double paddingY = 7;
        int maximumWidth = 150;
    };

    FolderMenuButton(Look look, std::function<std::vector<Item>()> items,
        std::function<void(const Uuid&)> choose, QWidget* parent = nullptr);

    /// The label: the title and whether it is drawn dim (no folder).
    void setLabel(const QString& title, bool dim);
    QString labelTitle() const { return m_title; }
    /// The menu a click shows, built from the items now; the caller owns it.
    QMenu* makeMenu(QWidget* parent = nullptr) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    std::function<std::vector<Item>()> m_items;
    std::function<void(const Uuid&)> m_choose;
    QString m_title;
    bool m_dim = false;
};

} // namespace norvane::panelparts
