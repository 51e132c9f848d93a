#include "Ostrel/Window/WindowState.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/Meetings/MeetingNotesPane.h"
#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Meetings/MeetingTasksCard.h"
#include "Ostrel/Meetings/MeetingsPage.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/NotesWeb/MeetingNotesWebEditor.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Meetings/MeetingChatArchive.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/TempFolder.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>

namespace ostrel::test {
namespace {

QString paragraphs(const QString &what, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("Paragraph %1 of %2, long enough to read as a line of the notes.").arg(i).arg(what);
    return out.join(QStringLiteral("\n\n"));
}

// The meetings page with the rich notes editors, one meeting open with long notes and long
// personal notes.
struct MeetingDocumentBed {
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    NotificationCenter center;
    MeetingChatArchive chats{QString(), [] { return std::optional<QString>(); }};
    VocabCorrectionStore corrections{folder.path()};
    std::unique_ptr<WindowState> state;
    std::unique_ptr<MeetingsSection> section;
    std::deque<std::pair<QString, std::function<void(std::optional<MeetingContent>, std::exception_ptr)>>> fetches;
    std::unique_ptr<MeetingsPage> page;

    MeetingDocumentBed()
    {
        WindowState::Environment env;
        env.signedIn = [] { return true; };
        env.defaults = &defaults;
        state = std::make_unique<WindowState>(env);
        state->contentShown();
        section = std::make_unique<MeetingsSection>(*state, center);
        MeetingsSection::Services s;
        s.signedIn = [] { return true; };
        section->setServices(s);
        MeetingsPage::Services p;
        p.detail.fetchContent = [this](const QString &id, auto reply) { fetches.emplace_back(id, std::move(reply)); };
        p.now = [] { return Date(800000000); };
        p.chatArchive = &chats;
        p.corrections = &corrections;
        p.notesEditor = [](QWidget *parent) -> MeetingNotesEditor * { return new MeetingNotesWebEditor(parent); };
        page = std::make_unique<MeetingsPage>(*section, p);
        page->resize(1100, 700);
        page->show();
    }
    bool open(std::optional<QString> summary = std::nullopt, std::optional<QString> personal = std::nullopt)
    {
        MeetingOut m;
        m.id = QStringLiteral("M1");
        m.title = QStringLiteral("Review");
        m.status = MeetingStatus(QStringLiteral("complete"));
        m.startedAt = Date(800000000 - 3600);
        section->setMeetings({m});
        state->setMeetingSelection(m.id);
        QCoreApplication::processEvents();
        if (fetches.empty())
            return false;
        MeetingContent content;
        content.id = m.id;
        content.title = m.title;
        content.notes = summary.value_or(paragraphs(QStringLiteral("the summary"), 50));
        content.personalNotes = personal.value_or(paragraphs(QStringLiteral("my notes"), 50));
        const bool longNotes = !summary && !personal;
        fetches.back().second(content, nullptr);
        return waitUntil([&] {
            for (VeskEditor *e : {editor(page->notesPane()->summaryEditor()), editor(page->notesPane()->personalNotesEditor())})
                if (!e || !e->isVisible() || !e->coordinator()->ready() || e->coordinator()->generation() < 1 || e->height() < textHeight(e)
                    || (longNotes && textHeight(e) < 1000))
                    return false;
            return scroll() && (!longNotes || scroll()->verticalScrollBar()->maximum() > 2000);
        }, 30000) && (QTest::qWait(100), true);
    }
    static VeskEditor *editor(MeetingNotesEditor *notes)
    {
        auto *rich = qobject_cast<MeetingNotesWebEditor *>(notes);
        return rich ? rich->editor() : nullptr;
    }
    static QVariant eval(VeskEditor *e, const QString &script) { return runTask(e->webView()->pageView()->evaluateAwaited(script)); }
    static int textHeight(VeskEditor *e) { return eval(e, QStringLiteral("document.getElementById('editor').scrollHeight")).toInt(); }
    QScrollArea *scroll() const
    {
        for (QScrollArea *area : page->findChildren<QScrollArea *>(QStringLiteral("meetings.review.scroll")))
            if (area->isAncestorOf(page->notesPane()->summaryEditor()))
                return area;
        return nullptr;
    }
    // The caret's line in the document's viewport: true while all of it is in view.
    bool caretInView(VeskEditor *e)
    {
        const QVariantList r = eval(e, QStringLiteral("(() => { const v = window.vesk.editor.view; const c = v.coordsAtPos(v.state.selection.head);"
                                                      " return [c.top + window.scrollY, c.bottom + window.scrollY]; })()")).toList();
        if (r.size() != 2)
            return false;
        QWidget *viewport = scroll()->viewport();
        const int top = e->webView()->mapTo(viewport, QPoint(0, r[0].toInt())).y();
        const int bottom = e->webView()->mapTo(viewport, QPoint(0, r[1].toInt())).y();
        return top >= 0 && bottom <= viewport->height();
    }
    QWidget *focusAtStart(VeskEditor *e)
    {
        page->activateWindow();
        e->webView()->setFocus();
        eval(e, QStringLiteral("window.vesk.editor.commands.focus('start', { scrollIntoView: false })"));
        EXPECT_TRUE(waitUntil([&] { return e->coordinator()->focused(); }, 10000));
        return e->webView()->focusProxy();
    }
};

// A press in the empty part of a saved meeting's notes, below its action items, puts the caret at
// the end of the person's own notes: the keys typed next are written there.
TEST(MeetingNotesDocument, APressBelowTheActionItemsWritesAtTheEndOfMyNotes)
{
    MeetingDocumentBed bed;
    ASSERT_TRUE(bed.open(QStringLiteral("Decided to ship."), QStringLiteral("Ask about the budget")));
    bed.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bed.page.get()));
    MeetingNotesPane *pane = bed.page->notesPane();
    VeskEditor *mine = MeetingDocumentBed::editor(pane->personalNotesEditor());
    auto *card = pane->findChild<MeetingTasksCard *>();
    ASSERT_TRUE(mine && card);
    QWidget *viewport = bed.scroll()->viewport();
    const int cardBottom = card->mapTo(viewport, QPoint(0, card->height())).y();
    ASSERT_LT(cardBottom + 220, viewport->height()) << "room below the action items";
    const QPoint at(viewport->width() / 2, cardBottom + 200);
    QWidget *under = viewport->childAt(at);
    ASSERT_NE(under, nullptr);
    bed.page->setFocus();
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(viewport, at));
    ASSERT_TRUE(waitUntil([&] { return mine->coordinator()->focused(); }, 5000))
        << "the press on " << under->metaObject()->className() << " " << under->objectName().toStdString() << " left the keys nowhere";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" for May"));
    EXPECT_TRUE(waitUntil([&] { return MeetingDocumentBed::eval(mine, QStringLiteral("window.vesk.markdown()")).toString() == "Ask about the budget for May"; }, 10000))
        << MeetingDocumentBed::eval(mine, QStringLiteral("window.vesk.markdown()")).toString().toStdString();
}

// Typing at the foot of the meeting's long notes, and of the person's own notes below them,
// keeps the caret in view of the meeting's scrolling document; the user's own scrolling is left
// alone.
TEST(MeetingNotesDocument, TypingAtTheFootOfEitherNotesKeepsTheCaretInView)
{
    MeetingDocumentBed bed;
    ASSERT_TRUE(bed.open());
    QScrollBar *bar = bed.scroll()->verticalScrollBar();
    for (MeetingNotesEditor *notes : {bed.page->notesPane()->summaryEditor(), bed.page->notesPane()->personalNotesEditor()}) {
        SCOPED_TRACE(notes->objectName().toStdString());
        VeskEditor *editor = MeetingDocumentBed::editor(notes);
        bar->setValue(0);
        QWidget *input = bed.focusAtStart(editor);
        ASSERT_NE(input, nullptr);
        QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return bar->value() > 1000 && bed.caretInView(editor); }, 5000))
            << "the caret at the end is out of view at " << bar->value();
        for (int line = 0; line < 10; ++line) {
            QTest::keyClick(input, Qt::Key_Return);
            QTest::keyClicks(input, QStringLiteral("typed line %1").arg(line));
            EXPECT_TRUE(waitUntil([&] { return bed.caretInView(editor); }, 5000)) << "after line " << line;
        }
        EXPECT_TRUE(waitUntil([&] {
            return MeetingDocumentBed::eval(editor, QStringLiteral("window.vesk.markdown()")).toString().endsWith(QStringLiteral("typed line 9"));
        }, 5000));
        // The notes grew with the text: their page still does not scroll itself.
        EXPECT_TRUE(waitUntil([&] { return editor->height() >= MeetingDocumentBed::textHeight(editor); }, 5000));
        EXPECT_TRUE(waitUntil([&] { return MeetingDocumentBed::eval(editor, QStringLiteral("window.scrollY")).toInt() == 0; }, 5000))
            << MeetingDocumentBed::eval(editor, QStringLiteral("window.scrollY")).toInt() << " scrolled, the view " << editor->webView()->height()
            << " high for " << MeetingDocumentBed::textHeight(editor) << ", inner " << MeetingDocumentBed::eval(editor, QStringLiteral("window.innerHeight")).toInt();
    }
    QTest::qWait(500);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QTest::qWait(300);
    EXPECT_EQ(bar->value(), 0);
}

// Each of the meeting's long notes has a web view covering only what the meeting's document
// shows of it, and the text under a point of that view is the paragraph the document lays out
// there, wherever the document is scrolled.
TEST(MeetingNotesDocument, EachNotesViewCoversOnlyTheShownPartOfItsText)
{
    MeetingDocumentBed bed;
    ASSERT_TRUE(bed.open());
    QScrollBar *bar = bed.scroll()->verticalScrollBar();
    QWidget *viewport = bed.scroll()->viewport();
    const int max = bar->maximum();
    for (MeetingNotesEditor *notes : {bed.page->notesPane()->summaryEditor(), bed.page->notesPane()->personalNotesEditor()}) {
        SCOPED_TRACE(notes->objectName().toStdString());
        VeskEditor *editor = MeetingDocumentBed::editor(notes);
        EditorWebView *view = editor->webView();
        ASSERT_GT(MeetingDocumentBed::textHeight(editor), 2 * viewport->height());
        // The first paragraph under a point of the view from `y` down (a point may fall between
        // two): the point, its text, its top in the notes and its height.
        const auto shownAt = [&](int y) {
            return MeetingDocumentBed::eval(editor, QStringLiteral("(() => { const root = document.getElementById('editor');"
                                                                  " for (let y = %1; y < %1 + 60 && y < innerHeight; y += 4) {"
                                                                  " const p = document.elementFromPoint(200, y)?.closest('p'); if (!p) continue;"
                                                                  " const r = p.getBoundingClientRect();"
                                                                  " return [y, p.textContent, r.top - root.getBoundingClientRect().top, r.height]; }"
                                                                  " return []; })()")
                                                       .arg(y))
                .toList();
        };
        int seen = 0;
        for (const int value : {0, max / 4, max / 2 + 37, 3 * max / 4, max}) {
            bar->setValue(value);
            const QRect shown = QRect(editor->mapTo(viewport, QPoint(0, 0)), editor->size()).intersected(viewport->rect());
            if (shown.isEmpty()) {
                // Scrolled out of sight, the view keeps a single line.
                EXPECT_LE(view->height(), 1) << "at " << value;
                continue;
            }
            ++seen;
            EXPECT_EQ(QRect(view->mapTo(viewport, QPoint(0, 0)), view->size()), shown) << "at " << value;
            QVariantList p;
            EXPECT_TRUE(waitUntil([&] {
                p = shownAt(view->height() / 2);
                if (p.size() != 4)
                    return false;
                const int y = p[0].toInt();
                const int top = view->mapFrom(editor, QPoint(0, p[2].toInt())).y();
                return top <= y && y < top + p[3].toInt();
            }, 5000)) << "at " << value << ": " << (p.isEmpty() ? std::string("no paragraph") : p[1].toString().toStdString());
        }
        EXPECT_GE(seen, 2);
        EXPECT_EQ(MeetingDocumentBed::eval(editor, QStringLiteral("window.scrollY")).toInt(), 0);
    }
}

// "More context" on a passage of notes scrolled down their document opens at that passage: the
// page tells the passage's place in its view, which covers only the shown part of the notes.
// Notes asked to take the keyboard have it once their document shows, with no click first.
// The stops Tab goes through in `window`, in order, as Qt's own Tab does: a widget that hands its
// focus to a proxy is not one.
// Tab reads a meeting as it is drawn: the summary, My notes, then the action items (the question
// dock after them is another test's), and goes on to the rest of the window; the notes' web views,
// made late, and the engine's own input widget inside each, made later still as the page loads,
// take the keyboard in their place, by their names.
TEST(MeetingNotesDocument, TabGoesThroughTheMeetingInReadingOrder)
{
    MeetingDocumentBed bed;
    ASSERT_TRUE(bed.open(QStringLiteral("Decided to ship."), QStringLiteral("Ask about the budget")));
    bed.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bed.page.get()));
    MeetingNotesPane *pane = bed.page->notesPane();
    VeskEditor *summary = MeetingDocumentBed::editor(pane->summaryEditor());
    VeskEditor *mine = MeetingDocumentBed::editor(pane->personalNotesEditor());
    auto *card = pane->findChild<MeetingTasksCard *>();
    ASSERT_TRUE(summary && mine && card);
    ASSERT_TRUE(waitUntil([&] { return summary->webView()->focusProxy() && mine->webView()->focusProxy(); }, 10000));
    QCoreApplication::processEvents();
    const auto part = [&](QWidget *w) -> QString {
        if (!w)
            return QStringLiteral("nothing");
        if (summary->isAncestorOf(w))
            return QStringLiteral("summary");
        if (mine->isAncestorOf(w))
            return QStringLiteral("my notes");
        if (card->isAncestorOf(w))
            return QStringLiteral("action items");
        if (bed.page->list()->isAncestorOf(w))
            return QStringLiteral("list");
        return QStringLiteral("other");
    };
    bed.page->list()->setFocus(Qt::TabFocusReason);
    QStringList parts, all;
    for (int i = 0; i < 60; ++i) {
        QWidget *at = QApplication::focusWidget();
        all << part(at) + QLatin1Char(':') + (at ? at->objectName() + QLatin1Char('/') + QString::fromLatin1(at->metaObject()->className()) : QString());
        if (const QString p = part(at); p != QStringLiteral("other") && (parts.isEmpty() || parts.back() != p))
            parts << p;
        if (!at)
            break;
        QTest::keyClick(at, Qt::Key_Tab);
        // The web views hand Tab on once their page has seen it.
        (void)waitUntil([at] { return QApplication::focusWidget() != at; }, 1000);
    }
    // Twice round the window: list, summary, My notes, action items, list, ...
    ASSERT_GE(parts.size(), 5) << all.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(parts.mid(0, 5), (QStringList{QStringLiteral("list"), QStringLiteral("summary"), QStringLiteral("my notes"),
                                            QStringLiteral("action items"), QStringLiteral("list")}))
        << all.join(QLatin1Char(' ')).toStdString();
    // The stop inside each web view is named as its notes.
    for (const auto &[view, name] : {std::pair{summary, Strings::Meeting::notes()}, std::pair{mine, Strings::App::myNotes()}}) {
        QWidget *input = view->webView()->focusProxy();
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(input);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text(QAccessible::Name), name) << input->metaObject()->className();
    }
}

// A meeting's notes editors on a page that is not shown are out of a screen reader's tree: the web
// engine's document inside says it is focused whether shown or not.
TEST(MeetingNotesDocument, HiddenNotesEditorsAreOutOfTheAccessibleTree)
{
    MeetingDocumentBed bed;
    ASSERT_TRUE(bed.open(QStringLiteral("Decided to ship."), QStringLiteral("Ask about the budget")));
    MeetingNotesPane *pane = bed.page->notesPane();
    VeskEditor *summary = MeetingDocumentBed::editor(pane->summaryEditor());
    VeskEditor *mine = MeetingDocumentBed::editor(pane->personalNotesEditor());
    ASSERT_TRUE(summary && mine);
    ASSERT_TRUE(waitUntil([&] { return summary->webView()->focusProxy() && mine->webView()->focusProxy(); }, 10000));
    const auto read = [](VeskEditor *e) { return QAccessible::queryAccessibleInterface(e); };
    for (VeskEditor *e : {summary, mine})
        EXPECT_GT(read(e)->childCount(), 0) << "shown, the editor holds its page";
    bed.page->hide();
    QCoreApplication::processEvents();
    for (VeskEditor *e : {summary, mine}) {
        QAccessibleInterface *hidden = read(e);
        ASSERT_TRUE(hidden);
        EXPECT_EQ(hidden->childCount(), 0);
        EXPECT_FALSE(hidden->state().focused);
    }
    bed.page->show();
    QCoreApplication::processEvents();
    for (VeskEditor *e : {summary, mine})
        EXPECT_GT(read(e)->childCount(), 0) << "shown again, read again";
    // An editor made on a page that was never shown has had no hide to say so.
    MeetingNotesWebEditor unshown;
    ASSERT_TRUE(MeetingDocumentBed::editor(&unshown));
    EXPECT_EQ(read(MeetingDocumentBed::editor(&unshown))->childCount(), 0);
}

TEST(MeetingNotesDocument, NotesThatAskForTheKeyboardTakeItWhenShown)
{
    QWidget window;
    window.resize(800, 500);
    auto *column = new QVBoxLayout(&window);
    auto *notes = new MeetingNotesWebEditor(&window);
    column->addWidget(notes);
    MeetingNotesEditor::Inputs in;
    in.documentID = QStringLiteral("capture:20240501-143005-0A1B2C3D");
    in.placeholder = QStringLiteral("Add your notes…");
    in.saveKind = server::SaveKind::note;
    in.autofocus = true;
    notes->setInputs(in);
    window.show();
    window.activateWindow();
    VeskEditorCoordinator *coordinator = notes->editor()->coordinator();
    ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->contentDocID() == in.documentID; }, 30000));
    EXPECT_TRUE(waitUntil([&] { return coordinator->focused(); }, 10000)) << "the notes never took the keys";
}

TEST(MeetingNotesDocument, MoreContextOpensAtThePassageInScrolledNotes)
{
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.resize(720, 360);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    auto *notes = new MeetingNotesWebEditor(column);
    layout->addWidget(notes);
    layout->addStretch(1);
    scroll.setWidget(column);
    notes->keepCaretIn(&scroll);
    std::optional<QPoint> opened;
    MeetingNotesEditor::Inputs in;
    in.markdown = paragraphs(QStringLiteral("the summary"), 40);
    in.documentID = QStringLiteral("M1");
    in.saveKind = server::SaveKind::meetingNotes;
    in.onCommit = [](QString, QString) {};
    in.onMeetingContext = [&](QString passage, QPoint at) {
        if (!passage.isEmpty())
            opened = at;
    };
    notes->setInputs(in);
    scroll.show();
    VeskEditor *editor = notes->editor();
    ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->ready() && editor->coordinator()->generation() >= 1; }, 30000));
    QScrollBar *bar = scroll.verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 1000; }, 15000)) << bar->maximum();
    bar->setValue(bar->maximum() / 2);
    EditorWebView *view = editor->webView();
    ASSERT_GT(view->y(), 0) << "the view covers the shown part";
    // What the page sends for the paragraph under the middle of its view: the selection's
    // rectangle in the view, and the same passage's foot in the notes.
    QVariantList r;
    ASSERT_TRUE(waitUntil([&] {
        r = MeetingDocumentBed::eval(editor, QStringLiteral("(() => { const v = window.vesk.editor.view; const root = document.getElementById('editor');"
                                                           " const p = document.elementFromPoint(200, %1)?.closest('p'); if (!p) return [];"
                                                           " const from = v.posAtDOM(p, 0), to = from + p.textContent.length;"
                                                           " const a = v.coordsAtPos(from), b = v.coordsAtPos(to);"
                                                           " const anchor = { x: a.left, y: a.top, width: Math.max(1, b.right - a.left), height: Math.max(1, b.bottom - a.top) };"
                                                           " window.webkit.messageHandlers.vesk.postMessage({ type: 'meetingContext', markdown: p.textContent, anchor, gen: window.vesk.generation });"
                                                           " return [Math.round(a.left), Math.round(b.bottom - root.getBoundingClientRect().top)]; })()")
                                                .arg(view->height() / 2))
                .toList();
        return r.size() == 2;
    }, 5000));
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }, 5000));
    EXPECT_EQ(*opened, editor->mapToGlobal(QPoint(r[0].toInt(), r[1].toInt())));
}

} // namespace
} // namespace ostrel::test
