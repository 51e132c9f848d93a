/*
 * Gathers the web-based pages into one set of callbacks: a page factory for the tasks and notes
 * sections, the export of all notes and a factory for the meeting notes editor. The same set
 * either goes straight to the installer or is copied out through a C entry, which also installs
 * the task notes editor first.
 */
#include "Ostrel/AppWeb/WebSectionPages.h"

#include "Ostrel/App/SectionPagesInstall.h"
#include "Ostrel/NotesWeb/MeetingNotesWebEditor.h"
#include "Ostrel/NotesWeb/NotesPage.h"
#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/TasksWeb/TasksSection.h"
#include "Ostrel/TasksWeb/WebTaskNotesEditor.h"
#include "OstrelKit/Notes/NoteCategoryStore.h"
#include "OstrelKit/Sync/OpHub.h"

namespace ostrel {

namespace {

NotesPage::Options notesPageOptions(WindowState *window = nullptr)
{
    NotesPage::Options options;
    options.window = window;
    options.postNotice = [](const QString &title, const QString &body) { OpHub::postNotice(title, body); };
    return options;
}

} // namespace

app::SectionPages notesSectionPages()
{
    app::SectionPages pages;
    pages.make = [](AppSection section, WindowState *window) -> QWidget * {
        if (section == AppSection::tasks)
            return makeTasksSectionPage();
        // A section other than tasks and notes yields nullptr, so the caller must expect to get no
        // page.
        if (section != AppSection::notes)
            return nullptr;
        return new NotesPage(notesPageOptions(window));
    };
    pages.exportAllNotes = [](bool asPlainText, QWidget *window) {
        // The export belongs to no WindowState, so its options carry a null window but still the
        // notice callback.
        NotesPage::exportAll(window, asPlainText, notesPageOptions());
    };
    pages.makeMeetingNotesEditor = [](QWidget *parent) -> MeetingNotesEditor * { return new MeetingNotesWebEditor(parent); };
    return pages;
}

void installNotesSection()
{
    app::installSectionPages(notesSectionPages());
}

} // namespace ostrel

extern "C" void ostrelWebSectionPages(ostrel::app::SectionPages *pages)
{
    // Task details made from now on, on any page, edit their notes in the editor.
    ostrel::WebTaskNotesEditor::install();
    *pages = ostrel::notesSectionPages();
}
