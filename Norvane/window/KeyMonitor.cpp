/*
 * Filters the key presses of one watched window and decides who gets them. A popup or modal widget
 * comes first, then a focused text field, then a card, and the model last. Returning true from the
 * filter swallows the key; returning false lets Qt deliver it as usual.
 */
#include "KeyMonitor.h"

#include "CardOverlay.h"

#include "Norvane/model/AppModel.h"
#include "Norvane/model/KeyPress.h"
#include "Norvane/platform/QtPlatformServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QThread>

namespace norvane {

KeyMonitor::KeyMonitor(AppModel* model, QWidget* root, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_root(root)
{
}

KeyMonitor::~KeyMonitor() { remove(); }

void KeyMonitor::install(QWindow* window)
{
    // Installing the same window again changes nothing; a null window just ends the watch.
    if (window == m_window)
        return;
    remove();
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

void KeyMonitor::remove()
{
    // The guarded pointer is null once the window is destroyed, so only a living window is asked.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
}

bool KeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    if (QThread::currentThread() != thread() || !m_model)
        return false;
    // A menu or a modal box has the keys, even if the event came to this window.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    if (QtPlatformServices::textInputHasFocus())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A modifier pressed alone is no key-down of its own (it only changes the flags).
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return false;
    default:
        break;
    }
    if (CardOverlay::dispatchKey(m_root, key->key()))
        return true;
    const KeyPress press = keyPressFromQt(
        key->nativeScanCode(), key->key(), static_cast<unsigned>(key->modifiers().toInt()));
    // Counts only keys that passed the checks above and that no card took.
    ++m_modelCalls;
    return m_model->handleKeyEvent(press);
}

} // namespace norvane
