#include "Ostrel/App/AppFocusAppearance.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProxyStyle>

namespace ostrel::app {

namespace {
class NoFocusFrameStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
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
