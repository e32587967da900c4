#include "MainWindow.h"

#include "AlertPresenter.h"
#include "ContentView.h"
#include "ViewText.h"

#include "Norvane/model/AppModel.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace norvane {

using namespace viewtext;

std::vector<MainWindow::Command> MainWindow::commands()
{
    // Ctrl stands where the other desktop has Command; Quit sits in the File menu, as is usual
    // here.
    return {
        { "文件", "打开文件夹…", QKeySequence(Qt::CTRL | Qt::Key_O),
            [](AppModel& model) { model.openFolderPanel(); } },
        { "文件", "设置…", QKeySequence(Qt::CTRL | Qt::Key_Comma),
            [](AppModel& model) { model.setShowSettings(true); } },
        { "文件", "退出", QKeySequence(Qt::CTRL | Qt::Key_Q), nullptr, true },
        { "照片", "提亮暗片…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
            [](AppModel& model) { model.requestAutoBrighten(); } },
        { "照片", "导出已选…", QKeySequence(Qt::CTRL | Qt::Key_E),
            [](AppModel& model) { model.beginExport(ExportScope::picked); } },
        { "照片", "导出全部…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
            [](AppModel& model) { model.beginExport(ExportScope::all); } },
        { "照片", "复制当前调整", QKeySequence(),
            [](AppModel& model) {
                // Read when run: the current photo of that moment, not of the menu's building.
                if (const std::optional<std::string> id = model.selectedPhotoID())
                    model.copyAdjustments(*id);
            },
            true },
        { "照片", "粘贴调整", QKeySequence(), [](AppModel& model) { model.pasteAdjustments(); } },
        { "照片", "同步当前调整到已选", QKeySequence(),
            [](AppModel& model) { model.applyCurrentAdjustmentsToPicked(); } },
    };
}

MainWindow::MainWindow(AppModel* model, std::shared_ptr<AlertPresenter> alerts, QWidget* parent)
    : QMainWindow(parent)
    , m_model(model)
    , m_alerts(alerts ? std::move(alerts) : std::make_shared<MessageBoxAlertPresenter>())
{
    setWindowTitle(t("Norvane"));
    rebuild();
    // The menu bar lies inside the window here, so the window is that much taller than the
    // content it was sized for.
    resize(defaultWidth, defaultHeight + menuBar()->sizeHint().height());
    connect(model, &AppModel::languageChanged, this, &MainWindow::scheduleRebuild);
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event)
{
    // An export still writing is cancelled first and the window closes when it has ended:
    // the photos in progress finish and are kept, and no half-written file stays behind when
    // the process ends.
    if (m_model && m_model->isExporting()) {
        event->ignore();
        if (!m_closeAfterExport) {
            m_closeAfterExport = true;
            connect(m_model, &AppModel::isExportingChanged, this, [this] {
                if (!m_model->isExporting())
                    close();
            });
        }
        m_model->confirmCancelExport();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Deferred: the change comes from a control inside the content that is about to go.
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
    });
}

void MainWindow::rebuild()
{
    setWindowTitle(t("Norvane"));
    buildMenus();
    auto* content = new ContentView(m_model, m_alerts, this);
    setCentralWidget(content); // deletes the previous content
    m_content = content;
    content->setFocus(Qt::OtherFocusReason);
}

void MainWindow::buildMenus()
{
    menuBar()->clear();
    m_actions.clear();
    QMenu* menu = nullptr;
    const char* menuKey = nullptr;
    for (const Command& command : commands()) {
        if (!menu || std::string_view(menuKey) != command.menuKey) {
            menu = menuBar()->addMenu(t(command.menuKey));
            menuKey = command.menuKey;
        } else if (command.separatorBefore) {
            menu->addSeparator();
        }
        QAction* action = menu->addAction(t(command.titleKey));
        action->setShortcut(command.shortcut);
        if (command.run) {
            AppModel* model = m_model;
            auto run = command.run;
            connect(action, &QAction::triggered, this, [model, run] { run(*model); });
        } else {
            action->setMenuRole(QAction::QuitRole);
            connect(action, &QAction::triggered, this, &QWidget::close);
        }
        m_actions.push_back(action);
    }
}

} // namespace norvane
