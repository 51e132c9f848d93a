#pragma once

// The palette's recent choices, newest first, kept per account in the user defaults.

#include "Ostrel/QuickOpen/QuickOpenItem.h"

#include <QtCore/QObject>

#include <map>

namespace ostrel {

class UserDefaults;

class QuickOpenRecents {
public:
    struct Reference {
        enum class Kind { note, meeting, task, calendar, setting };
        QString id;
        Kind kind = Kind::note;
        std::optional<QUuid> occurrenceID;
        std::optional<std::int64_t> listID;

        static Reference of(const QuickOpenItem &item);
        static QString rawValue(Kind kind);
        // A meeting and the calendar event of one occurrence share a key.
        QString identityKey() const;
        friend bool operator==(const Reference &, const Reference &) = default;
    };

    static constexpr int kLimit = 6;
    static QString storageKey(const QString &scope);

    explicit QuickOpenRecents(UserDefaults &defaults) : m_defaults(defaults) {}

    void record(const QuickOpenItem &item, const std::optional<QString> &scope);
    std::vector<Reference> references(const std::optional<QString> &scope) const;
    void clear(const std::optional<QString> &scope);

    static std::vector<QuickOpenItem> resolve(const std::vector<Reference> &references,
                                              const std::vector<QuickOpenItem> &items, bool updatesAvailable);
    static std::optional<QuickOpenItem> item(const Reference &reference,
                                             const std::map<QString, const QuickOpenItem *> &lookup,
                                             bool updatesAvailable);

    static QByteArray encoded(const std::vector<Reference> &references);
    // A list with any element that does not read reads as empty; the next choice rewrites it.
    static std::vector<Reference> decoded(const QByteArray &data);

private:
    UserDefaults &m_defaults;
};

// The open palette's query and its recent references.
class QuickOpenSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    const std::vector<QuickOpenRecents::Reference> &recentReferences() const { return m_recent; }
    void setRecentReferences(std::vector<QuickOpenRecents::Reference> references);

    // The recents wait for the desktop's calendar events before they list anything.
    bool awaitsLocalCalendar(bool calendarLoaded, const QuickOpenTypeFilter &typeFilter) const;

Q_SIGNALS:
    void queryChanged();
    void recentReferencesChanged();

private:
    QString m_query;
    std::vector<QuickOpenRecents::Reference> m_recent;
};

} // namespace ostrel
