/*
 * Turns the chosen appearance into a light or dark scheme and pushes it through the application.
 * apply() stores the choice, asks the desktop portal over D-Bus if the choice is to follow the
 * system, and ends in setScheme(), which publishes the scheme, restyles Qt and emits
 * schemeChanged. Later portal signals reach portalSettingChanged() and take the same last step.
 * The state lives in one instance, apart from the effective scheme, which is a separate atomic.
 */
#include "Appearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <atomic>

namespace norvane {

namespace {

    // Written only by setScheme(). It is atomic so that effectiveScheme() can be read from another
    // thread without a lock.
    std::atomic<ColorScheme> g_effectiveScheme { ColorScheme::light };

    // The Read call and the SettingChanged subscription share these names, and the slot filters on
    // the last two, so a change here affects both paths.
    const char* const portalService = "org.freedesktop.portal.Desktop";
    const char* const portalPath = "/org/freedesktop/portal/desktop";
    const char* const portalInterface = "org.freedesktop.portal.Settings";
    const char* const appearanceNamespace = "org.freedesktop.appearance";
    const char* const colorSchemeKey = "color-scheme";

    // libdbus would otherwise try to autolaunch a bus (and a daemon) where there is none.
    bool sessionBusMayExist()
    {
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return true;
        // Without an address in the environment, the usual socket is tried, for example
        // /run/user/1000/bus when the runtime directory is /run/user/1000.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
    }

    // The portal wraps the value in one variant more than documented on older versions.
    QVariant unwrap(QVariant value)
    {
        // Peels nested variants until a plain value is left. The limit of four layers keeps the
        // loop bounded whatever the reply holds.
        for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>()
             && value.metaType() == QMetaType::fromType<QDBusVariant>();
             ++depth)
            value = value.value<QDBusVariant>().variant();
        return value;
    }

    // Alpha colours flattened onto a background: Fusion derives shades from palette colours and
    // expects them opaque.
    QColor over(const QColor& top, const QColor& bottom)
    {
        // Plain source-over mixing per channel: white at alpha 0.6 over black gives 0.6 in each
        // channel. The result's alpha is fixed at 1.
        const float a = top.alphaF();
        return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
            top.greenF() * a + bottom.greenF() * (1 - a),
            top.blueF() * a + bottom.blueF() * (1 - a), 1.0f);
    }

} // namespace

Appearance& Appearance::instance()
{
    // Created on first use and never deleted, so no destructor runs during static teardown, after
    // the application object may be gone. The object belongs to the thread that makes the first
    // call.
    static Appearance* appearance = new Appearance;
    return *appearance;
}

ColorScheme Appearance::effectiveScheme() { return g_effectiveScheme.load(); }

AppAppearance Appearance::current() { return instance().m_appearance; }

ColorScheme Appearance::schemeFor(AppAppearance appearance, std::optional<ColorScheme> systemScheme)
{
    switch (appearance) {
    case AppAppearance::light:
        return ColorScheme::light;
    case AppAppearance::dark:
        return ColorScheme::dark;
    case AppAppearance::system:
        // An empty optional compares unequal to dark, so an unknown desktop setting gives light.
        return systemScheme == ColorScheme::dark ? ColorScheme::dark : ColorScheme::light;
    }
    // Reached only by a value that matches none of the cases above.
    return ColorScheme::light;
}

std::optional<ColorScheme> Appearance::schemeFromPortalValue(unsigned value)
{
    if (value == 1)
        return ColorScheme::dark;
    if (value == 2)
        return ColorScheme::light;
    return std::nullopt;
}

std::optional<ColorScheme> Appearance::schemeFromPortalReply(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    const QMetaType type = value.metaType();
    // The setting is a uint32; anything else is no answer.
    if (type != QMetaType::fromType<uint>() && type != QMetaType::fromType<int>())
        return std::nullopt;
    // Both accepted types go through the same unsigned conversion, so a signed 1 reads as dark
    // just like an unsigned 1.
    bool ok = false;
    const unsigned number = value.toUInt(&ok);
    return ok ? schemeFromPortalValue(number) : std::nullopt;
}

std::optional<ColorScheme> Appearance::readSystemScheme()
{
    if (!sessionBusMayExist())
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(
        portalService, portalPath, portalInterface, QStringLiteral("Read"));
    message << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(colorSchemeKey);
    // Start-up waits on this, so a portal that does not answer quickly counts as none.
    const QDBusMessage reply = bus.call(message, QDBus::Block, 400);
    // An error or a timeout comes back as a message of another type, and constFirst() below needs
    // at least one argument.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return schemeFromPortalReply(reply.arguments().constFirst());
}

QPalette Appearance::palette(ColorScheme scheme)
{
    const auto c = [scheme](ThemeRole role) { return Theme::color(role, scheme); };
    const QColor window = c(ThemeRole::panel);
    const QColor base = c(ThemeRole::field);
    // The three text colours are flattened against the window colour, and the same results are
    // used for text on fields, buttons and tooltips.
    const QColor text = over(c(ThemeRole::textPrimary), window);
    const QColor secondary = over(c(ThemeRole::textSecondary), window);
    const QColor tertiary = over(c(ThemeRole::textTertiary), window);
    const QColor button = c(ThemeRole::panelRaised);
    const QColor accent = c(ThemeRole::accent);
    const bool dark = scheme == ColorScheme::dark;

    QPalette palette;
    // Each group is filled explicitly, so nothing is left to Qt's defaults. Active and Inactive
    // get identical colours, which keeps a window's look when it loses activation; only Disabled
    // differs.
    for (QPalette::ColorGroup group :
        { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, disabled ? tertiary : text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, button);
        palette.setColor(group, QPalette::Text, disabled ? tertiary : text);
        palette.setColor(group, QPalette::PlaceholderText, tertiary);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, disabled ? tertiary : text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, button);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Highlight, disabled ? secondary : accent);
        palette.setColor(group, QPalette::HighlightedText, QColor(0, 0, 0, 219));
        palette.setColor(group, QPalette::Link, accent);
        palette.setColor(group, QPalette::LinkVisited, accent);
        // These bevel shades follow the button colour: lighter(130) multiplies its HSV value by
        // 1.3 and darker(130) divides it by 1.3.
        palette.setColor(group, QPalette::Light, dark ? button.lighter(130) : Qt::white);
        palette.setColor(group, QPalette::Midlight, button.lighter(110));
        palette.setColor(group, QPalette::Mid, button.darker(130));
        palette.setColor(group, QPalette::Dark, button.darker(160));
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 90));
    }
    return palette;
}

void Appearance::apply(AppAppearance appearance)
{
    Appearance& self = instance();
    // The stored scheme starts as light, so a first apply that also resolves to light would look
    // like no change. Forcing that one call makes sure the style and palette are still set.
    const bool first = !self.m_applied;
    self.m_applied = true;
    self.m_appearance = appearance;
    if (appearance == AppAppearance::system) {
        // Runs on each apply of the system choice and can block for as long as the portal call's
        // timeout.
        self.m_systemScheme = readSystemScheme();
        self.watchPortal();
    }
    // For an explicit light or dark, schemeFor() ignores the stored system scheme, which may be
    // left from an earlier read.
    self.setScheme(schemeFor(appearance, self.m_systemScheme), first);
}

void Appearance::setScheme(ColorScheme scheme, bool force)
{
    // The new scheme is published before any repaint or signal, so whoever reacts to them already
    // resolves the new colours. The exchange also returns the old value for the comparison below.
    const ColorScheme previous = g_effectiveScheme.exchange(scheme);
    if (!force && previous == scheme)
        return;
    // Style, palette and windows need a QApplication. Without one the scheme still changes and the
    // signal is still emitted.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The style is replaced only when it is not Fusion yet, so later scheme switches change
        // just the palette.
        if (QStyle* style = QApplication::style();
            !style || style->name() != QLatin1String("fusion"))
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(palette(scheme));
        // Painted controls resolve their colours at paint time: a repaint is all they need.
        for (QWidget* window : QApplication::topLevelWidgets())
            window->update();
    }
    emit schemeChanged(scheme);
}

void Appearance::watchPortal()
{
    // One subscription serves the rest of the run and stays when the user picks light or dark. If
    // it could not be made, m_watching remains false and the next apply of the system choice tries
    // again.
    if (m_watching || !sessionBusMayExist())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Qt looks the slot up by this text at run time, so a new name or parameter list for
    // portalSettingChanged() must be repeated here.
    m_watching = bus.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
        QString::fromLatin1(portalInterface), QStringLiteral("SettingChanged"), this,
        SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

void Appearance::portalSettingChanged(
    const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    // The portal sends this signal for other settings too.
    if (nameSpace != QLatin1String(appearanceNamespace) || key != QLatin1String(colorSchemeKey))
        return;
    // The value is recorded under an explicit choice as well, but it alters the scheme only while
    // the system choice is in force.
    m_systemScheme = schemeFromPortalReply(value.variant());
    if (m_appearance == AppAppearance::system)
        setScheme(schemeFor(m_appearance, m_systemScheme), false);
}

} // namespace norvane
