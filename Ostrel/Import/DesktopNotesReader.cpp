#include "Ostrel/Import/DesktopNotesReader.h"

#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Import/ImportCSV.h"

#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <QtCore/QXmlStreamReader>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusInterface>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusReply>

#include <algorithm>
#include <map>

namespace ostrel::DesktopNotesReader {

namespace {

const QString service = QStringLiteral("org.gnome.Gnote");
const QString path = QStringLiteral("/org/gnome/Gnote/RemoteControl");
const QString interfaceName = QStringLiteral("org.gnome.Gnote.RemoteControl");
const QString unfiled = Strings::App::unfiledNotes();
// Gnote may take a while to start on first activation; once it answers, a note's call that
// takes seconds means it is stuck.
constexpr int timeoutMs = 25000;
constexpr int noteTimeoutMs = 2000;
constexpr int readyMs = 10000;
// As many as the file reader takes files.
constexpr qsizetype maximumNotes = 5000;

[[noreturn]] void unavailable()
{
    throw ImportCSV::Failure(Strings::App::gnoteDidntAnswer());
}

struct Note {
    QString uri;
    QString notebook;
    // From the listing: the title a note keeps when its own reading gets no answer.
    QString title;
};

struct NoteFile {
    QString title;
    QStringList tags;
};

// The <title> and the <tag> texts of a note file's <tags>; nothing when the file will not read
// (a DTD included).
NoteFile writtenFile(const QString &xml)
{
    QXmlStreamReader reader(xml);
    NoteFile file;
    bool inTags = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            return {};
        if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("tags"))
            inTags = true;
        else if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("tags"))
            inTags = false;
        else if (token == QXmlStreamReader::StartElement && inTags && reader.name() == QLatin1String("tag"))
            file.tags << reader.readElementText().trimmed();
        else if (token == QXmlStreamReader::StartElement && !inTags && reader.name() == QLatin1String("title"))
            file.title = reader.readElementText();
    }
    if (reader.hasError())
        return {};
    return file;
}

class Remote {
public:
    Remote(const QDBusConnection &bus, const CancellationToken &cancel) : m_bus(bus), m_cancel(cancel)
    {
        if (!m_bus.isConnected())
            unavailable();
    }

    // A call left unanswered ends the read unless `stallEnds` is off; then stalled() says so.
    template <typename T>
    std::optional<T> call(const QString &method, const QVariantList &arguments = {}, bool first = false, bool stallEnds = true)
    {
        m_stalled = false;
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interfaceName, method);
        message.setArguments(arguments);
        const int timeout = first ? timeoutMs : noteTimeoutMs;
        QDBusMessage answer = send(message, timeout);
        // D-Bus activation answers once Gnote owns its name; its remote control is there a moment later.
        const QDeadlineTimer ready(first ? readyMs : 0);
        while (first && answer.type() == QDBusMessage::ErrorMessage && !ready.hasExpired()
               && (answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
                   || answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))) {
            QThread::msleep(100);
            m_cancel.throwIfCancelled();
            answer = send(message, timeout);
        }
        if (answer.type() == QDBusMessage::ErrorMessage && (answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                                                            answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"))) {
            if (stallEnds)
                unavailable();
            m_stalled = true;
            return std::nullopt;
        }
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
            return std::nullopt;
        const QVariant value = answer.arguments().constFirst();
        if (!value.canConvert<T>())
            return std::nullopt;
        return value.value<T>();
    }

    std::vector<Note> notes()
    {
        const auto uris = call<QStringList>(QStringLiteral("ListAllNotes"), {}, true);
        if (!uris)
            unavailable();
        if (uris->size() > maximumNotes)
            throw ImportCSV::Failure(Strings::App::gnoteHoldsTooManyNotes());
        std::vector<Note> out;
        for (const QString &uri : *uris) {
            m_cancel.throwIfCancelled();
            // Gnote answers tags lower-cased; the note's own file keeps the notebook's name as written.
            QStringList tags = call<QStringList>(QStringLiteral("GetTagsForNote"), {uri}).value_or(QStringList{});
            NoteFile written;
            if (const auto file = call<QString>(QStringLiteral("GetNoteCompleteXml"), {uri}))
                written = writtenFile(*file);
            if (!written.tags.isEmpty())
                tags = written.tags;
            // Templates are notes of the app's own, not the user's.
            if (tags.contains(QStringLiteral("system:template")))
                continue;
            out.push_back({uri, DesktopNoteConversion::notebook(tags), written.title});
        }
        return out;
    }

    bool stalled() const { return m_stalled; }

private:
    // The call waits for its answer, looking at the cancellation meanwhile: a stalled Gnote holds
    // a cancelled import no longer than a few milliseconds.
    QDBusMessage send(const QDBusMessage &message, int timeout)
    {
        QDBusPendingCall pending = m_bus.asyncCall(message, timeout);
        unsigned long pause = 50;
        while (!pending.isFinished()) {
            if (m_cancel.isCancelled())
                throw CancelledError();
            QThread::usleep(pause);
            pause = std::min(pause * 2, 20'000ul);
        }
        return pending.reply();
    }

    QDBusConnection m_bus;
    CancellationToken m_cancel;
    bool m_stalled = false;
};

// Unfiled notes last; notebooks by title, then id, as plain text (no locale rules), as the task
// lists are.
void sortNotebooks(std::vector<DesktopNotebook> &notebooks)
{
    std::stable_sort(notebooks.begin(), notebooks.end(), [](const auto &a, const auto &b) {
        if (a.id.isEmpty() != b.id.isEmpty())
            return b.id.isEmpty();
        const auto key = [](const DesktopNotebook &n) {
            return std::pair(n.title.normalized(QString::NormalizationForm_C).toUcs4(), n.id.normalized(QString::NormalizationForm_C).toUcs4());
        };
        return key(a) < key(b);
    });
}

DesktopNotebook notebookOf(const QString &id) { return {id, id.isEmpty() ? unfiled : id}; }

std::optional<QDateTime> date(std::optional<qlonglong> seconds)
{
    if (!seconds || *seconds <= 0)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
}

} // namespace

std::vector<DesktopNotebook> notebooks(const QDBusConnection &bus)
{
    Remote remote(bus, {});
    std::map<QString, int> counts;
    for (const Note &note : remote.notes())
        ++counts[note.notebook];
    std::vector<DesktopNotebook> out;
    for (const auto &[name, count] : counts)
        out.push_back(notebookOf(name));
    sortNotebooks(out);
    return out;
}

ImportDraft read(const QSet<QString> &notebookIDs, const QDBusConnection &bus, const CancellationToken &cancel)
{
    cancel.throwIfCancelled();
    Remote remote(bus, cancel);
    // The chosen notebooks one after another, in the order the choice lists them; each one's notes
    // in Gnote's order.
    std::map<QString, std::vector<Note>> byNotebook;
    for (Note &note : remote.notes())
        if (notebookIDs.contains(note.notebook))
            byNotebook[note.notebook].push_back(std::move(note));
    std::vector<DesktopNotebook> chosen;
    for (const auto &[id, notes] : byNotebook)
        chosen.push_back(notebookOf(id));
    sortNotebooks(chosen);

    std::vector<ImportCandidate> candidates;
    for (const DesktopNotebook &notebook : chosen) {
        for (const Note &note : byNotebook[notebook.id]) {
            // Each note is several blocking calls: a cancelled read asks for no more.
            cancel.throwIfCancelled();
            DesktopNoteSnapshot snapshot;
            snapshot.id = note.uri;
            snapshot.title = remote.call<QString>(QStringLiteral("GetNoteTitle"), {note.uri}, false, false).value_or(QString());
            std::optional<QString> xml;
            if (!remote.stalled())
                xml = remote.call<QString>(QStringLiteral("GetNoteContentsXml"), {note.uri}, false, false);
            if (!remote.stalled())
                snapshot.created = date(remote.call<qlonglong>(QStringLiteral("GetNoteCreateDate"), {note.uri}, false, false));
            if (!remote.stalled())
                snapshot.updated = date(remote.call<qlonglong>(QStringLiteral("GetNoteChangeDate"), {note.uri}, false, false));
            if (remote.stalled()) {
                // Gnote did not answer for this note: it comes as its listed title alone, and the
                // read goes on with the next one.
                snapshot = DesktopNoteSnapshot();
                snapshot.id = note.uri;
                snapshot.title = note.title;
                snapshot.unreadable = true;
            } else {
                snapshot.xml = xml.value_or(QString());
                snapshot.unreadable = !xml;
            }
            candidates.push_back(DesktopNoteConversion::candidate(snapshot, notebook));
        }
    }
    if (candidates.empty())
        throw ImportCSV::Failure(Strings::App::noItemsWereFoundIn());
    return ImportDraft::make(Strings::App::importSourceTitle(GuidedImportSource::notes), std::move(candidates));
}

} // namespace ostrel::DesktopNotesReader
