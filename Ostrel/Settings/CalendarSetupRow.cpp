/*
 * Builds the whole setup card in the constructor: a SettingsGroup around one line that holds the
 * mark, the two texts and the caller's control. The class has no setters for its content, so a
 * change of text or button state is shown by making a new row, as
 * DesktopCalendarSettingsSource::render does.
 */
#include "Ostrel/Settings/CalendarSetupRow.h"

#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Settings/CalendarSettingsSource.h"
#include "Ostrel/Design/SettingsControls.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

CalendarSetupRow::CalendarSetupRow(const QString &title, const QString &subtitle, const QString &icon, bool separator, bool compact,
                                   QWidget *control, QWidget *parent)
    : QWidget(parent), m_compact(compact), m_control(control)
{
    Q_UNUSED(separator);
    // The bottom margin belongs to this widget and lies outside the group, so it separates cards
    // without making this one taller: 8 when compact, 12 otherwise.
    const Metrics m = metrics(compact);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, m.bottomMargin);
    outer->setSpacing(0);
    auto *group = new SettingsGroup(this);
    outer->addWidget(group);

    m_line = new QWidget(group);
    m_line->setMinimumHeight(m.minimumHeight);
    auto *row = new QHBoxLayout(m_line);
    row->setContentsMargins(16, m.verticalMargin, 16, m.verticalMargin);
    row->setSpacing(12);
    row->addWidget(new CalendarProviderMark(icon, m_line), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new QLabel(title, m_line);
    m_title->setFont(Typography::font(14, QFont::Medium));
    texts->addWidget(m_title);
    m_subtitle = new QLabel(subtitle, m_line);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    followContrastForeground(m_subtitle);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    // A null control leaves the texts the full width. The minimum width is only ever raised: a
    // control asking for 60 gets 78, one asking for 100 keeps 100.
    if (control) {
        control->setParent(m_line);
        control->setMinimumWidth(std::max(control->minimumWidth(), kControlMinimumWidth));
        row->addWidget(control, 0, Qt::AlignVCenter);
    }
    group->add(m_line);
    // One container for assistive technology: the title and subtitle name the control's row.
    m_line->setAccessibleName(title);
}

} // namespace ostrel

#include "moc_CalendarSetupRow.cpp"
