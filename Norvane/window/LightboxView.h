#pragma once

#include "RecentMonthGroup.h"

#include "l10n/AppLanguage.h"
#include "platform/Dates.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QMimeData;
class QScrollArea;
class QVBoxLayout;

namespace norvane {

class AppModel;
class RecentFolderCard;

/// The page of recently opened folders: a header with the Open Folder button, the recent
/// folders as cards in month sections (or a dashed empty card when there are none), and a
/// footer. A click on a card reopens its folder, its trash button takes it off the list, and a
/// folder dragged onto the page is opened; all of it is the model's work. The page follows the
/// model's recent list and redraws when it changes. Main thread.
class LightboxView : public QWidget {
    Q_OBJECT
public:
    explicit LightboxView(AppModel* model, QWidget* parent = nullptr);
    ~LightboxView() override;

    /// The folders in sections by the month they were last opened (local calendar), in the
    /// list's order: a folder whose month already has a section joins it, even when folders of
    /// other months stand between them.
    static std::vector<RecentMonthGroup> monthGroups(const std::vector<RecentFolder>& folders);
    /// A section heading in the interface language: "25.3月", or "Mar 2025" in English.
    static std::string monthTitle(int year, int month);
    static std::string monthTitle(int year, int month, AppLanguage language);
    /// Year and month of a date in the local calendar; 0 and 1 when it has none.
    static std::pair<int, int> yearMonth(Date date);
    /// A card's date and time in the window's locale (en_US or zh_CN).
    static std::string cardDateText(Date date, AppLanguage language);

    /// Whether a drag with file locations is over the page.
    bool isDropTargeted() const { return m_isDropTargeted; }
    /// The cards shown now, in order.
    std::vector<RecentFolderCard*> folderCards() const;
    /// The section headings shown now, in order.
    std::vector<std::string> sectionTitles() const;
    QWidget* emptyStateView() const { return m_emptyState; }
    QWidget* recentListView() const { return m_recentList; }
    QWidget* footerView() const { return m_footer; }
    QWidget* openFolderButton() const { return m_openButton; }
    QScrollArea* scrollArea() const { return m_scroll; }

    /// Whether a drag carries anything naming a file: the page accepts only those.
    static bool carriesFileLocations(const QMimeData& mime);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* header();
    QWidget* emptyState();
    QWidget* recentList();
    QWidget* footer();
    QWidget* monthSection(const RecentMonthGroup& group, QWidget* parent);
    RecentFolderCard* recentFolderCard(const RecentFolder& folder, QWidget* parent);
    void reloadFolders();
    void setDropTargeted(bool targeted);

    QPointer<AppModel> m_model;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_emptyState = nullptr;
    QWidget* m_recentList = nullptr;
    QWidget* m_footer = nullptr;
    QWidget* m_openButton = nullptr;
    QWidget* m_countLabel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_sections = nullptr;
    QWidget* m_dropHighlight = nullptr;
    bool m_isDropTargeted = false;
};

} // namespace norvane
