/*
 * Draws the section for this computer's calendars and carries its clicks to the calendar service
 * and the settings store. Each change of access, catalog, switch or choice ends in render, which
 * asks DesktopCalendarSettings::describe for a view and builds a new setup row or card in place of
 * the last. Since widgets are thrown away at each drawing, whatever must outlive one (expansion, a
 * running request, where the keyboard goes next) is kept in members or in the defaults. Onboarding
 * differs: it reads the catalog after a turn of the event loop and keeps the result.
 */
#include "Ostrel/Settings/DesktopCalendarSettingsSource.h"

#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Settings/CalendarProviderRows.h"
#include "Ostrel/Settings/CalendarSettingsSource.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Settings/CalendarSetupRow.h"
#include "Ostrel/Design/SettingsControls.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace ostrel::settings {
namespace {

// Used in the settings window only; onboarding keeps its expansion in a member, so opening or
// closing the card there leaves this stored value alone.
constexpr auto kExpandedKey = "calendarSettings.macExpanded";

QString text(const char *key) { return Strings::TextLookup::localizedText(key); }

// Captions of the section: caption type in the contrast (muted) foreground.
QLabel *caption(const QString &value, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    followMutedTextColor(label);
    return label;
}

// A calendar's box, named by the title beside it: room on every side for the focus ring the
// style draws around the box, which a box of its own size cuts off.
class CalendarCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    static constexpr int kRingRoom = 3;
    // The hint grows by what initStyleOption takes away again: a 16 by 16 box asks for 22 by 22
    // and is then drawn in the inner 16 by 16. The two must change together, or the box is drawn
    // too small or loses the room for its ring.
    QSize sizeHint() const override { return QCheckBox::sizeHint() + QSize(2 * kRingRoom, 2 * kRingRoom); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void initStyleOption(QStyleOptionButton *option) const override
    {
        QCheckBox::initStyleOption(option);
        option->rect.adjust(kRingRoom, kRingRoom, -kRingRoom, -kRingRoom);
    }
};

} // namespace

// The service may be null: nothing is connected then, the methods that act on it return early, and
// render shows the card switched off.
DesktopCalendarSettingsSource::DesktopCalendarSettingsSource(calendar::DesktopCalendarService *service, UserDefaults &defaults,
                                                             bool onboarding, QWidget *parent)
    : QWidget(parent), m_service(service), m_defaults(defaults), m_onboarding(onboarding)
{
    setObjectName(QStringLiteral("calendarSettings.desktop"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (service) {
        // In onboarding loadLater comes first because it drops the list already read; with access
        // granted, the drawing that follows is then blank instead of showing calendars from before
        // the change.
        connect(service, &calendar::CalendarService::authorizationChanged, this, [this] {
            if (m_onboarding)
                loadLater();
            render();
        });
        // Onboarding draws from its kept copy, so the copy must be read anew before the drawing.
        // Outside onboarding calendars() asks the service each time and needs no such step.
        connect(service, &calendar::CalendarService::storeChanged, this, [this] {
            if (m_onboarding && m_service)
                m_loaded = catalogOptions();
            render();
        });
        SettingsStore &settings = service->settings();
        connect(&settings, &SettingsStore::macCalendarsEnabledChanged, this, &DesktopCalendarSettingsSource::render);
        // Every change of the choice, from here or elsewhere, reloads the calendar views once.
        connect(&settings, &SettingsStore::watchedCalendarIDsChanged, this, [this] {
            if (m_service)
                m_service->refreshCurrentEvents();
            NotificationCenter::defaultCenter().post(calendar::calendarsChangedNotification);
            render();
        });
    }
    render();
}

std::vector<DesktopCalendarOption> DesktopCalendarSettingsSource::calendars() const
{
    // A list not yet read counts as empty here; render tells the two apart by looking at m_loaded
    // itself.
    if (m_onboarding)
        return m_loaded.value_or(std::vector<DesktopCalendarOption>());
    return catalogOptions();
}

void DesktopCalendarSettingsSource::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing in onboarding reads the catalog again. The old drawing stays until the timer
    // fires, since loadLater itself does not draw.
    if (m_onboarding)
        loadLater();
}

void DesktopCalendarSettingsSource::loadLater()
{
    // Not during the first drawing: the list is read once the event loop comes round, and a
    // newer request (access changed meanwhile) supersedes this one.
    m_loaded.reset();
    // Each request takes a new number and only the latest may read. Two requests in a row get 1
    // and 2: the first timer finds 2 in m_loadTicket and returns, the second reads the catalog and
    // draws.
    const int ticket = ++m_loadTicket;
    QTimer::singleShot(0, this, [this, ticket] {
        if (ticket != m_loadTicket || !m_service)
            return;
        m_loaded = catalogOptions();
        render();
    });
}

std::vector<DesktopCalendarOption> DesktopCalendarSettingsSource::catalogOptions() const
{
    std::vector<DesktopCalendarOption> out;
    if (!m_service)
        return out;
    for (const platform::DesktopCalendar &c : m_service->catalog())
        out.push_back({c.id, c.title, c.account, c.color, c.isDefault});
    return out;
}

bool DesktopCalendarSettingsSource::expanded() const
{
    if (m_onboarding)
        return m_onboardingExpanded;
    // A card never opened or closed has no stored value and starts expanded.
    return m_defaults.boolValue(QString::fromLatin1(kExpandedKey)).value_or(true);
}

void DesktopCalendarSettingsSource::setExpanded(bool expanded)
{
    // Both branches must draw, because the card only asks for its expansion and waits for the
    // owner to push the new state in.
    if (m_onboarding) {
        m_onboardingExpanded = expanded;
        render();
        return;
    }
    m_defaults.set(QString::fromLatin1(kExpandedKey), expanded);
    render();
}

void DesktopCalendarSettingsSource::requestEnable()
{
    // One request at a time: a second click, or Try Again while the first is still running, is
    // ignored.
    if (!m_service || m_enabling)
        return;
    // Set before the drawing, which then shows the button as Enabling and disabled, or the card's
    // switch disabled, until the answer arrives.
    m_enabling = true;
    render();
    // The answer may come after this widget is gone, so the callback holds a guarded pointer and
    // not this.
    QPointer<DesktopCalendarSettingsSource> self(this);
    m_service->requestAccess([self](bool) {
        if (!self)
            return;
        self->m_enabling = false;
        // The flags must be settled before setExpanded, which draws and uses them up. Opening the
        // card lets the calendars or the access notice be seen at once. The callback's result is
        // not needed: render asks the service for authorized and accessRefused.
        self->m_focusEnable = true;
        self->setExpanded(true);
    });
}

void DesktopCalendarSettingsSource::setEnabled(bool enabled)
{
    if (!m_service)
        return;
    // Turning on without access starts a request and leaves the stored switch untouched here.
    // Turning off needs no access and goes straight to the setting.
    if (enabled && !m_service->authorized()) {
        requestEnable();
        return;
    }
    m_service->settings().setMacCalendarsEnabled(enabled);
    // The handler of macCalendarsEnabledChanged only redraws this section, so the refresh of
    // events and the notice to the other calendar views are sent from here. Changes of the watched
    // list get both from their own handler.
    m_service->refreshCurrentEvents();
    NotificationCenter::defaultCenter().post(calendar::calendarsChangedNotification);
}

void DesktopCalendarSettingsSource::chooseMode(bool selected)
{
    // Writing the list is enough: the handler of watchedCalendarIDsChanged refreshes the events,
    // tells the other views and redraws this section.
    if (m_service)
        m_service->settings().setWatchedCalendarIDs(DesktopCalendarSettings::chooseMode(selected, calendars()));
}

void DesktopCalendarSettingsSource::tick(const QString &id, bool ticked)
{
    if (!m_service)
        return;
    const QStringList before = m_service->settings().watchedCalendarIDs();
    const QStringList watched = DesktopCalendarSettings::tick(before, id, ticked);
    // The last box cleared: the rows go and the mode reads "All calendars", which takes the focus.
    if (watched.isEmpty() && watched != before)
        m_focusMode = true;
    // Must come after m_focusMode is set, because the change signal redraws inside this call and
    // that drawing reads the flag.
    m_service->settings().setWatchedCalendarIDs(watched);
}

void DesktopCalendarSettingsSource::openCalendarProgram()
{
    // The desktop's calendar programs by their fixed names; none installed, nothing happens.
    for (const QString &program : {QStringLiteral("gnome-calendar"), QStringLiteral("evolution")}) {
        // The order of the names decides: gnome-calendar wins where both are installed. Evolution
        // is a larger program and gets an argument that opens it on its calendar.
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            continue;
        QStringList arguments;
        if (program == QLatin1String("evolution"))
            arguments << QStringLiteral("--component=calendar");
        QProcess::startDetached(path, arguments);
        return;
    }
}

// Builds the card's body from m_view, so render must have set m_view first. The body is made
// without a parent and belongs to the card it is handed to.
QWidget *DesktopCalendarSettingsSource::content()
{
    using Content = DesktopCalendarSettingsView::Content;
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Shared by the two cases that explain a problem and offer one button. It captures the local
    // layout and body by reference, so it may only be called within this function; only run
    // outlives it, moved into the connection.
    auto notice = [&](const QString &title, const QString &message, const QString &action, std::function<void()> run) {
        auto *heading = new QLabel(title, body);
        QFont font = heading->font();
        font.setWeight(QFont::Medium);
        heading->setFont(font);
        layout->addWidget(heading);
        layout->addWidget(caption(message, body));
        auto *button = new SettingsButton(action, false, 0, body);
        button->setTrailingSymbol(QStringLiteral("arrow.up.right"));
        button->setObjectName(QStringLiteral("calendarSettings.desktop.notice"));
        connect(button, &QPushButton::clicked, this, std::move(run));
        layout->addWidget(button, 0, Qt::AlignLeft);
    };
    switch (m_view.content) {
    case Content::off:
        layout->addWidget(caption(text("These calendars are off for your schedule and meeting reminders. Your calendar selection is kept."), body));
        break;
    case Content::accessOff:
        notice(text("Calendar access is off"),
               text("Ostrel reads this computer’s calendars through Evolution Data Server. Install it, then try again."),
               text("Try Again"), [this] { requestEnable(); });
        break;
    case Content::noCalendars:
        notice(text("No calendars on this computer"), text("Add an account or calendar in your calendar program, then return here."),
               text("Open Calendar"), [this] { openCalendarProgram(); });
        break;
    case Content::selection: {
        auto *modes = new QWidget(body);
        // A radio group named by its hidden label.
        DesignAccessibility::setRole(modes, QAccessible::Grouping);
        modes->setAccessibleName(text("Meeting calendars"));
        auto *modeRow = new QHBoxLayout(modes);
        modeRow->setContentsMargins(0, 0, 0, 0);
        auto *all = new QRadioButton(text("All calendars"), modes);
        all->setObjectName(QStringLiteral("calendarSettings.desktop.all"));
        auto *some = new QRadioButton(text("Selected calendars"), modes);
        some->setObjectName(QStringLiteral("calendarSettings.desktop.selected"));
        // The button group makes the two choices exclusive. The handlers below listen to clicked,
        // which setChecked does not emit, so showing the current mode does not write a choice.
        auto *group = new QButtonGroup(modes);
        group->addButton(all);
        group->addButton(some);
        (m_view.selectedMode ? some : all)->setChecked(true);
        modeRow->addWidget(all);
        modeRow->addWidget(some);
        modeRow->addStretch(1);
        // An arrow key clicks the next choice before it takes the focus: the drawing this
        // click causes gives the keyboard to the choice clicked.
        const auto choose = [this](const QString &name, bool selected) {
            // The name must be in place before chooseMode, whose change signal draws before it
            // returns. It is cleared afterwards so that a later drawing, caused by something else,
            // does not pull the keyboard back to this choice.
            m_focusChoice = name;
            chooseMode(selected);
            m_focusChoice.clear();
        };
        connect(all, &QRadioButton::clicked, this, [choose, name = all->objectName()] { choose(name, false); });
        connect(some, &QRadioButton::clicked, this, [choose, name = some->objectName()] { choose(name, true); });
        layout->addWidget(modes);
        // One row per calendar, divided by separator lines: box, colour dot, title, account.
        auto *rows = new QWidget(body);
        auto *rowStack = new QVBoxLayout(rows);
        rowStack->setContentsMargins(0, 0, 0, 0);
        rowStack->setSpacing(0);
        for (std::size_t index = 0; index < m_view.rows.size(); ++index) {
            const DesktopCalendarSettingsView::Row &row = m_view.rows[index];
            if (index > 0) {
                auto *divider = new QFrame(rows);
                divider->setFixedHeight(1);
                divider->setAutoFillBackground(true);
                QPalette line = divider->palette();
                line.setColor(QPalette::Window, SystemColors::color(SystemColor::separator, Environment::appearance(this)));
                divider->setPalette(line);
                rowStack->addWidget(divider);
            }
            auto *item = new QWidget(rows);
            item->setMinimumHeight(41);
            auto *line = new QHBoxLayout(item);
            line->setContentsMargins(0, 7, 0, 7);
            line->setSpacing(10);
            auto *box = new CalendarCheckBox(item);
            // The identifier in the name lets render find the same calendar's box again after a
            // redraw, even if the rows have moved.
            box->setObjectName(QStringLiteral("calendarSettings.desktop.calendar.") + row.calendar.id);
            box->setAccessibleName(row.calendar.title);
            box->setChecked(row.ticked);
            // Connected after setChecked, since toggled would otherwise fire while the row is
            // built and write the choice. The identifier is captured by value because row refers
            // into m_view, which the next drawing replaces.
            connect(box, &QCheckBox::toggled, this, [this, id = row.calendar.id](bool on) { tick(id, on); });
            line->addWidget(box, 0, Qt::AlignVCenter);
            std::optional<QColor> color;
            // A missing colour and a text that QColor cannot read end the same way: the dot gets
            // no colour.
            if (row.calendar.color && QColor(*row.calendar.color).isValid())
                color = QColor(*row.calendar.color);
            line->addWidget(new CalendarColorDot(color, item), 0, Qt::AlignVCenter);
            auto *title = new QLabel(row.calendar.title, item);
            // QLabel guesses the format by default, so a calendar named with markup would be
            // rendered as rich text; plain text shows the name as it is written.
            title->setTextFormat(Qt::PlainText);
            title->setObjectName(QStringLiteral("calendarSettings.desktop.title.") + row.calendar.id);
            // The check box beside it is named by the title: read once.
            DesignAccessibility::setDecorative(title);
            line->addWidget(title, 1);
            QLabel *account = caption(row.calendar.account, item);
            account->setTextFormat(Qt::PlainText);
            // Undoes the wrapping that caption sets, so the account stays on one line beside the
            // title, which takes the spare width.
            account->setWordWrap(false);
            account->setObjectName(QStringLiteral("calendarSettings.desktop.account.") + row.calendar.id);
            line->addWidget(account);
            rowStack->addWidget(item);
        }
        layout->addWidget(rows);
        break;
    }
    }
    return body;
}

void DesktopCalendarSettingsSource::render()
{
    // Without a service all these read as off, not authorized and not refused, which describe
    // turns into a card with the content for off.
    const bool enabled = m_service && m_service->settings().macCalendarsEnabled();
    const bool authorized = m_service && m_service->authorized();
    const QStringList watched = m_service ? m_service->settings().watchedCalendarIDs() : QStringList();
    const bool refused = m_service && m_service->accessRefused();
    // Replaced before anything is built, because content() and the branches below read it.
    m_view = DesktopCalendarSettings::describe(enabled, authorized, m_enabling, calendars(), watched, refused);
    // Each drawing replaces the last: the keyboard stays on the control of the same name.
    QString focused = m_focusChoice;
    // A choice just clicked takes precedence over the widget that has the focus. Otherwise the
    // name is remembered only when the focus lies inside the last drawing, so a redraw does not
    // take the keyboard from elsewhere in the window.
    if (QWidget *focus = QApplication::focusWidget(); focused.isEmpty() && focus && m_shown && m_shown->isAncestorOf(focus))
        focused = focus->objectName();
    if (m_shown) {
        // Until it is deleted nothing in the last drawing may take the focus.
        m_shown->setEnabled(false);
        m_shown->hide();
        // Deleted later, not now: this drawing is often caused by a button, box or switch inside
        // the old one, whose signal is still being delivered.
        m_shown->deleteLater();
    }
    if (m_onboarding && authorized && !m_loaded) {
        // Access granted, the calendars not read yet: nothing until they are.
        m_shown = new QWidget(this);
    } else if (m_view.form == DesktopCalendarSettingsView::Form::setupRow) {
        // Made without a parent; CalendarSetupRow puts it on its own line.
        auto *enable = new SettingsButton(m_view.enableLabel, false, CalendarSetupRow::kControlMinimumWidth);
        enable->setObjectName(QStringLiteral("calendarSettings.desktop.enable"));
        enable->setAccessibleName(text("Enable calendars on this computer"));
        enable->setEnabled(!m_view.enableDisabled);
        connect(enable, &QPushButton::clicked, this, &DesktopCalendarSettingsSource::requestEnable);
        m_shown = new CalendarSetupRow(m_view.title, m_view.subtitle, QStringLiteral("calendar"), true, m_onboarding, enable, this);
    } else {
        auto *actions = new QWidget;
        auto *actionRow = new QHBoxLayout(actions);
        actionRow->setContentsMargins(0, 0, 0, 0);
        actionRow->addWidget(caption(m_view.stateText, actions));
        auto *toggle = new SettingsSwitch(enabled, actions);
        toggle->setObjectName(QStringLiteral("calendarSettings.desktop.toggle"));
        toggle->setAccessibleName(text("Use calendars on this computer"));
        toggle->setEnabled(!m_enabling);
        // The switch gets its state in its constructor, before this connection, so drawing it does
        // not call setEnabled.
        connect(toggle, &SettingsSwitch::toggled, this, &DesktopCalendarSettingsSource::setEnabled);
        actionRow->addWidget(toggle);
        // The card takes over the actions and the body. Its failed flag is false and its status
        // empty even when access is refused: the subtitle and the notice in the body say so.
        auto *card = new CalendarSettingsSource({m_view.title, m_view.subtitle, QStringLiteral("calendar"), false, std::nullopt},
                                                actions, content(), this);
        card->setExpanded(expanded());
        connect(card, &CalendarSettingsSource::expansionRequested, this, &DesktopCalendarSettingsSource::setExpanded);
        m_shown = card;
    }
    // The card keeps the same distance to the next source as a setup row does.
    const bool card = qobject_cast<CalendarSettingsSource *>(m_shown.data()) != nullptr;
    // A setup row carries this margin inside itself, so adding it here too would double the gap.
    // The card has none of its own and gets 12, or 8 in onboarding; the blank widget gets 0.
    m_layout->setContentsMargins(0, 0, 0, card ? CalendarSetupRow::metrics(m_onboarding).bottomMargin : 0);
    m_layout->addWidget(m_shown);
    // Done once the new drawing is in the layout. A name that no longer exists, such as the box of
    // a removed calendar, finds nothing and the focus is left alone.
    if (!focused.isEmpty())
        if (auto *again = m_shown->findChild<QWidget *>(focused))
            again->setFocus(Qt::OtherFocusReason);
    if (std::exchange(m_focusEnable, false)) {
        // The switch exists only on the card and the Enable button only on the setup row, so the
        // first one found is the one this drawing shows. The exchange clears the flag, so the
        // focus moves for one drawing only.
        for (const char *name : {"calendarSettings.desktop.toggle", "calendarSettings.desktop.enable"})
            if (auto *control = m_shown->findChild<QWidget *>(QString::fromLatin1(name))) {
                control->setFocus(Qt::OtherFocusReason);
                break;
            }
    }
    // Comes last and so overrides the focus restored above. Example: with only a chosen, clearing
    // its box leaves an empty list, the row of the box disappears and the keyboard goes to All
    // calendars.
    if (std::exchange(m_focusMode, false))
        if (auto *mode = m_shown->findChild<QWidget *>(QStringLiteral("calendarSettings.desktop.all")))
            mode->setFocus(Qt::OtherFocusReason);
}

} // namespace ostrel::settings

#include "moc_DesktopCalendarSettingsSource.cpp"
