/*
 * Restyles Qt's calendar widget through palettes, text formats and icons, and repaints it when the
 * appearance or the accent changes. paint() does the styling; apply() runs it once and connects it
 * to both change signals. For a date field, a one-shot event filter waits for the first press, has
 * the field create its calendar, attaches the filter that silences the closed popup's grid, and
 * then calls apply(). The inner parts are found by Qt's own object names, and a part that is not
 * found keeps its stock look.
 */
#include "Ostrel/Design/DatePickerLook.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QTextCharFormat>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QDateTimeEdit>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QPointer>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

namespace ostrel::DatePickerLook {

namespace {

// Runs again on each change, so it resolves the colours afresh and sets fixed values instead of
// adjusting the current ones; repeated calls do not add up.
void paint(QCalendarWidget *picker)
{
    const Appearance a = Environment::appearance(picker);
    const QColor label = SystemColors::color(SystemColor::label, a);
    const QColor muted = SystemAppearance::secondaryTextColor().resolve(a);
    // The surface of the popup around it, so the grid sits on it without a box.
    const QColor surface = SystemColors::color(SystemColor::windowBackground, a);
    const QColor accent = AppPrimaryColor::shared().accentColor().resolve(a);
    const QColor onAccent = AppPrimaryColor::shared().onAccentColor().resolve(a);

    picker->setGridVisible(false);
    // Every weekday in the label colour: the stock format paints weekends red.
    QTextCharFormat day;
    day.setForeground(label);
    for (int d = Qt::Monday; d <= Qt::Sunday; ++d)
        picker->setWeekdayTextFormat(Qt::DayOfWeek(d), day);
    QTextCharFormat header;
    header.setForeground(muted);
    header.setBackground(surface);
    header.setFontWeight(QFont::DemiBold);
    picker->setHeaderTextFormat(header);

    // The grid: days of other months muted (the toolkit draws them in the disabled group).
    if (auto *view = picker->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"))) {
        QPalette p = view->palette();
        // Both groups get the same colours, so the grid does not change when its window loses the
        // keyboard.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Base, surface);
            p.setColor(group, QPalette::Window, surface);
            p.setColor(group, QPalette::Text, label);
            p.setColor(group, QPalette::Highlight, accent);
            p.setColor(group, QPalette::HighlightedText, onAccent);
        }
        p.setColor(QPalette::Disabled, QPalette::Text, muted);
        p.setColor(QPalette::Disabled, QPalette::Base, surface);
        view->setPalette(p);
    }
    // The header: the stock one fills with the selection colour and shows coloured arrows.
    if (auto *bar = picker->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette p = bar->palette();
        // Set without a group, these colours apply to the active, inactive and disabled states
        // alike.
        p.setColor(QPalette::Highlight, surface);
        p.setColor(QPalette::HighlightedText, label);
        p.setColor(QPalette::Window, surface);
        p.setColor(QPalette::WindowText, label);
        p.setColor(QPalette::ButtonText, label);
        p.setColor(QPalette::Button, surface);
        bar->setPalette(p);
        for (auto *button : bar->findChildren<QToolButton *>())
            button->setPalette(p);
        // The year's edit field takes the picker's palette, not the bar's: there the highlight
        // equals the surface, and selected digits would show no selection behind them.
        if (auto *spin = bar->findChild<QSpinBox *>())
            spin->setPalette(picker->palette());
    }
    const struct {
        const char *name;
        const char *symbol;
    } arrows[] = {{"qt_calendar_prevmonth", "chevron.left"}, {"qt_calendar_nextmonth", "chevron.right"}};
    for (const auto &arrow : arrows)
        if (auto *button = picker->findChild<QToolButton *>(QString::fromLatin1(arrow.name))) {
            // The icon is made with the current label colour, so it has to be made anew on each
            // repaint.
            button->setIcon(Icons::symbolIcon(QString::fromLatin1(arrow.symbol), label));
            button->setIconSize(QSize(14, 14));
            button->setAutoRaise(true);
        }
    for (const char *name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"})
        if (auto *button = picker->findChild<QToolButton *>(QString::fromLatin1(name))) {
            QFont font = button->font();
            font.setWeight(QFont::DemiBold);
            button->setFont(font);
        }
}

// The grid's selection announces each new current day: its signals wait while the popup is closed
// (the grid still keeps its day, so it opens on the right one).
class ClosedPopupQuiet : public QObject {
public:
    // Owned by the popup and deleted with it. The starting state follows the popup's visibility,
    // because no Show or Hide event reports a state it is already in.
    ClosedPopupQuiet(QWidget *popup, QAbstractItemView *grid) : QObject(popup), m_grid(grid)
    {
        popup->installEventFilter(this);
        quiet(!popup->isVisible());
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            quiet(false);
        else if (event->type() == QEvent::Hide)
            quiet(true);
        // The events are only observed; the popup still handles them itself.
        return false;
    }

private:
    void quiet(bool on)
    {
        // The selection model is looked up on each call, since a view can be given another one.
        // Blocking holds back its signals but not its changes, and signals missed meanwhile are
        // not sent later.
        if (m_grid && m_grid->selectionModel())
            m_grid->selectionModel()->blockSignals(on);
    }
    // The grid can be destroyed before the popup that owns this filter; the pointer then reads as
    // null.
    QPointer<QAbstractItemView> m_grid;
};

// Makes the field's popup picker on its first press, before the field opens it.
class PopupOnFirstPress : public QObject {
public:
    explicit PopupOnFirstPress(QDateTimeEdit *field) : QObject(field), m_field(field) { field->installEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // The second press of a quick pair arrives as a double click, so both kinds count as a
        // press.
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        // Removed first, so that this runs for a single press even though the object lives on
        // until deleteLater() takes effect.
        m_field->removeEventFilter(this);
        // With calendarPopup on, the first call creates the calendar and its popup, which is why
        // it waits until now.
        QCalendarWidget *picker = m_field->calendarWidget();
        // The calendar normally sits inside a popup window. If it is its own window, there is no
        // surrounding popup to watch.
        if (picker && picker->window() != picker)
            if (auto *grid = picker->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview")))
                new ClosedPopupQuiet(picker->window(), grid);
        apply(picker);
        // Not deleted directly, because this function is still running on the object.
        deleteLater();
        // The press goes on to the field, which opens the calendar just styled.
        return false;
    }

private:
    // A plain pointer is enough: the field is this object's parent and deletes it.
    QDateTimeEdit *m_field;
};

} // namespace

// calendarPopup must already be on when this is called; otherwise nothing is installed.
void applyToPopup(QDateTimeEdit *field)
{
    if (field && field->calendarPopup())
        new PopupOnFirstPress(field);
}

void apply(QCalendarWidget *picker)
{
    if (!picker)
        return;
    paint(picker);
    // The picker is the context of both connections, so they end with it. Each call to apply()
    // adds a new pair, and a second call on one picker would paint it twice per change.
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, picker, [picker] { paint(picker); });
    QObject::connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, picker, [picker] { paint(picker); });
}

} // namespace ostrel::DatePickerLook
