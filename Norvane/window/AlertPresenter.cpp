/*
 * Keeps at most one message box on screen, where a new alert or destruction withdraws the current
 * one silently and only the user's own dismissal reaches the callback.
 */
#include "AlertPresenter.h"

#include "ViewText.h"

#include <QMessageBox>
#include <QPushButton>

namespace norvane {

// The box's handler captures this presenter, so the box must be disconnected before the presenter
// goes.
MessageBoxAlertPresenter::~MessageBoxAlertPresenter() { withdraw(); }

void MessageBoxAlertPresenter::present(QWidget* window, const QString& key, const QString& title,
    const QString& message, std::function<void()> dismissed)
{
    withdraw();
    m_key = key;
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    QPushButton* ok = box->addButton(viewtext::t("好"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->setWindowModality(Qt::WindowModal);
    QObject::connect(
        box, &QMessageBox::finished, box, [this, dismissed = std::move(dismissed)](int) {
            // State is cleared before the callback runs, so the callback may present another alert
            // without its box and key being wiped afterwards.
            m_box = nullptr;
            m_key.clear();
            if (dismissed)
                dismissed();
        });
    m_box = box;
    box->open();
}

void MessageBoxAlertPresenter::withdraw()
{
    m_key.clear();
    if (QMessageBox* box = m_box) {
        // Cleared before close(), so presentedKey() is already empty if closing runs other code.
        m_box = nullptr;
        // Closed by the window root (a newer alert, or the alert cleared elsewhere): the model
        // already moved on, so the dismissal is not reported.
        box->disconnect();
        box->close();
        box->deleteLater();
    }
}

QString MessageBoxAlertPresenter::presentedKey() const { return m_box ? m_key : QString(); }

} // namespace norvane
