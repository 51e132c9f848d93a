/*
 * Builds a row with a clock icon, a date, a choice of minutes and a cancel button, hidden until
 * setCapture() brings a date. The user's choices leave as the signals minutesChosen and cancelled.
 * Colours come from tint(), which runs at construction, on each capture with a date and when
 * AppearanceMonitor reports a change.
 */
#include "Ostrel/Design/TaskCaptureBar.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/CatalogueDates.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace ostrel {

TaskCaptureBar::TaskCaptureBar(const QString &names, QWidget *parent) : QWidget(parent)
{
    setObjectName(names + QStringLiteral(".bar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_clock = new QLabel(this);
    m_clock->setObjectName(names + QStringLiteral(".clock"));
    m_time = new QLabel(this);
    m_time->setObjectName(names + QStringLiteral(".date"));
    m_time->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    m_minutes = new QComboBox(this);
    m_minutes->setObjectName(names + QStringLiteral(".minutes"));
    m_minutes->setAccessibleName(Strings::App::duration());
    // Named "Duration" for a screen reader; the label itself is not shown.
    auto *label = new QLabel(Strings::App::duration(), this);
    label->setObjectName(names + QStringLiteral(".minutes-label"));
    label->setBuddy(m_minutes);
    label->hide();
    // The number travels as item data, so lookups don't depend on the translated text.
    for (const int minutes : kDurations)
        m_minutes->addItem(Strings::App::minutesText(minutes), minutes);
    m_minutes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_cancel = new RowActionButton(QStringLiteral("xmark"), Strings::Common::cancel(), this);
    m_cancel->setObjectName(names + QStringLiteral(".cancel"));
    m_cancel->setTone(ActionTone::neutral);
    m_cancel->setSide(22);
    row->addWidget(m_clock, 0, Qt::AlignVCenter);
    // The stretch of 1 gives spare width to the date and keeps the controls at the far end.
    row->addWidget(m_time, 1, Qt::AlignVCenter);
    row->addWidget(m_minutes, 0, Qt::AlignVCenter);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    // Connected after the items are added, because the first addItem already moves the index from
    // -1 to 0.
    connect(m_minutes, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_setting && index >= 0)
            Q_EMIT minutesChosen(m_minutes->itemData(index).toInt());
    });
    connect(m_cancel, &QAbstractButton::clicked, this, &TaskCaptureBar::cancelled);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &TaskCaptureBar::tint);
    tint();
    hide();
}

void TaskCaptureBar::setCapture(std::optional<Date> date, int minutes)
{
    setVisible(date.has_value());
    if (!date)
        return;
    m_time->setText(Strings::CatalogueDates::abbreviatedDateShortTime(*date));
    // setCurrentIndex signals before it returns, so the flag keeps this change from going out as
    // the user's choice. Minutes that are not in kDurations give index -1 and leave the box
    // without a selection.
    m_setting = true;
    m_minutes->setCurrentIndex(m_minutes->findData(minutes));
    m_setting = false;
    tint();
}

void TaskCaptureBar::tint()
{
    // One label of icon and time, both in the contrast foreground of secondary text.
    const QColor ink = ContrastForeground::color(m_time, false);
    // The icon is a pixmap with its colour painted in, so a palette change alone would not
    // recolour it.
    m_clock->setPixmap(Icons::pixmap(QStringLiteral("clock"), 12, ink, false, devicePixelRatioF()));
    QPalette palette = m_time->palette();
    palette.setColor(QPalette::WindowText, ink);
    m_time->setPalette(palette);
}

} // namespace ostrel

#include "moc_TaskCaptureBar.cpp"
