#include "Ostrel/Notes/NoteNotices.h"

#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/Log.h"

namespace ostrel {

NoteNotices::NoteNotices(Host host) : m_host(std::move(host)) {}

void NoteNotices::setNotice(std::optional<DetailNotice> notice)
{
    if (notice == m_notice)
        return;
    m_notice = std::move(notice);
    m_host.changed();
}

void NoteNotices::dismissNotice()
{
    setNotice(std::nullopt);
}

void NoteNotices::reportNoteError(const QString &prefix, const std::exception_ptr &error)
{
    // Callers that stay silent on a cancellation test before they call.
    QString description;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        description = FriendlyError::localizedDescription(e);
    } catch (...) {
        // not a std::exception: logged and shown below without a description
    }
    qCCritical(Log::app()).noquote() << "Notes:" << prefix << description;
    // The raw text is kept only where the friendly message says nothing specific.
    const std::optional<QString> detail = FriendlyError::shouldShowRawText(description) ? std::optional<QString>(description)
                                                                                        : std::nullopt;
    setNotice(DetailNotice{DetailNotice::Tone::failure, prefix + QLatin1Char(' ') + FriendlyError::message(error), detail});
}

void NoteNotices::dismissConflict()
{
    if (!m_conflict)
        return;
    m_conflict.reset();
    m_host.changed();
}

void NoteNotices::openConflictCopy()
{
    if (m_conflict)
        m_host.openNote(m_conflict->copyID);
}

void NoteNotices::documentConflicted(const QVariantMap &info)
{
    // Only a note's conflict, named by a text id; any other notice is none of the page's.
    const QVariant kind = info.value(QStringLiteral("kind"));
    const QVariant noteID = info.value(QStringLiteral("id"));
    if (kind.typeId() != QMetaType::QString || kind.toString() != QLatin1String("note") || noteID.typeId() != QMetaType::QString)
        return;
    m_host.loadNotes();
    const QString id = noteID.toString();
    if (m_host.selection() != id)
        return;
    const QString copy = info.value(QStringLiteral("copyID")).toString();
    if (copy.isEmpty())
        m_conflict.reset();
    else
        m_conflict = NoteConflict{copy, info.value(QStringLiteral("copyTitle")).toString()};
    m_host.reopen();
    m_host.changed();
}

void NoteNotices::dropNotice(const QString &message)
{
    if (m_notice && m_notice->message == message)
        m_notice.reset();
}

void NoteNotices::dropFailure()
{
    if (m_notice && m_notice->tone == DetailNotice::Tone::failure)
        m_notice.reset();
}

void NoteNotices::clear()
{
    m_conflict.reset();
    m_notice.reset();
}

} // namespace ostrel
