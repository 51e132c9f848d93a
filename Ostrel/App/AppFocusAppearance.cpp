#include "Ostrel/App/AppFocusAppearance.h"

#include "Ostrel/Design/Icons.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProxyStyle>

namespace ostrel::app {

namespace {
class NoFocusFrameStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // The menu bar asks for its extension button's icon as it is made; the base style's answer
    // is a PNG whose reading loads every image format plugin, at start, for a button that shows
    // only when the menus overflow. The design's own symbols are drawn when first shown.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton)
            return Icons::symbolIcon(QStringLiteral("chevron.right"));
        if (icon == SP_ToolBarVerticalExtensionButton)
            return Icons::symbolIcon(QStringLiteral("chevron.down"));
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameFocusRect)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};
bool g_installed = false;
} // namespace

namespace AppFocusAppearance {
void install()
{
    if (g_installed)
        return;
    g_installed = true;
    QApplication::setStyle(new NoFocusFrameStyle(QApplication::style()->name()));
}
bool installed() { return g_installed; }
} // namespace AppFocusAppearance

QString accentColorName(const QString &choice)
{
    if (choice == QLatin1String("blue"))
        return QCoreApplication::translate("AccentColor", "Blue");
    if (choice == QLatin1String("forest"))
        return QCoreApplication::translate("AccentColor", "Forest green");
    if (choice == QLatin1String("plum"))
        return QCoreApplication::translate("AccentColor", "Plum");
    if (choice == QLatin1String("amber"))
        return QCoreApplication::translate("AccentColor", "Amber");
    if (choice == QLatin1String("rose"))
        return QCoreApplication::translate("AccentColor", "Rose");
    return choice;
}

} // namespace ostrel::app
