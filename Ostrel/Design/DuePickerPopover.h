#pragma once

// The one due-date popover of the program: quick dates, the date rows, the month grid, the time,
// reminder and start sections and the apply button, over a DuePickerModel. It hands its result
// out only through apply (onSet or onApplySchedule) or the due row's clear, then closes.

#include "Ostrel/Design/AccessiblePopover.h"
#include "Ostrel/Design/DuePickerModel.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <vector>

class QColor;
class QKeyEvent;
class QToolButton;
class QVBoxLayout;

namespace ostrel {

struct Appearance;
class StyledButton;

class DuePickerPopover : public AccessiblePopover {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(Date)> onSet;
        std::function<void()> onClear;   // only for a task that has a due date
        std::function<void(Date due, std::optional<Date> start, TaskReminder reminder)> onApplySchedule;
        QString removeLabel;
    };

    // The opening contract: the opener's due date (tomorrow 09:00 when none), the stored start
    // and reminder; the sections follow the callbacks given. Without `now` the quick dates and
    // the relative labels follow the clock at each redraw; with it they stay at that instant.
    DuePickerPopover(std::optional<Date> due, std::optional<Date> start, std::optional<TaskReminder> reminder,
                     Callbacks callbacks, QWidget *parent = nullptr, std::optional<Date> now = std::nullopt,
                     const GregorianCalendar &calendar = GregorianCalendar::current());
    // The clock read at each redraw.
    void setClock(std::function<Date()> clock) { m_clock = std::move(clock); }

    const DuePickerModel &model() const { return m_model; }
    // Shows the popover under the anchor, as a popup that closes on an outside click; a window a
    // screen reader lists, named "Due date".
    void popup(QWidget *anchor);

Q_SIGNALS:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    // A rebuild on the next turn; the keys typed until then wait for the controls it makes.
    void scheduleRebuild();
    // The popover's sections, top to bottom.
    void addQuickDates(QVBoxLayout *body, const Appearance &appearance);
    void addDateRows(QVBoxLayout *body);
    void addMonthHeader(QVBoxLayout *body);
    void addMonthGrid(QVBoxLayout *body, const Appearance &appearance, const QColor &accent);
    void addTimeSection(QVBoxLayout *body, const Appearance &appearance);
    void addReminderSection(QVBoxLayout *body);
    void addApplyButton(QVBoxLayout *body, const Appearance &appearance);
    void commit(const std::optional<DuePickerModel::Applied> &applied);
    void apply();
    void clearDue();
    void change(const std::function<void(DuePickerModel &)> &edit);
    // After a step in the custom time field: the texts and the tile that show the edited date,
    // without a rebuild that would take the field's focus.
    void refreshShownTime();
    QString timeRowText() const;
    // The time row's title, time of day and chevron, from the draft.
    void showTimeRow();
    QString applyTitle() const;

    DuePickerModel m_model;
    Callbacks m_callbacks;
    std::function<Date()> m_clock;
    Date m_now;   // the clock's instant at the last redraw
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    // The widgets refreshShownTime updates; rebuilt with the content.
    QToolButton *m_dueRow = nullptr;
    QToolButton *m_startRow = nullptr;
    QToolButton *m_timeRow = nullptr;
    QToolButton *m_presets[4] = {};
    StyledButton *m_applyButton = nullptr;
    bool m_focusCustomTime = false; // the field just opened takes the keyboard
    QPointer<QWidget> m_keyboardAfterBuild; // asked for by a section; wins over the control kept
    bool m_rebuildPending = false;
    // Holds the keys meant for this popover while a rebuild is pending; a filter of its own, apart
    // from the popover's watch of the program.
    bool holdKey(QObject *watched, QEvent *event);
    QObject *m_keyHold = nullptr;
    std::vector<std::unique_ptr<QKeyEvent>> m_heldKeys;
};

} // namespace ostrel
