#pragma once

#include "Fonts.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace norvane {

/// What a labelled button looks like at one moment, with its colours already resolved. The
/// measures default to those of a top-bar button.
struct LabelStyle {
    double iconPoints = 12;
    double titlePoints = 12;
    FontWeight titleWeight = FontWeight::medium;
    double trailingPoints = 10.5; ///< the optional trailing text (a count)
    FontWeight trailingWeight = FontWeight::medium;
    double trailingOpacity = 0.68;
    double spacing = 6;
    double paddingX = 11;
    double paddingY = 7;
    double cornerRadius = 8;
    QColor text;
    QColor fill = Qt::transparent;
    QColor outline = Qt::transparent;
    double opacity = 1.0; ///< of the whole label, fill and outline included
    bool elides = true; ///< cut the title to one line with "…" when narrow
    bool wraps = false; ///< break the title into lines when narrow (instead of eliding)

    /// The measures of the small buttons beside the editor's controls (actions, statuses).
    static LabelStyle compact()
    {
        LabelStyle style;
        style.iconPoints = 10.5;
        style.titlePoints = 11;
        style.spacing = 5;
        style.paddingX = 9;
        style.paddingY = 6;
        style.cornerRadius = 7;
        return style;
    }
};

/// The painted push button the labelled controls share: a row of a symbol, a title and an
/// optional trailing text, padded, on a rounded fill with an optional outline. A click (a
/// quick second click included) calls the action once; a disabled button calls nothing and
/// still shows its tooltip. Buttons take no keyboard focus, so a click leaves the focus (a
/// text field being edited) where it is. Main thread.
class LabelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LabelButton(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return text(); }
    /// The symbol name (see Icons); empty for none.
    void setIcon(const QString& icon);
    QString iconName() const { return m_icon; }
    void setTrailingText(const QString& trailing);
    QString trailingText() const { return m_trailing; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    /// The look for the current state and scheme.
    virtual LabelStyle labelStyle() const = 0;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    /// The title as painted at the current width (elided when it does not fit).
    QString displayedTitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    /// Called when something that changes the size hint or the painting changed.
    void contentChanged();

private:
    struct Metrics {
        double iconBox = 0;
        double titleWidth = 0;
        double trailingWidth = 0;
        double lineHeight = 0;
        double contentWidth = 0; ///< icon, title, trailing text and spacing
    };
    Metrics metrics(const LabelStyle& style) const;
    double availableTitleWidth(const LabelStyle& style, const Metrics& m, double width) const;
    int wrappedTitleHeight(const LabelStyle& style, double titleWidth) const;

    QString m_icon;
    QString m_trailing;
    std::function<void()> m_action;
};

} // namespace norvane
