#pragma once

#include "CullingPageLayout.h"

#include "Norvane/controls/LabelButton.h"
#include "Norvane/controls/Theme.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace norvane {

/// The small indeterminate progress indicator of the culling page's states, in a theme colour.
/// It turns only while shown. Main thread.
class CullingPageSpinner : public QWidget {
public:
    static constexpr int side = 16;

    explicit CullingPageSpinner(ThemeRole color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(side, side); }
    double phase() const { return m_phase; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ThemeRole m_color;
    QTimer m_timer;
    double m_phase = 0;
};

/// The capsule that collapses or expands the library column: a chevron on a 15 × 26 capsule
/// with a soft shadow. Its help text is both tooltip and accessible name. The widget is a
/// little larger than the capsule to hold the shadow; only the capsule takes clicks. Main thread.
class CullingPageToggleButton : public QAbstractButton {
public:
    static constexpr double capsuleWidth = 15;
    static constexpr double capsuleHeight = 26;
    static constexpr int shadowMargin = 5;

    CullingPageToggleButton(const QString& symbol, const QString& help,
        std::function<void()> action, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;
    /// The capsule inside the widget.
    QRectF capsuleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_symbol;
    std::function<void()> m_action;
};

/// A plain text button in the accent colour ("回到全部"). Main thread.
class CullingPageTextButton : public LabelButton {
public:
    CullingPageTextButton(
        const QString& title, std::function<void()> action, QWidget* parent = nullptr);
    LabelStyle labelStyle() const override;
};

/// What the library shows while the folder is read: a spinner over two lines of text.
/// Main thread.
class CullingPageScanningState : public QWidget {
public:
    static constexpr double spacing = 12;
    static constexpr double detailWidth = 280;

    explicit CullingPageScanningState(QWidget* parent = nullptr);
    CullingPageSpinner* spinner() const { return m_spinner; }
    QString titleText() const;
    QString detailText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Lines {
        QRectF spinner, title, detail;
    };
    Lines lines() const;
    CullingPageSpinner* m_spinner;
};

/// What the library shows when the filter leaves no photo (see CullingEmptyState). Main thread.
class CullingPageEmptyState : public QWidget {
public:
    static constexpr double spacing = 10;
    static constexpr double padding = 30;
    static constexpr double symbolPoints = 30;

    CullingPageEmptyState(std::function<void()> backToAll, QWidget* parent = nullptr);
    void setState(const CullingEmptyState& state);
    const CullingEmptyState& state() const { return m_state; }
    CullingPageTextButton* backToAllButton() const { return m_backToAll; }
    CullingPageSpinner* spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Lines {
        QRectF top, title, detail, button;
    };
    Lines lines() const;
    CullingEmptyState m_state;
    CullingPageSpinner* m_spinner;
    CullingPageTextButton* m_backToAll;
};

/// The hint over the whole page while files are dragged over it: an accent outline inset 10
/// from the edges and a card in the middle. Takes no mouse input. Main thread.
class CullingPageDropHint : public QWidget {
public:
    explicit CullingPageDropHint(QWidget* parent = nullptr);
    /// The card in the middle.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The editor's place beside the library until the editor pane is put there. Main thread.
class CullingPageEditorArea : public QWidget {
public:
    explicit CullingPageEditorArea(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The filter chips in a row that scrolls sideways (by the wheel too) when the column is too
/// narrow for them, without a scroll bar. Main thread.
class CullingPageFilterBar : public QScrollArea {
public:
    static constexpr int spacing = 7;
    static constexpr int paddingX = 14;
    static constexpr int paddingY = 10;

    explicit CullingPageFilterBar(QWidget* parent = nullptr);
    /// The widget the chips go in (a row with the bar's spacing and padding).
    QWidget* row() const { return widget(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace norvane
