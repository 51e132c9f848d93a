#include "Ostrel/App/WindowState.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/Meetings/MeetingsPage.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/NotesWeb/MeetingNotesWebEditor.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Meetings/MeetingChatArchive.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"
#include "tests/support/TempFolder.h"

#include <QtTest/QTest>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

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
    bool open()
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
        content.notes = paragraphs(QStringLiteral("the summary"), 50);
        content.personalNotes = paragraphs(QStringLiteral("my notes"), 50);
        fetches.back().second(content, nullptr);
        return QTest::qWaitFor([&] {
            for (VeskEditor *e : {editor(page->summaryEditor()), editor(page->personalNotesEditor())})
                if (!e || !e->isVisible() || !e->coordinator()->ready() || e->coordinator()->generation() < 1 || e->height() < textHeight(e) || textHeight(e) < 1000)
                    return false;
            return scroll() && scroll()->verticalScrollBar()->maximum() > 2000;
        }, 30000) && (QTest::qWait(100), true);
    }
    static VeskEditor *editor(MeetingNotesEditor *notes)
    {
        auto *rich = qobject_cast<MeetingNotesWebEditor *>(notes);
        return rich ? rich->editor() : nullptr;
    }
    static QVariant eval(VeskEditor *e, const QString &script) { return runTask(e->webView()->pageView()->evaluateAwaited(script)); }
    static int textHeight(VeskEditor *e) { return eval(e, QStringLiteral("document.scrollingElement.scrollHeight")).toInt(); }
    QScrollArea *scroll() const
    {
        for (QScrollArea *area : page->findChildren<QScrollArea *>(QStringLiteral("meetings.review.scroll")))
            if (area->isAncestorOf(page->summaryEditor()))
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return e->coordinator()->focused(); }, 10000));
        return e->webView()->focusProxy();
    }
};

// Typing at the foot of the meeting's long notes, and of the person's own notes below them,
// keeps the caret in view of the meeting's scrolling document; the user's own scrolling is left
// alone.
TEST(MeetingNotesDocument, TypingAtTheFootOfEitherNotesKeepsTheCaretInView)
{
    MeetingDocumentBed bed;
    ASSERT_TRUE(bed.open());
    QScrollBar *bar = bed.scroll()->verticalScrollBar();
    for (MeetingNotesEditor *notes : {bed.page->summaryEditor(), bed.page->personalNotesEditor()}) {
        SCOPED_TRACE(notes->objectName().toStdString());
        VeskEditor *editor = MeetingDocumentBed::editor(notes);
        bar->setValue(0);
        QWidget *input = bed.focusAtStart(editor);
        ASSERT_NE(input, nullptr);
        QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() > 1000 && bed.caretInView(editor); }, 5000))
            << "the caret at the end is out of view at " << bar->value();
        for (int line = 0; line < 10; ++line) {
            QTest::keyClick(input, Qt::Key_Return);
            QTest::keyClicks(input, QStringLiteral("typed line %1").arg(line));
            EXPECT_TRUE(QTest::qWaitFor([&] { return bed.caretInView(editor); }, 5000)) << "after line " << line;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return MeetingDocumentBed::eval(editor, QStringLiteral("window.vesk.markdown()")).toString().endsWith(QStringLiteral("typed line 9"));
        }, 5000));
        // The notes grew with the text: their page still does not scroll itself.
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->height() >= MeetingDocumentBed::textHeight(editor); }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return MeetingDocumentBed::eval(editor, QStringLiteral("window.scrollY")).toInt() == 0; }, 5000))
            << MeetingDocumentBed::eval(editor, QStringLiteral("window.scrollY")).toInt() << " scrolled, the view " << editor->webView()->height()
            << " high for " << MeetingDocumentBed::textHeight(editor) << ", inner " << MeetingDocumentBed::eval(editor, QStringLiteral("window.innerHeight")).toInt();
    }
    QTest::qWait(500);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QTest::qWait(300);
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
} // namespace ostrel::test
