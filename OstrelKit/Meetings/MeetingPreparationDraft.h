#pragma once

// The editing state of one meeting's preparation notes: the body shown in the editor, whether it
// has been read, and whether reading or saving failed. Every edit is written at once; a read never
// replaces an edit made while it ran, and a draft whose account is no longer signed in neither
// reads nor writes. Main thread.

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

class MeetingPreparationDraft : public QObject {
    Q_OBJECT
public:
    using Account = std::function<std::optional<QString>()>;
    using Read = std::function<QCoro::Task<QString>()>;
    using Write = std::function<void(const QString &body)>;

    MeetingPreparationDraft(QString occurrenceID, Account account, Read read, Write write, QString body, bool isExpanded);

    const QString &occurrenceID() const { return m_occurrenceID; }
    const std::optional<QString> &owner() const { return m_owner; }

    bool loaded() const { return m_loaded; }
    std::int64_t revision() const { return m_revision; }
    bool invalidated() const { return m_invalidated; }
    const QString &body() const { return m_body; }
    bool isExpanded() const { return m_isExpanded; }
    bool isLoading() const { return m_isLoading; }
    bool loadFailed() const { return m_loadFailed; }
    bool saveFailed() const { return m_saveFailed; }
    bool autofocus() const { return m_autofocus; }

    void setExpanded(bool expanded) { set(m_isExpanded, expanded); }
    void setAutofocus(bool autofocus) { set(m_autofocus, autofocus); }
    void invalidate() { set(m_invalidated, true); }

    bool isCurrent() const;
    QCoro::Task<void> load();
    void update(const QString &body);
    QCoro::Task<void> reloadIfEmpty();

signals:
    // Any of the observed values changed.
    void changed();

private:
    template<typename T>
    void set(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }

    const QString m_occurrenceID;
    const Account m_account;
    const std::optional<QString> m_owner;
    const Read m_read;
    const Write m_write;
    bool m_loaded = false;
    std::int64_t m_revision = 0;
    bool m_invalidated = false;
    QString m_body;
    bool m_isExpanded = false;
    bool m_isLoading = false;
    bool m_loadFailed = false;
    bool m_saveFailed = false;
    bool m_autofocus = false;
};

} // namespace ostrel
