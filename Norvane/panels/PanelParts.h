#pragma once

#include "Norvane/controls/LabelButton.h"
#include "Norvane/controls/Theme.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

class QScrollBar;

namespace norvane::panelparts {

/// A thin scroll bar in the tertiary text colour that follows the appearance.
void styleScrollBar(QScrollBar* bar);

/// A picture drawn at a fixed size, smoothly scaled, optionally clipped to a rounded rectangle
/// with a 1-pt border line. Takes no input. Main thread.
class PictureView : public QWidget {
    Q_OBJECT
public:
    PictureView(const QPixmap& pixmap, QSize size, double cornerRadius = 0,
        bool outlined = false, QWidget* parent = nullptr);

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
    };

    PlainTextButton(const QString& title, Look look, std::function<void()> action,
        QWidget* parent = nullptr);

    LabelStyle labelStyle() const override;

private:
    Look m_look;
};

} // namespace norvane::panelparts
