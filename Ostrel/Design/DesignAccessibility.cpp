#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SmallViews.h"

#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QLabel>

namespace ostrel::DesignAccessibility {

namespace {

class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::ListItem) {}
    QAccessible::Role role() const override
    {
        return static_cast<RowPillWidget *>(widget())->actsAsButton() ? QAccessible::Button : QAccessible::ListItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        auto *row = static_cast<RowPillWidget *>(widget());
        s.selectable = true;
        s.selected = row->selected();
        return s;
    }
    // The row's children read as one element.
    int childCount() const override { return static_cast<RowPillWidget *>(widget())->actsAsButton() ? 0 : QAccessibleWidget::childCount(); }
    // A row-button without a name of its own is named by the texts it shows.
    QString text(QAccessible::Text t) const override
    {
        QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !own.isEmpty() || !static_cast<RowPillWidget *>(widget())->actsAsButton())
            return own;
        QStringList texts;
        for (const QLabel *label : widget()->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(widget()))
                continue;
            const QString shown = label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
            if (!shown.isEmpty())
                texts << shown;
        }
        return texts.join(QStringLiteral(", "));
    }
};

class MeterAccessible : public QAccessibleWidget {
public:
    explicit MeterAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::ProgressBar) {}
    int childCount() const override { return 0; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return widget()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("ostrel::RowPillWidget"))
        return new RowAccessible(widget);
    if (className == QLatin1String("ostrel::InputLevelMeter"))
        return new MeterAccessible(widget);
    if (className == QLatin1String("ostrel::DelayedProgressView"))
        return new QAccessibleWidget(widget, QAccessible::Animation, widget->accessibleName());
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
}

} // namespace ostrel::DesignAccessibility
