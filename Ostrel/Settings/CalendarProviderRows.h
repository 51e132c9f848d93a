#pragma once

// Small views of the calendar settings and of the onboarding calendar step: a calendar's colour
// dot, one provider calendar with its sync switch, the sync button with its busy state, a plain
// text button and the two onboarding rows for Google accounts. They decide nothing: the form that
// makes them hands in the values and receives the user's actions.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/SettingsControls.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtGui/QColor>

#include <functional>
#include <optional>

class QLabel;

namespace ostrel {

class CalendarSetupRow;

// 8 by 8 points: the calendar's colour, else the muted label colour; a 0.5-point separator ring.
class CalendarColorDot : public QWidget {
    Q_OBJECT
public:
    explicit CalendarColorDot(std::optional<QColor> color, QWidget *parent = nullptr);
    static QColor fill(const std::optional<QColor> &color, const Appearance &appearance);
    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_color;
};

// One calendar of a connected account: dot, name, the detail (or "Sync on"/"Sync off") and the
// switch. `disabled` disables the switch alone.
class CalendarProviderRow : public QWidget {
    Q_OBJECT
public:
    CalendarProviderRow(const QString &name, std::optional<QColor> color, bool enabled, bool disabled, std::optional<QString> detail,
                        QWidget *parent = nullptr);
    // The bound value changed (from the owner or from the switch).
    void setEnabledValue(bool enabled);
    bool enabledValue() const { return m_enabled; }
    QLabel *detailLabel() const { return m_detail; }
    SettingsSwitch *toggle() const { return m_switch; }
    static QString detailText(bool enabled, const std::optional<QString> &detail);

signals:
    // The user flipped the switch: the owner writes the calendar's flag.
    void enabledEdited(bool enabled);

private:
    bool m_enabled;
    std::optional<QString> m_detailText;
    QLabel *m_detail;
    SettingsSwitch *m_switch;
};

// The sync button: "arrow.clockwise" then the title, "Syncing…" while busy; a press while busy
// does nothing.
class CalendarSyncAction : public SettingsButton {
    Q_OBJECT
public:
    CalendarSyncAction(const QString &title, std::optional<QString> accessibilityTitle, bool busy, bool disabled, std::function<void()> action,
                       QWidget *parent = nullptr);
    bool busy() const { return m_busy; }
    void setState(const QString &title, std::optional<QString> accessibilityTitle, bool busy, bool disabled, std::function<void()> action);

private:
    bool m_busy;
    std::function<void()> m_action;
};

// A borderless text button, 16/8 inset, at least 36 high; the whole inset takes the clicks.
class CalendarTextAction : public QPushButton {
    Q_OBJECT
public:
    CalendarTextAction(const QString &title, std::function<void()> action, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ScopedObserver m_contrastObserver;
};

// The onboarding row of a Google account that has not given calendar permission yet.
QString onboardingGoogleAccountTitle(const QString &displayName);
CalendarSetupRow *makeOnboardingGoogleCalendarAccount(const QString &displayName, const QString &email, bool connecting, bool disabled,
                                                      std::function<void()> connect, QWidget *parent = nullptr);
// The onboarding row that connects another Google account.
CalendarSetupRow *makeOnboardingAddGoogleAccount(bool disabled, std::function<void()> add, QWidget *parent = nullptr);

} // namespace ostrel
