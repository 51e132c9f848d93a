/*
 * Gives each heading marker an accessible element with the heading role whose name is the marker's
 * title. Constructing a marker registers headingFactory with Qt's accessibility layer, which then
 * calls it to build the element when a client asks about a marker.
 */
#include "Ostrel/Help/HelpHeadingMarker.h"

#include <QtWidgets/QAccessibleWidget>

namespace ostrel {

namespace {

class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(HelpHeadingMarker *marker) : QAccessibleWidget(marker, QAccessible::Heading) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<HelpHeadingMarker *>(widget())->title();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *headingFactory(const QString &className, QObject *object)
{
    // The string must match the name moc records, namespace included; renaming the class without
    // it would lose the heading role. A null result lets Qt go on to its other factories.
    if (className == QLatin1String("ostrel::HelpHeadingMarker") && object && object->isWidgetType())
        return new HeadingAccessible(static_cast<HelpHeadingMarker *>(object));
    return nullptr;
}

} // namespace

HelpHeadingMarker::HelpHeadingMarker(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    setObjectName(QStringLiteral("ostrel.help.heading"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    installAccessibility();
}

void HelpHeadingMarker::installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace ostrel

#include "moc_HelpHeadingMarker.cpp"
