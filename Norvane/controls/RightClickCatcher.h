#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace norvane {

/// Gives a widget a right-click action without changing how it handles the left button: a right
/// press (or quick second press) that lands on the widget or on one of its children runs the
/// action and is swallowed, together with the context menu Qt would send after it, even when no
/// action is set. A press on another window, on a widget covering the target or outside its
/// rectangle passes unchanged, as do left clicks, drags, wheel events and keyboard context
/// menus. One application event filter serves every catcher. Main thread.
class RightClickCatcher : public QObject {
    Q_OBJECT
public:
    /// The catcher of `target`, created on first use (owned by the target), with `action` as its
    /// action; a later call replaces the action.
    static RightClickCatcher* install(QWidget* target, std::function<void()> action);

    /// The catcher installed on `target`, if any.
    static RightClickCatcher* of(const QWidget* target);

    void setAction(std::function<void()> action) { m_action = std::move(action); }
    QWidget* target() const { return m_target; }

    /// Whether a right press delivered to `receiver` at `globalPos` is this catcher's.
    bool catches(const QWidget* receiver, QPointF globalPos) const;

    ~RightClickCatcher() override;

private:
    explicit RightClickCatcher(QWidget* target);
    friend class RightClickDispatcher;

    QPointer<QWidget> m_target;
    std::function<void()> m_action;
};

} // namespace norvane
