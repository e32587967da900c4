#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

class QWidget;

namespace norvane {

class AppModel;

/// The window's one key handler. It watches the main window's QWindow, which sees each key once
/// (dialogs, menus and other popups are windows of their own and stay out), and passes each key
/// press as a neutral key record to AppModel::handleKeyEvent(); a key the model takes is
/// swallowed, any other goes on to the focused widget. Return and Escape first go to the topmost
/// card. Keys meant for a focused text field, an open menu or a modal box never reach the model.
/// Main thread.
class KeyMonitor : public QObject {
    Q_OBJECT
public:
    /// `root` is the widget whose cards receive Return and Escape.
    KeyMonitor(AppModel* model, QWidget* root, QObject* parent = nullptr);
    ~KeyMonitor() override;

    /// Watches `window`; a second call moves the watch.
    void install(QWindow* window);
    void remove();

    /// Times the model was asked, for checks that a key is handed over exactly once.
    int modelCallCount() const { return m_modelCalls; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<AppModel> m_model;
    QPointer<QWidget> m_root;
    QPointer<QWindow> m_window;
    int m_modelCalls = 0;
};

} // namespace norvane
