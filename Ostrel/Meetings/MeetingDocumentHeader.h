#pragma once

// The block at the top of a meeting document: the title, one line with the date, time and
// duration, and one line of attendees that always fits its width, the names that do not fit
// collected behind a "N more" control that opens a scrolling list.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ostrel {

class TitleRetitleSelection;

class MeetingDocumentHeader : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString title;
        std::optional<Date> date;
        std::optional<QString> duration;
        QStringList attendees;
        bool allDay = false;
        // The document whose title can be changed, and the action that takes a new title; without
        // it the title is read only.
        QString retitleID;
        std::function<void(const QString &title)> onRetitle;
    };

    // Trimmed, blanks dropped, in the locale's order (equal names keep theirs).
    static QStringList displayAttendeeNames(const QStringList &names);
    static QString dateText(Date date, bool allDay, const GregorianCalendar &calendar);
    // How many names go inline (at most four): the widest candidate whose width fits.
    static int fittedCount(const QStringList &names, int available, const std::function<int(int count)> &candidateWidth);
    // The inline text of `count` names: a trailing comma when some are left for the control.
    static QString inlineText(const QStringList &names, int count);
    static int overflowListHeight(int names);

    explicit MeetingDocumentHeader(QWidget *parent = nullptr);

    void setContent(Content content);
    const Content &content() const { return m_content; }
    QLabel *attendeeText() const { return m_attendees; }
    // The title while it offers "Retitle" beside a selection in it.
    QLineEdit *retitleTitle() const { return m_titleField; }
    TitleRetitleSelection *retitle() const { return m_retitle; }
    QPushButton *moreButton() const { return m_more; }
    QListWidget *overflowList() const { return m_list; }

    // The list opened by a click stays open when the pointer leaves it.
    bool overflowPinned() const { return m_pinned; }
    // The control's faint fill: while enabled and hovered or open.
    bool overflowHighlighted() const;
    static constexpr int kCloseDelayMilliseconds = 200;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitAttendees();
    void openList(bool pinned);
    void scheduleClose();
    void paintLineIcons();

    Content m_content;
    QStringList m_names;
    QLabel *m_title = nullptr;
    QLineEdit *m_titleField = nullptr;
    TitleRetitleSelection *m_retitle = nullptr;
    QWidget *m_dateRow = nullptr;
    QLabel *m_dateIcon = nullptr;
    QLabel *m_dateLine = nullptr;
    QLabel *m_durationIcon = nullptr;
    QLabel *m_duration = nullptr;
    QLabel *m_attendeesIcon = nullptr;
    QWidget *m_attendeeLine = nullptr;
    QLabel *m_attendees = nullptr;
    QPushButton *m_more = nullptr;
    QListWidget *m_list = nullptr;
    bool m_pinned = false;
    bool m_triggerHovered = false;
    bool m_listHovered = false;
    QTimer m_closeDelay;
};

} // namespace ostrel
