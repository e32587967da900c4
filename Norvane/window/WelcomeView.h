#pragma once

#include <QString>
#include <QWidget>

namespace norvane {

class AppModel;
class TopBarButton;

/// The start page while no folder is open and the lightbox is closed: the emblem, the title, a
/// short introduction, the one action (choose a photo folder), three features and a footnote,
/// centred on the page. Main thread.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    /// The prominent folder button is drawn this much larger than a top-bar button, without
    /// taking more room in the column.
    static constexpr double buttonScale = 1.08;

    explicit WelcomeView(AppModel* model, QWidget* parent = nullptr);

    /// One feature item: a symbol (11 pt, accent) and an already translated text (11 pt,
    /// tertiary), 6 apart.
    static QWidget* feature(const QString& icon, const QString& text, QWidget* parent);

    TopBarButton* folderButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TopBarButton* m_button;
};

} // namespace norvane
