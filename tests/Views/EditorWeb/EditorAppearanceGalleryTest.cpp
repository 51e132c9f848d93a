// The notes page and the meeting notes in the real editor page, in every appearance, to PNG files
// in the gallery folder: the text is drawn in the appearance's own colour, high contrast included,
// and an editor already on screen follows a change of appearance.

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/EditorState.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/NotesWeb/MeetingNotesWebEditor.h"
#include "Ostrel/NotesWeb/NotesPage.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/support/EventLoopWait.h"
#include "tests/Views/Notes/NotesFakeService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// The environment variable wins over the folder compiled in. An empty variable counts as unset,
// since qgetenv returns an empty array for both.
QString appearanceGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// Runs the script in the editor's page and holds the test until its result is back, so the callers
// can compare colours as plain values.
QVariant pageEval(VeskEditor *editor, const QString &script)
{
    return runTask(editor->webView()->pageView()->evaluateAwaited(script));
}

// The colour of the first paragraph, and the appearance's text colour as the same engine writes it.
QString paragraphColor(VeskEditor *editor)
{
    return pageEval(editor, QStringLiteral("getComputedStyle(document.querySelector('.ProseMirror p')).color")).toString();
}

// The token is put through a throwaway div because getComputedStyle rewrites colours in one
// notation: "#ff0000" reads back as "rgb(255, 0, 0)". That makes the result comparable as text
// with paragraphColor, whatever notation the theme uses.
QString expectedTextColor(VeskEditor *editor, const Appearance &appearance)
{
    const QString token = EditorTheme::colorTokens(appearance.dark, appearance.highContrast, false).value(QStringLiteral("text"));
    // The div has to be in the document, as a detached element has no computed colour. It is
    // removed before the return, so the page is unchanged for later queries and pictures, and the
    // function wrapper keeps the names out of the page's globals.
    const QString script = QStringLiteral("(() => { const d = document.createElement('div'); d.style.color = '%1'; "
                                          "document.body.appendChild(d); const c = getComputedStyle(d).color; d.remove(); return c; })()")
                               .arg(token);
    return pageEval(editor, script).toString();
}

bool waitForPage(VeskEditor *editor)
{
    VeskEditorCoordinator *coordinator = editor->coordinator();
    // Gives up after 30 seconds. The result is taken before the pause for painting, so it tells
    // only whether the coordinator was ready with a generation of at least 1.
    const bool ready = waitUntil([&] { return coordinator->ready() && coordinator->generation() >= 1; }, 30000);
    // Once the engine has painted the page.
    QTest::qWait(500);
    return ready;
}

// Holds the process-wide appearance override for a scope and clears it at the end, also when an
// ASSERT leaves the test early. The application palette is not put back; it stays as last pinned.
struct Pinned {
    explicit Pinned(const Appearance &appearance) { pin(appearance); }
    ~Pinned() { AppearanceMonitor::shared().setOverride(std::nullopt); }
    // Static, so a test can switch appearance midway while its existing Pinned still does the
    // clearing.
    static void pin(const Appearance &appearance)
    {
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
    }
};

MeetingNotesEditor::Inputs meetingNotes()
{
    MeetingNotesEditor::Inputs in;
    in.markdown = QStringLiteral("Agenda for the weekly planning with the regional leads.\n\n- [ ] Numbers from Lena\n- [x] Book the room");
    in.documentID = QStringLiteral("M1");
    in.placeholder = QStringLiteral("Edit meeting notes…");
    in.saveKind = server::SaveKind::meetingNotes;
    return in;
}

} // namespace

TEST(Gallery, NotesAndMeetingNotesInTheWebEditorInEveryAppearance)
{
    QDir dir(appearanceGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    TempFolder folder;
    // Lives in the temporary folder, away from real settings, and is declared outside the loop
    // because each page's backend holds a pointer to it.
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotesFakeService service;
    NoteOut note = NotesFakeService::note(QStringLiteral("n1"), QStringLiteral("Board preparation"), 1000);
    // The heading is no p element, so paragraphColor reads the "Start with" paragraph; the one in
    // the quote comes later in the document.
    note.bodyMD = QStringLiteral("# Board preparation\n\nStart with the **headline figures**, then one section per region.\n\n"
                                 "> Ask Ana whether the forecast changed.");
    service.add(note);
    for (const Appearance &appearance : Appearance::all()) {
        // Declared before the two inner blocks, so each editor is created and destroyed while its
        // appearance is still pinned.
        Pinned pinned(appearance);
        const std::string name = appearance.name().toStdString();
        {
            NotesPage::Options options;
            options.backend = service.backend();
            options.backend.defaults = &defaults;
            options.backend.isUnlocked = [](const QString &) { return false; };
            NotesPage page(std::move(options));
            page.resize(1200, 720);
            page.show();
            // The notes are loaded before the selection, so that "n1" is in the model when it is
            // selected.
            runTask(page.model().loadNotes());
            page.model().setSelection(QStringLiteral("n1"));
            ASSERT_TRUE(waitForPage(page.editor())) << name;
            EXPECT_EQ(paragraphColor(page.editor()), expectedTextColor(page.editor(), appearance)) << "notes page, " << name;
            EXPECT_EQ(page.editor()->webView()->pageView()->highContrastAppearance(), appearance.highContrast) << name;
            ASSERT_TRUE(page.grab().save(dir.filePath(QStringLiteral("notes-web-editor-%1.png").arg(appearance.name()))));
        }
        {
            MeetingNotesWebEditor notes;
            notes.resize(720, 360);
            notes.setAutoFillBackground(true);
            notes.setInputs(meetingNotes());
            notes.show();
            ASSERT_TRUE(waitForPage(notes.editor())) << name;
            EXPECT_EQ(paragraphColor(notes.editor()), expectedTextColor(notes.editor(), appearance)) << "meeting notes, " << name;
            ASSERT_TRUE(notes.grab().save(dir.filePath(QStringLiteral("meeting-notes-web-editor-%1.png").arg(appearance.name()))));
        }
    }
}

// An editor on screen takes a new appearance at once, without its host giving new inputs.
TEST(Gallery, AnEditorOnScreenFollowsTheAppearance)
{
    Pinned pinned(Appearance::light());
    MeetingNotesWebEditor notes;
    notes.resize(720, 360);
    notes.setInputs(meetingNotes());
    notes.show();
    ASSERT_TRUE(waitForPage(notes.editor()));
    const Appearance darkHigh = Appearance::named(true, true);
    // Both colours can be read before the switch, because expectedTextColor works from the
    // appearance it is given and not from the page's current theme.
    const QString light = expectedTextColor(notes.editor(), Appearance::light());
    const QString dark = expectedTextColor(notes.editor(), darkHigh);
    // With equal colours the wait below would succeed at once and prove nothing.
    ASSERT_NE(light, dark);
    EXPECT_EQ(paragraphColor(notes.editor()), light);
    Pinned::pin(darkHigh);
    // Polled, since the change may reach the page only after some turns of the event loop. The
    // colour in the message is read only on failure, so it shows what the page had after the wait.
    EXPECT_TRUE(waitUntil([&] { return paragraphColor(notes.editor()) == dark; }, 10000)) << paragraphColor(notes.editor()).toStdString();
    EXPECT_TRUE(notes.editor()->webView()->pageView()->highContrastAppearance());
}

} // namespace ostrel::test
