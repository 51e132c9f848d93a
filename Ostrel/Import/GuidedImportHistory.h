#pragma once

// One past import, or one day of them, opened from the history: what the read cache knows shows
// at once, then each import is asked of the service in turn and merged into one receipt. A newer
// load, a reset or an account change makes an older load drop what it reads. Main thread only.

#include "OstrelKit/Import/ImportReceipt.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <functional>
#include <optional>

namespace ostrel {

class ReadCache;

class GuidedImportHistory : public QObject {
    Q_OBJECT
public:
    using Scope = std::function<std::optional<QString>()>;
    using Read = std::function<QCoro::Task<ImportReceipt>(QString id)>;

    GuidedImportHistory(Scope scope, ReadCache *cache, Read read, QObject *parent = nullptr);

    const QSet<QString> &collapsedGroups() const { return m_collapsedGroups; }
    void setCollapsedGroups(QSet<QString> groups);
    const std::optional<ImportReceipt> &receipt() const { return m_receipt; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &account() const { return m_account; }
    const std::optional<QString> &batchID() const { return m_batchID; }
    const QSet<QString> &unavailable() const { return m_unavailable; }

    // Opens the imports `ids` as one receipt carrying `id`.
    QCoro::Task<> load(QStringList ids, QString id);
    void reset();

signals:
    void changed();

private:
    void finishLoading(const QUuid &token);
    std::optional<ImportReceipt> mergedOf(const std::map<QString, ImportReceipt> &byID, const QString &id) const;

    QSet<QString> m_collapsedGroups;
    std::optional<ImportReceipt> m_receipt;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_account;
    std::optional<QString> m_batchID;
    QUuid m_generation = QUuid::createUuid();
    QSet<QString> m_unavailable;
    Scope m_scope;
    ReadCache *m_cache;
    Read m_read;
};

} // namespace ostrel
