#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace norvane {

class AppModel;

/// The undo grouping of the editor's slider drags: a drag's start opens one undo step
/// (AppModel::pushUndo), its end closes it (AppModel::endUndoGroup), so the whole drag undoes
/// at once. While any drag is held the undo key is swallowed before the window's key handling
/// sees it: undoing the step the drag is still writing would undo only its first part and let
/// the rest land on the restored state. Main thread.
class DragUndoGroup : public QObject {
    Q_OBJECT
public:
    /// The onEditingChanged of a slider: true opens the step, false closes it. A repeated start
    /// or end is ignored, so a slider that reports twice cannot unbalance the group.
    static std::function<void(bool)> handler(QPointer<AppModel> model);

    /// Whether a drag is held now.
    static bool isHeld();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DragUndoGroup() = default;
    static void begin();
    static void end();
};

} // namespace norvane
