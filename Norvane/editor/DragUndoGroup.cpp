/*
 * Counts the slider drags held across the whole process and keeps one event filter on the
 * application object while that count is above zero, so the undo key is swallowed until the last
 * drag ends.
 */
#include "DragUndoGroup.h"

#include "Norvane/model/AppModel.h"
#include "Norvane/model/KeyPress.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <memory>

namespace norvane {

namespace {

    int heldDrags = 0;
    DragUndoGroup* filter = nullptr;

} // namespace

std::function<void(bool)> DragUndoGroup::handler(QPointer<AppModel> model)
{
    // Shared by the copies of the returned function, since a std::function may be copied and each
    // copy must see the same open state.
    auto open = std::make_shared<bool>(false);
    return [model, open](bool editing) {
        if (editing == *open)
            return;
        *open = editing;
        if (editing) {
            begin();
            if (model)
                model->pushUndo(false);
        } else {
            end();
            if (model)
                model->endUndoGroup();
        }
    };
}

bool DragUndoGroup::isHeld() { return heldDrags > 0; }

void DragUndoGroup::begin()
{
    // The step from 0 to 1 installs the filter; a second, overlapping drag just raises the count
    // to 2.
    if (heldDrags++ == 0 && QCoreApplication::instance()) {
        if (!filter)
            filter = new DragUndoGroup;
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

void DragUndoGroup::end()
{
    if (heldDrags == 0)
        return;
    if (--heldDrags == 0 && filter && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(filter);
}

bool DragUndoGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && heldDrags > 0) {
        auto* key = static_cast<QKeyEvent*>(event);
        const KeyPress press = keyPressFromQt(
            key->nativeScanCode(), key->key(), static_cast<unsigned>(key->modifiers().toInt()));
        if (press.keyCode == KeyPress::z && press.isCommandOnly())
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace norvane
