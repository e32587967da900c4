#pragma once

#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace norvane {

/// The transient message: a capsule floating 72 pt below the window's top edge, centred. It
/// covers the window without taking any click, and fades in and out in 0.15 s. Main thread.
class ToastView : public QWidget {
    Q_OBJECT
public:
    explicit ToastView(QWidget* parent);

    /// Shows a message (replacing one shown, in place) or, with an empty one, fades out.
    void setMessage(const QString& message);
    QString message() const { return m_message; }
    /// Where the capsule lies in the view.
    QRectF capsuleRect() const;
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fadeTo(double target);

    QString m_message;
    QString m_shownText; ///< kept while fading out
    double m_opacity = 0;
    QVariantAnimation m_fade;
};

} // namespace norvane
