/*
 * Each call reads or writes the user defaults directly, with no copy held here. Without defaults
 * the getters give their fallback values, and the setters store nothing but still tell the host.
 */
#include "Ostrel/Notes/NotesListSettings.h"

#include "OstrelKit/Base/UserDefaults.h"

namespace ostrel {

namespace {

const QString kSortKey = QStringLiteral("notesSort");
const QString kPinnedFirstKey = QStringLiteral("notesPinnedFirst");
const QString kShowPreviewKey = QStringLiteral("notesShowPreview");

} // namespace

NotesListSettings::NotesListSettings(const NotesBackend &backend, Host host) : m_backend(backend), m_host(std::move(host)) {}

QString NotesListSettings::sortRaw() const
{
    const QString raw = m_backend.defaults ? m_backend.defaults->string(kSortKey).value_or(QString()) : QString();
    // Reading narrows the value, since `setSortRaw` stores whatever it is given: `title` comes
    // back as `title`, while a missing or unknown value comes back as `updated`.
    return raw == QLatin1String("created") || raw == QLatin1String("title") ? raw : QStringLiteral("updated");
}

void NotesListSettings::setSortRaw(const QString &raw)
{
    if (m_backend.defaults)
        m_backend.defaults->set(kSortKey, raw);
    // Runs after the store and before `changed`, so a held order is let go before the general
    // change is heard.
    if (m_host.sortChanged)
        m_host.sortChanged();
    m_host.changed();
}

bool NotesListSettings::pinnedFirst() const
{
    return m_backend.defaults ? m_backend.defaults->boolValue(kPinnedFirstKey).value_or(true) : true;
}

void NotesListSettings::setPinnedFirst(bool on)
{
    if (m_backend.defaults)
        m_backend.defaults->set(kPinnedFirstKey, on);
    m_host.changed();
}

bool NotesListSettings::showPreview() const
{
    return m_backend.defaults ? m_backend.defaults->boolValue(kShowPreviewKey).value_or(true) : true;
}

void NotesListSettings::setShowPreview(bool on)
{
    if (m_backend.defaults)
        m_backend.defaults->set(kShowPreviewKey, on);
    m_host.changed();
}

} // namespace ostrel
