#include "Ostrel/Notes/NoteFileExport.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Notes/NoteExport.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QDir>

namespace ostrel::NoteFileExport {

QString suggestedName(const QString &storedTitle, const QString &body, const QString &extension)
{
    const QString shown = NoteTitle::from(body);
    return NoteExport::fileStem(shown.isEmpty() ? storedTitle : shown) + QLatin1Char('.') + extension;
}

QString contents(const QString &markdown, const std::vector<QString> &tags, bool asPlainText)
{
    return asPlainText ? NoteExport::plainText(markdown) : NoteExport::markdown(markdown, tags);
}

void writeNote(const QString &path, const QString &markdown, const std::vector<QString> &tags, bool asPlainText)
{
    writeFileAtomically(path, contents(markdown, tags, asPlainText).toUtf8(), 0600);
}

QCoro::Task<Outcome> exportAll(QString folder, bool asPlainText, Sources sources)
{
    Outcome outcome;
    std::vector<NoteOut> notes;
    try {
        notes = co_await sources.listNotes();
    } catch (...) {
        if (sources.reportFailure)
            sources.reportFailure(std::current_exception());
        notes = sources.cachedList ? sources.cachedList().value_or(std::vector<NoteOut>{}) : std::vector<NoteOut>{};
    }
    if (notes.empty()) {
        const auto &notice = Strings::App::noNotesToExport();
        outcome.title = notice.title;
        outcome.body = notice.body;
        co_return outcome;
    }
    QSet<QString> taken;
    for (const QString &entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        taken.insert(entry.toLower());
    const QString extension = asPlainText ? QStringLiteral("txt") : QStringLiteral("md");
    for (const NoteOut &note : notes) {
        if (note.locked && !(sources.isUnlocked && sources.isUnlocked(note.id))) {
            ++outcome.skipped;
            continue;
        }
        std::optional<QString> markdown = sources.pendingContent ? sources.pendingContent(note.id) : std::nullopt;
        if (!markdown) {
            try {
                markdown = (co_await sources.fetchNote(note.id)).bodyMD;
            } catch (const std::exception &) {
                // `markdown` stays empty: the cached copy is tried, else the note counts as failed
            }
        }
        if (!markdown && sources.cachedNote)
            if (const auto cached = sources.cachedNote(note.id))
                markdown = cached->bodyMD;
        if (!markdown) {
            ++outcome.failed;
            continue;
        }
        const QString name = NoteExport::uniqueFileName(note.displayTitle(), extension, taken);
        try {
            writeNote(QDir(folder).filePath(name), *markdown, note.tags, asPlainText);
            ++outcome.exported;
        } catch (...) {
            if (sources.reportFailure)
                sources.reportFailure(std::current_exception());
            ++outcome.failed;
        }
    }
    outcome.title = QStringLiteral("Exported %1 note%2").arg(outcome.exported).arg(outcome.exported == 1 ? "" : "s");
    QStringList sentences;
    if (outcome.skipped > 0)
        sentences << Strings::Notes::lockedNotesSkippedText(outcome.skipped);
    if (outcome.failed > 0)
        sentences << Strings::Notes::exportFailedText(outcome.failed);
    outcome.body = sentences.isEmpty() ? folder : sentences.join(QLatin1Char(' '));
    co_return outcome;
}

} // namespace ostrel::NoteFileExport
