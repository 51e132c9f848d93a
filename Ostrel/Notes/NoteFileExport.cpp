/*
 * Writes notes out as files, either one note to a given path or the whole list into a folder.
 * exportAll gathers the list, page by page when the first read succeeds and from the cache when it
 * throws, then takes a note's text from pending content, the service or the cached copy, in that
 * order. For Markdown the text goes through withPictures, which saves the pictures and rewrites
 * their links, before writeNote formats and stores it. The notes are handled one after another in
 * a single coroutine, so the names already taken and the running counts belong to it alone. A note
 * that cannot be read or written adds to a count in the outcome and the loop goes on.
 */
#include "Ostrel/Notes/NoteFileExport.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Media/ImageRefs.h"
#include "OstrelKit/Navigation/ListPages.h"
#include "OstrelKit/Notes/NoteExport.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

namespace ostrel::NoteFileExport {

// The extension comes without its dot: "md" gives the stem followed by ".md".
QString suggestedName(const QString &storedTitle, const QString &body, const QString &extension)
{
    const QString shown = NoteTitle::from(body);
    return NoteExport::fileStem(shown.isEmpty() ? storedTitle : shown) + QLatin1Char('.') + extension;
}

// The tags reach the Markdown form only; plain text is made from the note's text alone.
QString contents(const QString &markdown, const std::vector<QString> &tags, bool asPlainText)
{
    return asPlainText ? NoteExport::plainText(markdown) : NoteExport::markdown(markdown, tags);
}

void writeNote(const QString &path, const QString &markdown, const std::vector<QString> &tags, bool asPlainText)
{
    // Mode 0600 lets the owner alone read and write the file. An exception from the write passes
    // through to the caller, and exportAll counts it as a failed note.
    writeFileAtomically(path, contents(markdown, tags, asPlainText).toUtf8(), 0600);
}

QCoro::Task<WithPictures> withPictures(QString markdown, QString folder, PictureFetch fetch)
{
    // Group 1 is the address alone: it ends at white space or the closing parenthesis, so a title
    // after the address stays in the text when the address is replaced.
    static const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\((ostrel-remote://[^)\\s]+)"));
    WithPictures out{markdown, 0};
    std::vector<QRegularExpressionMatch> matches;
    for (auto it = picture.globalMatch(markdown); it.hasNext();)
        matches.push_back(it.next());
    const QString attachments = QDir(folder).filePath(QStringLiteral("attachments"));
    // Remembers by key whether the picture is in place, so one shown twice is fetched once and a
    // failed one is not tried again. The count is by reference, though: a failed picture shown
    // twice adds 2 to `missing`.
    std::map<QString, bool> written;
    // Goes from the last match to the first because the positions were taken in the unchanged
    // text. With matches at 10 and 50, replacing the one at 50 first leaves position 10 valid; the
    // other way round, a shorter link at 10 would shift the second.
    for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
        const std::optional<QString> key = ImageRefs::remoteKey(m->captured(1));
        // A checked key names no folder outside: its last segment is a plain file name.
        const QString name = key ? key->section(QLatin1Char('/'), -1) : QString();
        if (name.isEmpty()) {
            ++out.missing;
            continue;
        }
        auto done = written.find(*key);
        if (done == written.end()) {
            // A file of that name already in "attachments" is used without a fetch. With no fetch
            // function, such files are the only pictures that get linked.
            bool ok = QFileInfo::exists(QDir(attachments).filePath(name));
            if (!ok && fetch) {
                if (const std::optional<QByteArray> bytes = co_await fetch(*key)) {
                    // A folder or file that cannot be written makes this picture missing; the note
                    // itself is still exported.
                    try {
                        QDir().mkpath(attachments);
                        writeFileAtomically(QDir(attachments).filePath(name), *bytes, 0600);
                        ok = true;
                    } catch (const std::exception &) {
                        ok = false;
                    }
                }
            }
            done = written.emplace(*key, ok).first;
        }
        if (!done->second) {
            ++out.missing;
            continue;
        }
        out.markdown.replace(m->capturedStart(1), m->capturedLength(1), QStringLiteral("attachments/") + name);
    }
    co_return out;
}

QCoro::Task<Outcome> exportAll(QString folder, bool asPlainText, Sources sources)
{
    Outcome outcome;
    std::vector<NoteOut> notes;
    // Stays false when the first page throws. The cached list then stands in, and no further pages
    // are asked for.
    bool listed = false;
    try {
        notes = co_await sources.listNotes();
        listed = true;
    } catch (...) {
        if (sources.reportFailure)
            sources.reportFailure(std::current_exception());
        notes = sources.cachedList ? sources.cachedList().value_or(std::vector<NoteOut>{}) : std::vector<NoteOut>{};
    }
    // "All notes" is every page, not the first one. A page that fails is reported and the notes
    // read by then are exported.
    if (listed && sources.listPage) {
        // Paging looks at unpinned notes only, as the cursor is the oldest unpinned note.
        const auto unpinned = [](const NoteOut &n) { return !n.pinned; };
        const auto key = [](const NoteOut &n) { return n.updatedAtRaw; };
        const auto id = [](const NoteOut &n) { return n.id; };
        // The latest page alone, not the merged list: whether it is full decides if another is
        // asked for.
        std::vector<NoteOut> last = notes;
        QSet<QString> asked;
        while (ListPages::isFull(last, unpinned)) {
            const auto next = ListPages::cursor(last, unpinned, key, id);
            // No cursor, or one asked for before (the same page again): nothing further to read.
            if (!next || asked.contains(next->first + QChar(0) + next->second))
                break;
            // The zero character keeps the two parts apart: without it "a" with "bc" and "ab" with
            // "c" would be the same entry, and the loop could stop early.
            asked.insert(next->first + QChar(0) + next->second);
            try {
                last = co_await sources.listPage(next->first, next->second);
            } catch (...) {
                if (sources.reportFailure)
                    sources.reportFailure(std::current_exception());
                break;
            }
            notes = ListPages::merge(last, std::move(notes), id);
        }
    }
    if (notes.empty()) {
        const auto &notice = Strings::App::noNotesToExport();
        outcome.title = notice.title;
        outcome.body = notice.body;
        co_return outcome;
    }
    // Names already in the folder, hidden ones included, are reserved before the first note is
    // named. They are held in lower case, so Plan.md and plan.md are one entry.
    QSet<QString> taken;
    for (const QString &entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        taken.insert(entry.toLower());
    const QString extension = asPlainText ? QStringLiteral("txt") : QStringLiteral("md");
    for (const NoteOut &note : notes) {
        // Without an isUnlocked function a locked note is skipped.
        if (note.locked && !(sources.isUnlocked && sources.isUnlocked(note.id))) {
            ++outcome.skipped;
            continue;
        }
        // Pending content wins and saves the request. An empty string still counts as content;
        // only a missing value leads on to the service.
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
        // Plain text skips this step, so it copies no pictures and counts none as missing.
        if (!asPlainText) {
            WithPictures shown = co_await withPictures(*markdown, folder, sources.fetchPicture);
            markdown = std::move(shown.markdown);
            outcome.missingPictures += shown.missing;
        }
        try {
            writeNote(QDir(folder).filePath(name), *markdown, note.tags, asPlainText);
            ++outcome.exported;
        } catch (...) {
            if (sources.reportFailure)
                sources.reportFailure(std::current_exception());
            ++outcome.failed;
        }
    }
    // 1 gives "Exported 1 note", while 0 and 2 give "notes".
    outcome.title = QStringLiteral("Exported %1 note%2").arg(outcome.exported).arg(outcome.exported == 1 ? "" : "s");
    QStringList sentences;
    if (outcome.skipped > 0)
        sentences << Strings::Notes::lockedNotesSkippedText(outcome.skipped);
    if (outcome.failed > 0)
        sentences << Strings::Notes::exportFailedText(outcome.failed);
    if (outcome.missingPictures > 0)
        sentences << Strings::Notes::picturesNotSavedText(outcome.missingPictures);
    // With nothing skipped, failed or missing, the body names the folder instead.
    outcome.body = sentences.isEmpty() ? folder : sentences.join(QLatin1Char(' '));
    co_return outcome;
}

} // namespace ostrel::NoteFileExport
