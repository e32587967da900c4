#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace norvane {

class AppModel;
class ThemedLabel;

/// One contact line that copies its value: "label：value" across the whole width of its block,
/// so a right click anywhere on the line, also beside the text, calls onCopy. A left click does
/// nothing. Main thread.
class CopyableInfoRow : public QWidget {
    Q_OBJECT
public:
    CopyableInfoRow(const QString& label, const QString& value, std::function<void()> onCopy,
        QWidget* parent = nullptr);

    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

/// The About card, hung below the product title at the top left of the window: the icon, the
/// name and version, the maker's contact lines (two copy their value on a right click), a tip
/// expander with the payment picture, and a gear that hands over to the settings. A click beside
/// the card closes it (both flags false); a click on the card does not. The two flags belong to
/// the window root. Main thread.
class AppInfoPanel : public QWidget {
    Q_OBJECT
public:
    /// A flag of the window root, read and written through its two functions.
    struct Flag {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    static constexpr int cardWidth = 292;
    static constexpr QPoint cardOrigin { 14, 62 };
    /// The contact values; placeholders of the project's own, shown as they are.
    static constexpr const char* weChatHandle = "norvane_app";
    static constexpr const char* contactEmail = "hello@norvane.example";

    AppInfoPanel(AppModel* model, Flag showPaymentQR, Flag showAppInfo, bool allowsSettings,
        QWidget* parent = nullptr);

    /// The built-in payment picture, read on first use and kept for the life of the process;
    /// none when it is missing or unreadable.
    static const std::optional<QImage>& paymentQRImage();
    /// A picture file read as an image; none when missing or unreadable.
    static std::optional<QImage> loadPicture(const QString& path);
    /// The QR picture as the expander shows it: the image fitted to 154 pt wide, or the
    /// placeholder box with "收款码图片未找到".
    static QWidget* makeQRPicture(const std::optional<QImage>& image, QWidget* parent);

    QWidget* card() const { return m_card; }
    QAbstractButton* gearButton() const { return m_gear; }
    QAbstractButton* tipButton() const { return m_tip; }
    QWidget* makerLine() const { return m_maker; }
    QWidget* communityLine() const { return m_community; }
    CopyableInfoRow* weChatRow() const { return m_weChat; }
    CopyableInfoRow* emailRow() const { return m_email; }
    QWidget* qrExpander() const { return m_expander; }
    QString versionText() const;
    /// The chevron the tip button shows now.
    QString tipChevron() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void copy(const QString& value);
    void syncExpander();
    void layoutCard();
    void close();

    QPointer<AppModel> m_model;
    Flag m_showPaymentQR;
    Flag m_showAppInfo;
    QWidget* m_card;
    QVBoxLayout* m_layout;
    QAbstractButton* m_gear = nullptr;
    QAbstractButton* m_tip = nullptr;
    QWidget* m_maker = nullptr;
    QWidget* m_community = nullptr;
    CopyableInfoRow* m_weChat = nullptr;
    CopyableInfoRow* m_email = nullptr;
    QWidget* m_expander = nullptr;
    ThemedLabel* m_version = nullptr;
    bool m_pressedBeside = false;
};

} // namespace norvane
