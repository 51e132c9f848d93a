#pragma once

// The event editor panel over CalendarEventEditorModel: the header, then the form with its action
// row, the guest review, the unavailable notice or the queued write's status, and the leave
// dialog. It renders the model and forwards every edit; it never saves on its own.

#include "Ostrel/CalendarBoard/Events/CalendarEventEditorModel.h"

#include "Ostrel/CalendarBoard/Events/EventPanelFrame.h"

#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace ostrel {
class AppDialogPresentation;
class AppDisclosureGroup;
class DialogActionButton;
}

namespace ostrel::calendar {

class CalendarEventEditor : public EventPanelFrame {
    Q_OBJECT
public:
    CalendarEventEditor(CalendarEventEditorModel::Inputs inputs, CalendarEventEditorModel::Services services = {},
                        QWidget *parent = nullptr);
    ~CalendarEventEditor() override;

    CalendarEventEditorModel &model() { return *m_model; }
    // Which content shows: "status", "unavailable", "review" or "form".
    QString contentName() const;
    AppDialogPresentation *leaveDialog() const { return m_leaveDialog; }

protected:
    // Return runs the form's primary action, as its default button.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildForm();
    // The form's parts, top to bottom.
    void makeTitleRows(QWidget *container, QVBoxLayout *form);
    void makeTimeRows(QWidget *container, QVBoxLayout *form);
    void makeLocationRows(QWidget *container, QVBoxLayout *form);
    void makeMoreDetails(QWidget *container, QVBoxLayout *form);
    void makeFailureRows(QWidget *container, QVBoxLayout *form);
    void makeFooter(QWidget *page, QVBoxLayout *pageLayout);
    void fitGuests();
    void refresh();
    void refreshForm();
    void rebuildPanel(QWidget *page, QVBoxLayout *&layout);
    void fillReview();
    void fillUnavailable();
    void fillStatus();
    void refreshLeaveDialog();

    std::unique_ptr<CalendarEventEditorModel> m_model;
    QLabel *m_header = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_formPage = nullptr;
    QWidget *m_reviewPage = nullptr;
    QWidget *m_unavailablePage = nullptr;
    QWidget *m_statusPage = nullptr;
    QVBoxLayout *m_reviewLayout = nullptr;
    QVBoxLayout *m_unavailableLayout = nullptr;
    QVBoxLayout *m_statusLayout = nullptr;
    // The current column of each page, made anew at each fill.
    QWidget *m_reviewColumn = nullptr;
    QWidget *m_unavailableColumn = nullptr;
    QWidget *m_statusColumn = nullptr;
    CalendarEventEditorModel::StatusView m_shownStatus;
    bool m_statusShown = false;

    // Form controls.
    QLineEdit *m_title = nullptr;
    QComboBox *m_calendar = nullptr;
    QLabel *m_calendarName = nullptr;
    QWidget *m_timeRows = nullptr;
    QLabel *m_occurrenceCaption = nullptr;
    QCheckBox *m_allDay = nullptr;
    QDateTimeEdit *m_starts = nullptr;
    QDateTimeEdit *m_ends = nullptr;
    QLabel *m_zoneCaption = nullptr;
    QWidget *m_seriesNotice = nullptr;
    QLineEdit *m_location = nullptr;
    AppDisclosureGroup *m_more = nullptr;
    QWidget *m_moreBox = nullptr;
    QComboBox *m_timeZone = nullptr;
    QPlainTextEdit *m_guests = nullptr;
    QComboBox *m_conference = nullptr;
    QLabel *m_conferenceLabel = nullptr;
    QLabel *m_conferenceCaption = nullptr;
    QLabel *m_keepLinkCaption = nullptr;
    QComboBox *m_availability = nullptr;
    QComboBox *m_visibility = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QWidget *m_loadFailure = nullptr;
    QLabel *m_saveFailure = nullptr;
    QLabel *m_guestNotice = nullptr;
    DialogActionButton *m_save = nullptr;
    AppDialogPresentation *m_leaveDialog = nullptr;
    DialogActionButton *m_leaveSave = nullptr;
};

} // namespace ostrel::calendar
