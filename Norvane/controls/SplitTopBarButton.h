#pragma once

#include "LabelButton.h"

#include <QWidget>

namespace norvane {

/// Two labelled halves in one frame (analyse | brighten), each its own button with its own
/// action, tooltip and disabled state; a disabled half dims to 0.34 and refuses clicks while
/// the other half, the divider and the frame stay as they are. Main thread.
class SplitTopBarButton : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString title;
        QString icon;
        QString help;
        bool isDisabled = false;
        std::function<void()> action;
    };

    /// One half: the padded label, clickable over its whole rectangle, with no fill of its own.
    class SegmentButton : public LabelButton {
    public:
        explicit SegmentButton(QWidget* parent = nullptr);
        void setSegment(Segment segment);
        LabelStyle labelStyle() const override;
    };

    SplitTopBarButton(Segment left, Segment right, QWidget* parent = nullptr);

    void setLeft(Segment left);
    void setRight(Segment right);
    SegmentButton* leftButton() const { return m_left; }
    SegmentButton* rightButton() const { return m_right; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SegmentButton* m_left;
    SegmentButton* m_right;
};

} // namespace norvane
