#pragma once

#include <QPointer>
#include <QString>

#include <functional>

#include <QMessageBox>
class QWidget;

namespace norvane {

/// Shows the model's alert over the window and reports its dismissal. The window root talks to
/// alerts only through this seam, so tests can stand in for the real message box and never block.
/// Main thread.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    /// Shows an alert with `title`, `message` and one default button over `window`; calls
    /// `dismissed` once when the user closes it. `key` names the request, so the same request is
    /// not shown twice. An alert already shown is closed first, without its callback.
    virtual void present(QWidget* window, const QString& key, const QString& title,
        const QString& message, std::function<void()> dismissed)
        = 0;
    /// Closes the alert shown, if any, without calling its callback.
    virtual void withdraw() = 0;
    /// The key of the alert shown; empty when none is.
    virtual QString presentedKey() const = 0;
};

/// The real presenter: a window-modal QMessageBox opened without a nested event loop, with one
/// button "好" ("OK").
class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    ~MessageBoxAlertPresenter() override;

    void present(QWidget* window, const QString& key, const QString& title, const QString& message,
        std::function<void()> dismissed) override;
    void withdraw() override;
    QString presentedKey() const override;

    /// The box shown, for tests; null when none.
    QMessageBox* box() const { return m_box; }

private:
    QPointer<QMessageBox> m_box;
    QString m_key;
};

} // namespace norvane
