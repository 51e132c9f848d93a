#include "Ostrel/Design/Environment.h"

#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/AppearanceMonitor.h"

#include <QtCore/QPointer>

#include <QtWidgets/QWidget>

namespace ostrel::Environment {

const char *const appFieldMinimumHeight = "ostrel.appFieldMinimumHeight";
const char *const headerActionPresented = "ostrel.headerActionPresented";
const char *const rowDropTargeted = "ostrel.rowDropTargeted";
const char *const rowPointerHovered = "ostrel.rowPointerHovered";
const char *const controlDisabledOpacity = "ostrel.controlDisabledOpacity";
const char *const dismissActionMenu = "ostrel.dismissActionMenu";
const char *const rowHoverEnabled = "ostrel.rowHoverEnabled";
const char *const appColorIdentity = "ostrel.appColorIdentity";
const char *const appActive = "ostrel.appActive";
const char *const contrastRole = "ostrel.contrastRole";
const char *const contrastSourceKey = "ostrel.contrastSource";
const char *const quietStateAction = "ostrel.quietStateAction";
const char *const forcedDark = "ostrel.forcedDark";
const char *const controlAlwaysActive = "ostrel.controlAlwaysActive";

namespace {
const char *const kDimming = "ostrel.dimmingControl";
}

void set(QWidget *container, const char *key, const QVariant &value)
{
    container->setProperty(key, value);
    container->update();
}

void clear(QWidget *container, const char *key) { container->setProperty(key, QVariant()); }

QVariant lookup(const QWidget *widget, const char *key)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(key);
        if (value.isValid())
            return value;
    }
    return {};
}

bool flag(const QWidget *widget, const char *key, bool fallback)
{
    const QVariant v = lookup(widget, key);
    return v.isValid() ? v.toBool() : fallback;
}

std::optional<double> number(const QWidget *widget, const char *key)
{
    const QVariant v = lookup(widget, key);
    if (!v.isValid())
        return std::nullopt;
    return v.toDouble();
}

std::optional<bool> optionalFlag(const QWidget *widget, const char *key)
{
    const QVariant v = lookup(widget, key);
    if (!v.isValid())
        return std::nullopt;
    return v.toBool();
}

std::optional<AppColorIdentity> colorIdentity(const QWidget *widget)
{
    const QVariant v = lookup(widget, appColorIdentity);
    if (!v.isValid())
        return std::nullopt;
    return AppColorIdentity(v.toInt());
}

std::optional<ContrastRole> role(const QWidget *widget)
{
    const QVariant v = lookup(widget, contrastRole);
    if (!v.isValid())
        return std::nullopt;
    return ContrastRole(v.toInt());
}

void setContrastSource(QWidget *container, AppContrast *source)
{
    set(container, contrastSourceKey, QVariant::fromValue(QPointer<QObject>(source)));
}

const AppContrast *contrastSource(const QWidget *widget)
{
    const QVariant v = lookup(widget, contrastSourceKey);
    return v.isValid() ? qobject_cast<const AppContrast *>(v.value<QPointer<QObject>>().data()) : nullptr;
}

Action dismissAction(const QWidget *widget)
{
    const QVariant v = lookup(widget, dismissActionMenu);
    if (v.canConvert<Action>()) {
        if (Action a = v.value<Action>())
            return a;
    }
    return [] {};
}

void setDismissAction(QWidget *container, Action action)
{
    container->setProperty(dismissActionMenu, QVariant::fromValue(std::move(action)));
}

void markDimmingControl(QWidget *control) { control->setProperty(kDimming, true); }

bool inheritedDisabledOpacity(const QWidget *control)
{
    for (const QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        const QVariant explicitValue = w->property(controlDisabledOpacity);
        if (explicitValue.isValid() && explicitValue.toBool())
            return true;
        if (w->property(kDimming).toBool() && !w->isEnabled())
            return true;
    }
    return false;
}

Appearance appearance(const QWidget *widget)
{
    Appearance a = AppearanceMonitor::shared().current();
    if (widget && flag(widget, forcedDark))
        a.dark = true;
    return a;
}

} // namespace ostrel::Environment
