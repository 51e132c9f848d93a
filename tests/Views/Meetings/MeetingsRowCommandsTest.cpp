/*
 * Drives the command menu for chosen meeting and event rows over a real signed-in section, with
 * copying, the delete prompt and the sent changes replaced by recorders. A test fills the section
 * with meetings, asks for the commands of a set of row ids, then inspects titles and enabled flags
 * or runs an action. An action's effect is read back from the recorded lists. Events are passed in
 * with each request, while meetings are looked up in the section.
 */
#include "Ostrel/Meetings/MeetingsRowCommands.h"

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/Views/Meetings/MeetingsSectionBed.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

MeetingOut commandMeeting(const QString &id, const char *status = "complete")
{
    MeetingOut m;
    m.id = id;
    m.title = QStringLiteral("Meeting ") + id;
    m.status = MeetingStatus(QString::fromLatin1(status));
    m.startedAt = Date(800000000 - 3600);
    return m;
}

UpcomingEvent commandEvent(const QString &id, const QString &title)
{
    UpcomingEvent e;
    e.uid = id;
    e.title = title;
    // Events start 3600 after the same reference value that meetings start 3600 before, so the two
    // never share a start.
    e.startsAt = Date(800000000 + 3600);
    e.endsAt = Date(800000000 + 7200);
    return e;
}

// The commands over a signed-in section whose changes the test records.
struct CommandsBed : test::MeetingsSectionBed {
    QStringList copied;
    std::vector<int> asked;
    bool confirm = false;
    QStringList changed;
    std::unique_ptr<MeetingsRowCommands> commands;

    // The base runs this callback while it is being built, before `changed` exists. It may
    // therefore only store the inner lambda, which touches `changed` later, when a change is sent.
    CommandsBed()
        : MeetingsSectionBed(true, [this](MeetingsSection::Services &s) {
            // Each change answers at once: the section sends the next one then.
            s.sendMeetingChange = [this](const QString &id, const QVariantMap &, MeetingsSection::Done done) {
                changed << id;
                done({});
            };
          })
    {
        MeetingsRowCommands::Services services;
        services.copyText = [this](const QString &text) { copied << text; };
        // Records the count before answering, so a refused prompt still shows up in `asked`. The
        // answer is read from `confirm` at call time, and it starts out as a refusal.
        services.confirmDelete = [this](int count) {
            asked.push_back(count);
            return confirm;
        };
        services.meetingOut = [this](const QString &id) -> std::optional<MeetingOut> {
            for (const MeetingOut &m : section->meetings())
                if (m.id == id)
                    return m;
            return std::nullopt;
        };
        commands = std::make_unique<MeetingsRowCommands>(*section, std::move(services), GregorianCalendar::current());
    }
    static QStringList ids(const std::vector<Command> &commands)
    {
        QStringList out;
        for (const Command &c : commands)
            out << c.id;
        return out;
    }
    // The result points into the vector passed in, so callers keep that vector in a named variable
    // for as long as they use the pointer.
    static const Command *find(const std::vector<Command> &commands, const char *id)
    {
        for (const Command &c : commands)
            if (c.id == QLatin1String(id))
                return &c;
        return nullptr;
    }
};

} // namespace

// Meetings alone get every command; a selection with an event only copies; a meeting being
// processed is neither archived nor deleted.
TEST(MeetingsRowCommands, WhatTheRowsAreDecidesTheCommands)
{
    CommandsBed b;
    b.section->setMeetings({commandMeeting(QStringLiteral("M1")), commandMeeting(QStringLiteral("M2")),
                            commandMeeting(QStringLiteral("M3"), "processing")});
    const std::vector<UpcomingEvent> events{commandEvent(QStringLiteral("E1"), QStringLiteral("Standup"))};

    const auto one = b.commands->commands({QStringLiteral("meeting:M1")}, events);
    ASSERT_NE(CommandsBed::find(one, "copy"), nullptr);
    EXPECT_EQ(CommandsBed::find(one, "copy")->title, QStringLiteral("Copy"));
    for (const char *id : {"export", "archive", "delete"}) {
        ASSERT_NE(CommandsBed::find(one, id), nullptr) << id;
        EXPECT_TRUE(CommandsBed::find(one, id)->enabled) << id;
    }
    // No series of the service to link to: the command stays, off, and says why.
    const Command *link = CommandsBed::find(one, "series");
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->enabled);
    EXPECT_EQ(link->help, std::optional<QString>(QStringLiteral("Series from On this computer can't be linked here.")));

    const auto two = b.commands->commands({QStringLiteral("meeting:M1"), QStringLiteral("meeting:M2")}, events);
    EXPECT_EQ(CommandsBed::find(two, "copy")->title, QStringLiteral("Copy notes"));
    EXPECT_EQ(CommandsBed::find(two, "export")->title, QStringLiteral("Export notes…"));

    // The event's row id is built from id() rather than from the uid E1, so the test does not rely
    // on how the one follows from the other.
    const auto mixed = b.commands->commands({QStringLiteral("meeting:M1"), QStringLiteral("event:") + events.front().id()}, events);
    EXPECT_EQ(CommandsBed::ids(mixed), QStringList{QStringLiteral("copy")});
    EXPECT_EQ(mixed.front().title, QStringLiteral("Copy details"));
    mixed.front().action();
    // Both rows end up in a single copied text, one line each; what follows the event's separator
    // is left unchecked.
    ASSERT_EQ(b.copied.size(), 1);
    EXPECT_TRUE(b.copied.front().startsWith(QStringLiteral("Meeting M1\nStandup \u00B7 "))) << b.copied.front().toStdString();

    const auto busy = b.commands->commands({QStringLiteral("meeting:M3")}, events);
    EXPECT_FALSE(CommandsBed::find(busy, "archive")->enabled);
    EXPECT_FALSE(CommandsBed::find(busy, "delete")->enabled);
}

// Delete asks for the count first and sends nothing when refused.
TEST(MeetingsRowCommands, DeleteAsksFirstAndARefusalSendsNothing)
{
    CommandsBed b;
    b.section->setMeetings({commandMeeting(QStringLiteral("M1")), commandMeeting(QStringLiteral("M2"))});
    const auto commands = b.commands->commands({QStringLiteral("meeting:M1"), QStringLiteral("meeting:M2")}, {});
    const Command *remove = CommandsBed::find(commands, "delete");
    ASSERT_NE(remove, nullptr);
    remove->action();
    EXPECT_EQ(b.asked, std::vector<int>{2});
    // Lets queued work run first, so that an empty `changed` means nothing was sent rather than
    // not sent yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.changed.isEmpty());
    b.confirm = true;
    // The same command object serves again: the prompt is asked on each run, and this time both
    // meetings are sent in the order of the list.
    remove->action();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.changed, (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));
}
