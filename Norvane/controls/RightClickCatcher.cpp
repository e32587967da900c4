#include "RightClickCatcher.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace norvane {

/// The one application event filter behind every catcher.
class RightClickDispatcher : public QObject {
public:
    static RightClickDispatcher& instance()
    {
        static RightClickDispatcher* dispatcher = new RightClickDispatcher;
        return *dispatcher;
    }

    void add(RightClickCatcher* catcher)
    {
        if (m_catchers.empty() && QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
        m_catchers.push_back(catcher);
    }

    void remove(RightClickCatcher* catcher)
    {
        std::erase(m_catchers, catcher);
        if (m_catchers.empty() && QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each event passes here first for the QWindow and then for the widget that receives
        // it; only the widget step is looked at.
        if (!watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::RightButton)
                return false;
            RightClickCatcher* catcher
                = find(static_cast<QWidget*>(watched), mouse->globalPosition());
            if (!catcher)
                return false;
            m_swallowRelease = true;
            // Copied: the action may replace this catcher's action or delete its target.
            if (auto action = catcher->m_action)
                action();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::RightButton || !m_swallowRelease)
                return false;
            m_swallowRelease = false;
            return true;
        }
        case QEvent::ContextMenu: {
            // Swallowing the press does not stop the context menu event that follows it.
            auto* menu = static_cast<QContextMenuEvent*>(event);
            if (menu->reason() != QContextMenuEvent::Mouse)
                return false;
            return find(static_cast<QWidget*>(watched), QPointF(menu->globalPos())) != nullptr;
        }
        default:
            return false;
        }
    }

private:
    RightClickCatcher* find(const QWidget* receiver, QPointF globalPos) const
    {
        // The newest first, so that a catcher inside another one wins.
        for (auto it = m_catchers.rbegin(); it != m_catchers.rend(); ++it) {
            if ((*it)->catches(receiver, globalPos))
                return *it;
        }
        return nullptr;
    }

    std::vector<RightClickCatcher*> m_catchers;
    bool m_swallowRelease = false;
};

RightClickCatcher::RightClickCatcher(QWidget* target)
    : QObject(target)
    , m_target(target)
{
    setObjectName(QStringLiteral("norvane_rightClickCatcher"));
    RightClickDispatcher::instance().add(this);
}

RightClickCatcher::~RightClickCatcher() { RightClickDispatcher::instance().remove(this); }

RightClickCatcher* RightClickCatcher::of(const QWidget* target)
{
    if (!target)
        return nullptr;
    return target->findChild<RightClickCatcher*>(
        QStringLiteral("norvane_rightClickCatcher"), Qt::FindDirectChildrenOnly);
}

RightClickCatcher* RightClickCatcher::install(QWidget* target, std::function<void()> action)
{
    RightClickCatcher* catcher = of(target);
    if (!catcher)
        catcher = new RightClickCatcher(target);
    catcher->setAction(std::move(action));
    return catcher;
}

bool RightClickCatcher::catches(const QWidget* receiver, QPointF globalPos) const
{
    const QWidget* target = m_target.data();
    if (!target || !receiver || !target->isVisible())
        return false;
    if (target->window() != receiver->window())
        return false;
    // The press must land on the target itself or on its children; a widget in front of it
    // (a card over the panel, say) keeps its right clicks.
    if (receiver != target && !target->isAncestorOf(receiver))
        return false;
    return QRectF(target->rect()).contains(target->mapFromGlobal(globalPos));
}

} // namespace norvane
