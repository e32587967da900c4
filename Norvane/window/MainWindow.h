#pragma once

#include "ContentView.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;

namespace norvane {

class AlertPresenter;
class AppModel;

/// The one window: the content view and the menus, titled with the product name, 1440 × 900 at
/// first and never smaller than the content asks. When the interface language changes, the
/// content and the menus are built anew once the current event is over (the change is made from
/// inside the old content). Main thread.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    /// One menu item: where it is, its text key, its shortcut and the model call it makes.
    struct Command {
        const char* menuKey; ///< the menu's Chinese key
        const char* titleKey; ///< the item's Chinese key
        QKeySequence shortcut;
        std::function<void(AppModel&)> run; ///< null for the window's own items (Quit)
        bool separatorBefore = false;
    };
    /// Every menu item, menu by menu, in order.
    static std::vector<Command> commands();

    static constexpr int defaultWidth = 1440;
    static constexpr int defaultHeight = 900;

    /// `alerts` shows the model's alerts; none gives the message-box presenter.
    explicit MainWindow(AppModel* model, std::shared_ptr<AlertPresenter> alerts = nullptr,
        QWidget* parent = nullptr);
    ~MainWindow() override;

    ContentView* contentView() const { return m_content; }
    /// The menu items as built now, in the order of commands().
    const std::vector<QAction*>& commandActions() const { return m_actions; }

    /// Builds the content and the menus anew in the current language, at once.
    void rebuild();

protected:
    /// While an export runs, cancels it and closes once it has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void scheduleRebuild();

    AppModel* m_model;
    std::shared_ptr<AlertPresenter> m_alerts;
    QPointer<ContentView> m_content;
    std::vector<QAction*> m_actions;
    bool m_rebuildPending = false;
    bool m_closeAfterExport = false;
};

} // namespace norvane
