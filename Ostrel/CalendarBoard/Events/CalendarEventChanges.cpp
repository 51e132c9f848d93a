#include "Ostrel/CalendarBoard/Events/CalendarEventChanges.h"

#include "Ostrel/CalendarBoard/Events/CalendarEventEditorModel.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/QuietControls.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>

#include <algorithm>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::calendar {

namespace {

QLabel *changesLabel(const QString &text, bool caption, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    if (caption)
        font.setPointSizeF(std::max(8.0, font.pointSizeF() - 1));   // a step under the body text
    font.setWeight(QFont::Medium);
    label->setFont(font);
    return label;
}

} // namespace

CalendarEventChanges::CalendarEventChanges(CalendarEventChangesModel::Inputs inputs, CalendarEventChangesModel::Services services,
                                           QWidget *parent)
    : EventPanelFrame(parent), m_model(std::make_unique<CalendarEventChangesModel>(std::move(inputs), std::move(services)))
{
    setPanelHooks({[this] { setFocus(); m_model->appear(); }, [this] { m_model->disappear(); }, [this] { m_model->close(); }});
    setObjectName(QStringLiteral("calendar.changes"));
    setFixedWidth(420);
    setMaximumHeight(500);
    setFocusPolicy(Qt::StrongFocus);
    AppSurface::applyPopup(this);
    openURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(16);
    outer->addLayout(panelHeader(Strings::App::calendarChanges(), this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(340);
    auto *content = new QWidget(scroll);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(16);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto *refresh = new DetailActionButton(QStringLiteral("arrow.clockwise"), Strings::App::refreshCalendars(), this);
    refresh->setTitle(Strings::App::refreshCalendars());
    refresh->setObjectName(QStringLiteral("calendar.changes.refresh"));
    refresh->setIconPointSize(13.5);
    connect(refresh, &QAbstractButton::clicked, this, [this] { m_model->refresh(); });
    m_refresh = refresh;
    outer->addWidget(refresh, 0, Qt::AlignLeft);
    connect(m_model.get(), &CalendarEventChangesModel::changed, this, &CalendarEventChanges::rebuild);
    rebuild();
}

CalendarEventChanges::~CalendarEventChanges() = default;

void CalendarEventChanges::rebuild()
{
    static_cast<DetailActionButton *>(m_refresh)->setBusy(m_model->busy());
    QWidget *content = m_list->parentWidget();
    while (QLayoutItem *item = m_list->takeAt(0)) {
        // Hidden now, deleted once the click that replaced it has returned.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (m_model->showsEmptyNotice())
        m_list->addWidget(changesLabel(Strings::App::noPendingCalendarChanges(), false, content));
    const auto writes = m_model->visibleWrites();
    for (const CalendarEventChangesModel::Row &row : m_model->rows()) {
        auto *box = new QWidget(content);
        box->setObjectName(QStringLiteral("calendar.changes.row"));
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(8);
        lines->addWidget(changesLabel(row.title, false, box));
        if (row.subtitle)
            lines->addWidget(changesLabel(*row.subtitle, true, box));
        lines->addWidget(changesLabel(row.status, true, box));
        std::optional<CalendarEventWrite> write;
        for (const CalendarEventWrite &w : writes)
            if (!row.local && QString::number(w.id) == row.key)
                write = w;
        auto *actions = new QHBoxLayout;
        actions->setSpacing(8);
        auto add = [&](const QString &title, const QString &icon, bool enabled, std::function<void()> action) {
            auto *button = new QuietActionButton(title, icon, ActionTone::neutral, box);
            button->setEnabled(enabled && (row.local || !m_model->busy()));
            connect(button, &QAbstractButton::clicked, this, std::move(action));
            actions->addWidget(button);
        };
        const QString key = row.key;
        if (row.cancelQueuedCreate)
            add(Strings::App::cancelPendingEvent(), QStringLiteral("xmark"), true, [this, key] { m_model->cancelLocalCreate(key); });
        if (row.retry)
            add(QStringLiteral("Retry"), QStringLiteral("arrow.clockwise"), row.retryEnabled, [this, key, local = row.local, write] {
                if (local)
                    m_model->retryLocal(key);
                else if (write)
                    m_model->recover(*write, QStringLiteral("retry"));
            });
        if (row.stopTitle)
            add(*row.stopTitle, QStringLiteral("xmark"), true, [this, key, local = row.local, write] {
                if (local)
                    m_model->stopLocal(key);
                else if (write)
                    m_model->recover(*write, QStringLiteral("discard"));
            });
        if (row.openInCalendar)
            add(Strings::App::openInCalendar(), QStringLiteral("arrow.up.right"), true, [this] {
                if (openURL)
                    openURL(CalendarEventEditorModel::webCalendarURL());
            });
        actions->addStretch(1);
        lines->addLayout(actions);
        if (row.footnote)
            lines->addWidget(changesLabel(*row.footnote, true, box));
        m_list->addWidget(box);
        auto *divider = new QFrame(content);
        divider->setFrameShape(QFrame::HLine);
        m_list->addWidget(divider);
    }
    if (m_model->failed())
        m_list->addWidget(changesLabel(QStringLiteral("Couldn\u2019t load event details. Try again."), true, content));
    m_list->addStretch(1);
}

} // namespace ostrel::calendar

#include "moc_CalendarEventChanges.cpp"
