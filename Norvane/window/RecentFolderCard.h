#pragma once

#include "Norvane/model/RecentFolder.h"

#include <QAbstractButton>

#include <functional>

namespace norvane {

/// One folder of the lightbox: a painted card (folder tile, name, path, photo count, date last
/// opened) that opens the folder when clicked, with a small trash button in its top-trailing
/// corner that takes it off the list. It shows the values it was made with; the page makes new
/// cards when the list changes. Main thread.
class RecentFolderCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int minimumCardHeight = 88;

    /// `dateText` is `folder.lastOpenedAt` already formatted for the window's locale.
    RecentFolderCard(RecentFolder folder, QString dateText, std::function<void()> open,
        std::function<void()> remove, QWidget* parent = nullptr);

    const RecentFolder& folder() const { return m_folder; }
    QString dateText() const { return m_dateText; }
    /// The "共 %@ 张" line.
    QString photoCountText() const;
    QAbstractButton* trashButton() const { return m_trash; }

    /// Name and path as painted at the current width (cut at the end and in the middle).
    QString displayedName() const;
    QString displayedPath() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double textColumnWidth() const;

    RecentFolder m_folder;
    QString m_dateText;
    std::function<void()> m_open;
    QAbstractButton* m_trash;
};

} // namespace norvane
