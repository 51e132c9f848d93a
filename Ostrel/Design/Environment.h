#pragma once

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace ostrel {

class AppContrast;

enum class AppColorIdentity { notes, tasks, meetings, calendar };

// Values a container hands down to the design system's controls inside it. A container writes a
// value on itself; a control reads the nearest one among its ancestors (itself included), else the
// default. The enabled state is Qt's own, which already flows down to children.
namespace Environment {

// An optional number of points: the minimum height of text fields inside (dialogs set 36).
extern const char *const appFieldMinimumHeight;
// The header action button around the control shows what it opens.
extern const char *const headerActionPresented;
extern const char *const rowDropTargeted;
// Optional bool: a row's own pointer tracking, replacing the control's hover.
extern const char *const rowPointerHovered;
// An enclosing control already dims its content when disabled.
extern const char *const controlDisabledOpacity;
// A std::function<void()> that closes the menu or popover the control is in.
extern const char *const dismissActionMenu;
extern const char *const rowHoverEnabled;
extern const char *const appColorIdentity;
extern const char *const appActive;
extern const char *const contrastRole;
// The contrast model of the views inside, when a page wants another than the program's (set with
// setContrastSource; none: the program's model).
extern const char *const contrastSourceKey;
extern const char *const quietStateAction;
// Bool: the content is drawn in the dark appearance whatever the desktop asks (overlays on a
// dimmed backdrop).
extern const char *const forcedDark;
// Bool: controls inside look as in the key window also when theirs is not (floating panels).
extern const char *const controlAlwaysActive;

using Action = std::function<void()>;

void set(QWidget *container, const char *key, const QVariant &value);
void clear(QWidget *container, const char *key);
// The nearest value written on the widget or one of its ancestors.
QVariant lookup(const QWidget *widget, const char *key);

bool flag(const QWidget *widget, const char *key, bool fallback = false);
std::optional<double> number(const QWidget *widget, const char *key);
std::optional<bool> optionalFlag(const QWidget *widget, const char *key);
std::optional<AppColorIdentity> colorIdentity(const QWidget *widget);
std::optional<ContrastRole> role(const QWidget *widget);
// Held weakly: a model deleted before the container counts as none.
void setContrastSource(QWidget *container, AppContrast *source);
const AppContrast *contrastSource(const QWidget *widget);
Action dismissAction(const QWidget *widget);
void setDismissAction(QWidget *container, Action action);

// Dimming happens once: a dimming control marks itself; the controls inside it see that an
// ancestor already dims (`inheritedDisabledOpacity`) when that ancestor is disabled or the value
// was written explicitly above it.
void markDimmingControl(QWidget *control);
// The appearance a control draws in: the program's, made dark under a forced-dark container.
Appearance appearance(const QWidget *widget);
bool inheritedDisabledOpacity(const QWidget *control);

} // namespace Environment
} // namespace ostrel

Q_DECLARE_METATYPE(ostrel::Environment::Action)
