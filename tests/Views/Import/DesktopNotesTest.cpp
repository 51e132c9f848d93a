/*
 * Checks how Gnote notes become import candidates, first through the conversion alone and then
 * through the reader talking to a fake Gnote over D-Bus. The reader tests open two named
 * connections to one session: the first owns Gnote's name and exports the fake, the second is
 * handed to the reader. Reads run on a second thread while the test thread pumps events, because
 * the fake's slots are served there. Each test fills the fake's notes first, then uses its stall
 * fields or its title callback to bring about slow, stuck or cancelled reads.
 */
#include "Ostrel/Import/DesktopNotesReader.h"
#include "OstrelKit/Import/ImportCSV.h"
#include "tests/support/DBusSession.h"

#include <QtCore/QLocale>
#include <QtCore/QScopeGuard>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <future>

namespace ostrel {
namespace {

TEST(DesktopNoteConversion, WritesTheNotesXmlAsMarkdown)
{
    // The first line of the text is the note's title and stays out of the Markdown: "Title\nPlain
    // body" gives "Plain body", and a note holding only its title gives an empty string. A link
    // becomes a Markdown link for the https address, while the file address and the internal link
    // come out as plain text.
    const struct {
        const char *xml;
        const char *markdown;
    } cases[] = {
        {"<note-content version=\"0.1\">Title\nPlain body</note-content>", "Plain body"},
        {"<note-content version=\"0.1\">Title\nA <bold>bold</bold>, <italic>slanted</italic>, <strikethrough>gone</strikethrough> "
         "and <monospace>code</monospace> word</note-content>",
         "A **bold**, *slanted*, ~~gone~~ and `code` word"},
        {"<note-content version=\"0.1\" xmlns:link=\"http://beatniksoftware.com/tomboy/link\">T\n"
         "<link:url>https://example.com/a</link:url> <link:internal>Other note</link:internal> <link:url>file:///etc</link:url></note-content>",
         "[https://example.com/a](https://example.com/a) Other note file:///etc"},
        {"<note-content version=\"0.1\">T\nShopping:\n<list><list-item dir=\"ltr\">milk\n</list-item><list-item dir=\"ltr\">eggs\n"
         "<list><list-item dir=\"ltr\">brown</list-item></list></list-item></list></note-content>",
         "Shopping:\n- milk\n- eggs\n  - brown"},
        {"<note-content version=\"0.1\">Only a title</note-content>", ""},
        // Characters typed in the note stay text: nothing of it turns into formatting or markup.
        {"<note-content version=\"0.1\">T\n2*3*4 is [not] a_link &lt;b&gt; and <monospace>a*b</monospace></note-content>",
         "2\\*3\\*4 is \\[not\\] a\\_link &lt;b> and `a*b`"},
        {"<note-content version=\"0.1\" xmlns:link=\"http://beatniksoftware.com/tomboy/link\">T\n<link:internal>My *star* note</link:internal></note-content>",
         "My \\*star\\* note"},
    };
    // One expectation serves the whole table, so the XML is streamed into the message to tell
    // which case failed.
    for (const auto &c : cases)
        EXPECT_EQ(DesktopNoteConversion::markdown(QString::fromUtf8(c.xml)), QString::fromUtf8(c.markdown)) << c.xml;
    // An element left open must fail the whole conversion; the text read up to that point is not
    // returned as a shortened note.
    EXPECT_THROW(DesktopNoteConversion::markdown("<note-content>T\n<bold>open"), ImportCSV::Failure);
    // The document type and its entity are well-formed XML, yet the note is refused, so an entity
    // declared by a note is never expanded into its body.
    EXPECT_THROW(DesktopNoteConversion::markdown("<!DOCTYPE n [<!ENTITY a \"aaaa\">]><note-content>T\n&a;</note-content>"),
                 ImportCSV::Failure);
}

// Two notes mark the ends of the range: one that is readable but draws warnings, and one whose
// contents could not be read. Only the second comes out blocked.
TEST(DesktopNoteConversion, MakesCandidatesWithTheirNotebookAndWarnings)
{
    DesktopNoteSnapshot note;
    note.id = QStringLiteral("note://gnote/1");
    note.title = QStringLiteral("Plan");
    note.xml = QStringLiteral("<note-content xmlns:link=\"http://beatniksoftware.com/tomboy/link\">Plan\n<list><list-item>a</list-item></list><link:internal>X</link:internal></note-content>");
    // The half second is there to be dropped: 09:30:00.500 has to come out as
    // "2024-05-01T09:30:00Z".
    note.created = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0, 500), Qt::UTC);
    // One character over the 40 that a tag keeps: 41 in, 40 out, with a warning about the
    // shortened folder name.
    const QString longName = QString(41, QLatin1Char('w'));
    const ImportCandidate c = DesktopNoteConversion::candidate(note, {longName, longName});
    // The key is the note's own address behind a "gnote:" prefix, so it depends on neither title
    // nor notebook.
    EXPECT_EQ(c.item.key, "gnote:note://gnote/1");
    EXPECT_EQ(c.item.kind, "note");
    EXPECT_EQ(c.item.tags, QStringList{QString(40, QLatin1Char('w'))});
    EXPECT_EQ(c.item.sourceMetadata.at("created"), "2024-05-01T09:30:00Z");
    // The snapshot was given no change date, so the entry has to be absent altogether, not present
    // with an empty value.
    EXPECT_EQ(c.item.sourceMetadata.count("updated"), 0u);
    // Asserted, not just expected, because the next line indexes the list. The folder name's
    // warning has to come first of the three.
    ASSERT_EQ(c.warnings.size(), 3);
    EXPECT_TRUE(c.warnings[0].startsWith("This folder name exceeds"));
    EXPECT_FALSE(c.blocked);

    // With no title and no readable contents the candidate still exists: it gets a placeholder
    // title, a status saying that only the title is known, and the block that the warnings above
    // did not cause.
    DesktopNoteSnapshot gone;
    gone.id = QStringLiteral("note://gnote/2");
    gone.unreadable = true;
    const ImportCandidate g = DesktopNoteConversion::candidate(gone, {QString(), QStringLiteral("Unfiled notes")});
    EXPECT_EQ(g.item.title, "Untitled note");
    EXPECT_EQ(g.item.sourceMetadata.at("content_status"), "title_only");
    EXPECT_TRUE(g.blocked);
}

// Gnote's remote control as the reader calls it, on a private bus.
class FakeGnote : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Gnote.RemoteControl")
public:
    // Filled by position in braces, so the order of the fields matters to every test that adds a
    // note. The creation time is in whole seconds since 1970 UTC, and 0 stands for a note given no
    // date.
    struct Note {
        QString title, xml;
        QStringList tags;
        qlonglong created = 0;
    };
    // Keyed by address, and a QMap iterates in key order, so the fake lists its notes sorted by
    // address however a test adds them.
    QMap<QString, Note> notes;
    // Runs inside the title call, on the thread that serves the fake, which lets a test act in the
    // middle of a read. Left empty, it is skipped.
    std::function<void()> titleAsked;
    // Set: the tag calls are never answered, as from a stuck Gnote.
    bool stallTags = false;
    // The notes whose contents are never answered.
    QSet<QString> stallContents;
    // Addresses that are listed without a note behind them; asking for one gives empty values,
    // since QMap::value falls back to a default note.
    QStringList extraURIs;

public slots:
    // With all slots exported, the slot names and argument types are the bus interface itself, so
    // renaming one here makes the reader's matching call fail.
    QStringList ListAllNotes() { return notes.keys() + extraURIs; }
    QString GetNoteTitle(const QString &uri)
    {
        if (titleAsked)
            titleAsked();
        return notes.value(uri).title;
    }
    QString GetNoteContentsXml(const QString &uri)
    {
        // A delayed reply tells QtDBus to send nothing when the slot returns, so the empty value
        // goes nowhere and the caller keeps waiting. The D-Bus context exists only during a call
        // from the bus, hence the second condition.
        if (stallContents.contains(uri) && calledFromDBus()) {
            setDelayedReply(true);
            return {};
        }
        return notes.value(uri).xml;
    }
    // As Gnote does: tags answered lower-cased, the note's file keeps them as written.
    QStringList GetTagsForNote(const QString &uri)
    {
        if (stallTags && calledFromDBus()) {
            setDelayedReply(true);
            return {};
        }
        // "system:notebook:Home" leaves here as "system:notebook:home", so the capital H that the
        // tests expect in a notebook's name can't come from this call.
        QStringList lowered;
        for (const QString &tag : notes.value(uri).tags)
            lowered << tag.toLower();
        return lowered;
    }
    // The one answer that holds the tags as written. Title, contents and tags are escaped before
    // they go in, so the note's own markup travels as text inside the outer document.
    QString GetNoteCompleteXml(const QString &uri)
    {
        QString tags;
        for (const QString &tag : notes.value(uri).tags)
            tags += QStringLiteral("<tag>%1</tag>").arg(tag.toHtmlEscaped());
        // Passing all three values to a single arg call replaces the markers in one pass; a "%2"
        // typed in a title would be taken for a marker if the calls were chained.
        return QStringLiteral("<?xml version=\"1.0\"?><note version=\"0.3\"><title>%1</title><text>%2</text><tags>%3</tags></note>")
            .arg(notes.value(uri).title.toHtmlEscaped(), notes.value(uri).xml.toHtmlEscaped(), tags);
    }
    qlonglong GetNoteCreateDate(const QString &uri) { return notes.value(uri).created; }
    // Gives the creation time again, so a note's two dates are always equal here.
    qlonglong GetNoteChangeDate(const QString &uri) { return notes.value(uri).created; }
};

// Runs a blocking read on its own thread and keeps this one answering until it is done. The
// function may capture the test's locals by reference, because the read has finished before this
// returns.
template <typename Fn> auto offThread(Fn fn)
{
    // The reader blocks on its calls; the fake answers from this thread's event loop.
    auto future = std::async(std::launch::async, fn);
    // The wait doubles as the polling pause. Events have to be processed between waits, or the
    // fake's slots and the tests' timers would not run and the reader would wait for answers that
    // can't come.
    while (future.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    // Hands back the result or rethrows on this thread what the read threw, which is why the tests
    // can catch failures around the call.
    return future.get();
}

TEST(DesktopNotesReader, ReadsChosenNotebooksOverTheRemoteControl)
{
    test::DBusSession session(false);
    // Qt keeps connections by name and returns the existing one when a name is used again. Two
    // names give two separate peers, and names of its own keep each test off a connection to an
    // earlier test's bus.
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("fake-gnote"));
    QDBusConnection client = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("reader"));
    ASSERT_TRUE(service.isConnected() && client.isConnected());

    // Nobody answers yet: the message says what to install.
    try {
        offThread([&] { return DesktopNotesReader::notebooks(client); });
        ADD_FAILURE() << "no refusal";
    } catch (const ImportCSV::Failure &failure) {
        EXPECT_TRUE(failure.message.contains("gnote")) << failure.message.toStdString();
    }

    FakeGnote gnote;
    // 1714555800 seconds is 2024-05-01 09:30:00 UTC, the text expected of the imported item
    // further down.
    gnote.notes[QStringLiteral("note://gnote/a")] = {QStringLiteral("Groceries"), QStringLiteral("<note-content>Groceries\nMilk</note-content>"),
                                                  {QStringLiteral("system:notebook:Home")}, 1714555800};
    gnote.notes[QStringLiteral("note://gnote/b")] = {QStringLiteral("Loose"), QStringLiteral("<note-content>Loose\nText</note-content>"), {}, 0};
    // A template has a system tag but no notebook tag; the expected list below has no entry of its
    // own for it.
    gnote.notes[QStringLiteral("note://gnote/t")] = {QStringLiteral("Template"), QStringLiteral("<note-content>T</note-content>"),
                                                  {QStringLiteral("system:template")}, 0};
    // The object goes up before the name, so whoever sees the name can already call it. The test
    // of a just started Gnote turns this order round on purpose.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/gnome/Gnote/RemoteControl"), &gnote, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.gnome.Gnote")));

    // Notebooks by title as plain text (an upper-case initial before any lower-case one, whatever
    // the locale's collation says), the notes in no notebook last.
    const QLocale before;
    // A guard, because a failed ASSERT returns from the test early and the changed default locale
    // would otherwise carry over into later tests.
    const auto restoreLocale = qScopeGuard([before] { QLocale::setDefault(before); });
    // English collation would put "archive" before "Home". By character code H (72) and W (87)
    // come before a (97), which gives the order expected below.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    gnote.notes[QStringLiteral("note://gnote/c")] = {QStringLiteral("C"), QStringLiteral("<note-content>C</note-content>"),
                                                  {QStringLiteral("system:notebook:archive")}, 0};
    gnote.notes[QStringLiteral("note://gnote/d")] = {QStringLiteral("D"), QStringLiteral("<note-content>D</note-content>"),
                                                  {QStringLiteral("system:notebook:Work")}, 0};
    const auto notebooks = offThread([&] { return DesktopNotesReader::notebooks(client); });
    ASSERT_EQ(notebooks.size(), 4u);
    EXPECT_EQ(notebooks[0], (DesktopNotebook{QStringLiteral("Home"), QStringLiteral("Home")}));
    EXPECT_EQ(notebooks[1], (DesktopNotebook{QStringLiteral("Work"), QStringLiteral("Work")}));
    EXPECT_EQ(notebooks[2], (DesktopNotebook{QStringLiteral("archive"), QStringLiteral("archive")}));
    // An empty id stands for the notes in no notebook, and a read is given that same empty id to
    // choose them.
    EXPECT_EQ(notebooks[3], (DesktopNotebook{QString(), QStringLiteral("Unfiled notes")}));

    // Only the notebook's id is passed in, and of the five notes only the one tagged with Home may
    // come back.
    const ImportDraft draft = offThread([&] { return DesktopNotesReader::read({QStringLiteral("Home")}, client); });
    ASSERT_EQ(draft.candidates.size(), 1u);
    const ImportItem &item = draft.candidates[0].item;
    EXPECT_EQ(item.title, "Groceries");
    EXPECT_EQ(item.body, "Milk");
    EXPECT_EQ(item.tags, QStringList{"Home"});
    EXPECT_EQ(item.sourceMetadata.at("created"), "2024-05-01T09:30:00Z");
    // The note just read also comes selected, without a further step.
    EXPECT_EQ(draft.selected.size(), 1);

    // A choice that holds no notes says so with the one text both desktop sources give.
    try {
        offThread([&] { return DesktopNotesReader::read({QStringLiteral("Nowhere")}, client); });
        ADD_FAILURE() << "an empty choice read as a draft";
    } catch (const ImportCSV::Failure &failure) {
        EXPECT_EQ(failure.message,
                  QStringLiteral("No items were found in this selection. Choose other folders or lists, or include completed reminders."));
    }
    // Gives the name up while the fake is still alive, so nobody finds the name with no object
    // behind it.
    service.unregisterService(QStringLiteral("org.gnome.Gnote"));
}

// The chosen notebooks come one after another in the order they are listed, whatever order Gnote
// lists their notes in; a note Gnote leaves unanswered comes with its listed title alone and the
// notes after it are still read; the draft is labelled with the source's name.
TEST(DesktopNotesReader, ReadsNotebooksInListedOrderAndGoesOnPastAStuckNote)
{
    test::DBusSession session(false);
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("order-gnote"));
    QDBusConnection client = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("order-reader"));
    FakeGnote gnote;
    // Both markers take the title, so "Garden" has the title line "Garden" and the body "Body of
    // Garden". A null notebook leaves the note without tags, which makes it an unfiled one.
    const auto add = [&gnote](const char *uri, const char *title, const char *notebook) {
        gnote.notes[QString::fromLatin1(uri)] = {QString::fromLatin1(title), QStringLiteral("<note-content>%1\nBody of %1</note-content>").arg(QLatin1String(title)),
                                                 notebook ? QStringList{QStringLiteral("system:notebook:") + QLatin1String(notebook)} : QStringList{}, 0};
    };
    // Gnote lists them by address: Work's first, then Home's, then one in no notebook.
    add("note://gnote/1", "Roadmap", "Work");
    add("note://gnote/2", "Groceries", "Home");
    add("note://gnote/3", "Stuck", "Home");
    add("note://gnote/4", "Garden", "Home");
    add("note://gnote/5", "Loose", nullptr);
    // Stuck sits between two other notes of the same notebook, so the test shows both that it
    // keeps its place and that the read goes on after it.
    gnote.stallContents = {QStringLiteral("note://gnote/3")};
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/gnome/Gnote/RemoteControl"), &gnote, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.gnome.Gnote")));

    const ImportDraft draft = offThread([&] {
        // Chosen as Work, unfiled, Home, an order that matches neither the listing of notebooks
        // nor the result, so the choice's own order can't pass for the right one.
        return DesktopNotesReader::read({QStringLiteral("Work"), QString(), QStringLiteral("Home")}, client);
    });
    QStringList titles, folders;
    for (const ImportCandidate &c : draft.candidates) {
        titles << c.item.title;
        // value(0) gives an empty string for a candidate without tags, which shows up as a
        // mismatch below where indexing would be out of range.
        folders << c.item.tags.value(0);
    }
    // Roadmap has the first address but comes fourth, because Home is listed before Work. Inside
    // Home the notes keep the order of their addresses.
    EXPECT_EQ(titles, QStringList({"Groceries", "Stuck", "Garden", "Roadmap", "Loose"}));
    EXPECT_EQ(folders, QStringList({"Home", "Home", "Home", "Work", "Unfiled notes"}));
    ASSERT_EQ(draft.candidates.size(), 5u);
    EXPECT_EQ(draft.candidates[1].item.sourceMetadata.at("content_status"), "title_only");
    EXPECT_EQ(draft.candidates[1].item.body, "");
    // Garden is asked for after the stuck note, so its full body shows that the connection still
    // works after a call without an answer.
    EXPECT_EQ(draft.candidates[2].item.body, "Body of Garden");
    EXPECT_FALSE(draft.candidates[2].blocked);
    EXPECT_EQ(draft.label, "Gnote");
    service.unregisterService(QStringLiteral("org.gnome.Gnote"));
}

// Started by D-Bus activation, Gnote owns its name before its remote control is there: the first
// call waits for it rather than saying Gnote is missing.
TEST(DesktopNotesReader, WaitsForTheRemoteControlOfAJustStartedGnote)
{
    test::DBusSession session(false);
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("late-gnote"));
    QDBusConnection client = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("late-reader"));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.gnome.Gnote")));
    FakeGnote gnote;
    gnote.notes[QStringLiteral("note://gnote/a")] = {QStringLiteral("A"), QStringLiteral("<note-content>A\nx</note-content>"),
                                                  {QStringLiteral("system:notebook:Home")}, 0};
    // The timer can fire only while this thread processes events, so the object appears about 600
    // ms on, with the reader already running. Until then the name has an owner but the calls find
    // no object.
    QTimer::singleShot(600, &gnote, [&] {
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/gnome/Gnote/RemoteControl"), &gnote, QDBusConnection::ExportAllSlots));
    });
    const auto notebooks = offThread([&] { return DesktopNotesReader::notebooks(client); });
    ASSERT_EQ(notebooks.size(), 1u);
    EXPECT_EQ(notebooks[0].id, QStringLiteral("Home"));
    service.unregisterService(QStringLiteral("org.gnome.Gnote"));
}

// Cancelling the guided import stops the read before the next note's calls: a cancelled token
// sends nothing, and one cancelled while a note is read asks for no further note.
TEST(DesktopNotesReader, StopsAtACancellation)
{
    test::DBusSession session(false);
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("cancel-gnote"));
    QDBusConnection client = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("cancel-reader"));
    FakeGnote gnote;
    for (const char *id : {"a", "b", "c"})
        gnote.notes[QStringLiteral("note://gnote/") + QLatin1String(id)] = {QString::fromLatin1(id), QStringLiteral("<note-content>x\ny</note-content>"),
                                                                          {QStringLiteral("system:notebook:Home")}, 0};
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/gnome/Gnote/RemoteControl"), &gnote, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.gnome.Gnote")));
    int titles = 0;
    CancellationSource source;
    // The first title call cancels the import while that note is being read. Counter and callback
    // stay on the test thread, which serves the slots, so the count needs no lock.
    gnote.titleAsked = [&] {
        ++titles;
        source.cancel();
    };
    EXPECT_THROW(offThread([&] { return DesktopNotesReader::read({QStringLiteral("Home")}, client, source.token()); }), CancelledError);
    // Three notes are waiting in Home; a count of two or more would mean that another note was
    // started after the cancellation.
    EXPECT_EQ(titles, 1);

    // The same source stays cancelled, so this read starts with a token that is already spent and
    // must stop before it asks for a title.
    titles = 0;
    EXPECT_THROW(offThread([&] { return DesktopNotesReader::read({QStringLiteral("Home")}, client, source.token()); }), CancelledError);
    EXPECT_EQ(titles, 0);
    service.unregisterService(QStringLiteral("org.gnome.Gnote"));
}

// A stuck Gnote neither holds a cancelled import nor one left running for each of its notes;
// and more notes than a selection of files may hold are refused before any is read.
TEST(DesktopNotesReader, AStalledOrHugeGnoteEndsTheReadSoon)
{
    test::DBusSession session(false);
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("stuck-gnote"));
    QDBusConnection client = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("stuck-reader"));
    FakeGnote gnote;
    for (const char *id : {"a", "b", "c"})
        gnote.notes[QStringLiteral("note://gnote/") + QLatin1String(id)] = {QString::fromLatin1(id), QStringLiteral("<note-content>x\ny</note-content>"),
                                                                          {QStringLiteral("system:notebook:Home")}, 0};
    // Every tag call now hangs, whichever note it is for, so the read can't get past its first
    // note.
    gnote.stallTags = true;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/gnome/Gnote/RemoteControl"), &gnote, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.gnome.Gnote")));

    CancellationSource source;
    // Fires from the event loop that offThread pumps, so the cancellation arrives while the reader
    // is waiting for an answer, not between two calls.
    QTimer::singleShot(300, [&] { source.cancel(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(offThread([&] { return DesktopNotesReader::read({QStringLiteral("Home")}, client, source.token()); }), CancelledError);
    // The limit is far above the 300 ms of the timer but short enough to show that the wait itself
    // gives way to the cancellation.
    EXPECT_LT(clock.elapsed(), 3000);

    // Left running, the first unanswered note ends the read with what to do.
    clock.restart();
    // No token this time, so the reader has to give up by itself.
    try {
        offThread([&] { return DesktopNotesReader::read({QStringLiteral("Home")}, client); });
        ADD_FAILURE() << "no refusal";
    } catch (const ImportCSV::Failure &failure) {
        EXPECT_TRUE(failure.message.startsWith("Gnote didn\u2019t answer.")) << failure.message.toStdString();
    }
    // Measured over the whole read: three notes that each waited out a long call would go past it,
    // while stopping at the first one stays below.
    EXPECT_LT(clock.elapsed(), 15000);

    gnote.stallTags = false;
    // With the three notes above this lists 5,003 addresses, over the limit of 5,000. The added
    // ones have no contents, as the count alone has to be enough for the refusal.
    for (int i = 0; i < 5000; ++i)
        gnote.extraURIs << QStringLiteral("note://gnote/more-%1").arg(i);
    try {
        // Already listing the notebooks is refused, so the limit holds before a choice can be
        // made.
        offThread([&] { return DesktopNotesReader::notebooks(client); });
        ADD_FAILURE() << "no refusal";
    } catch (const ImportCSV::Failure &failure) {
        EXPECT_EQ(failure.message, "Gnote holds more than 5,000 notes, more than one import can read.");
    }
    service.unregisterService(QStringLiteral("org.gnome.Gnote"));
}

} // namespace
} // namespace ostrel

#include "DesktopNotesTest.moc"
