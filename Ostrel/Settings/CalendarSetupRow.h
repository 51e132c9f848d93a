#pragma once

// The one-line card that offers to set up a calendar source: the provider's mark, a title over a
// wrapping subtitle and one control at the trailing end. Compact in onboarding, regular in the
// settings window.

#include <QtWidgets/QWidget>

class QLabel;

namespace ostrel {

class SettingsGroup;

class CalendarSetupRow : public QWidget {
    Q_OBJECT
public:
    struct Metrics {
        int verticalMargin;
        int minimumHeight;
        int bottomMargin;
    };
    static Metrics metrics(bool compact) { return compact ? Metrics{13, 72, 8} : Metrics{20, 86, 12}; }
    static constexpr int kControlMinimumWidth = 78;

    // `control` becomes the row's; `separator` is taken for symmetry with the callers and draws
    // nothing: rows are separated by their bottom margin alone.
    CalendarSetupRow(const QString &title, const QString &subtitle, const QString &icon, bool separator, bool compact,
                     QWidget *control, QWidget *parent = nullptr);

    bool compact() const { return m_compact; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QWidget *control() const { return m_control; }
    QWidget *line() const { return m_line; }

private:
    bool m_compact;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_control;
    QWidget *m_line;
};

} // namespace ostrel
