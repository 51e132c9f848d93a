#pragma once

// The import page's history of one account: the read cache's receipts until the service's list
// arrives, then that list with what was cached since; which days are open with their reports,
// and which import the page points at. Main thread only.

#include "OstrelKit/Import/ImportReceipt.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ostrel {

class GuidedImportHistory;
class ReadCache;

class ImportHistoryBrowser : public QObject {
    Q_OBJECT
public:
    using Scope = std::function<std::optional<QString>()>;
    using Read = std::function<QCoro::Task<ImportReceipt>(QString id)>;
    // The finished import on screen, listed when it is the selected one even if it brought nothing.
    using Completion = std::function<std::optional<ImportReceipt>()>;

    ImportHistoryBrowser(Scope scope, ReadCache *cache, Read readImport, Completion completion, QObject *parent = nullptr);

    // Latest first; an import that brought nothing over is left out unless it is the selected one.
    std::vector<ImportReceipt> receipts() const;
    // The service answered with its list (already cached): it replaces the cached one.
    void takeServiceList(std::vector<ImportReceipt> batches);
    // That list as it came, imports that brought nothing included; empty before it answered.
    const std::vector<ImportReceipt> &serviceReceipts() const;
    bool hasReceipt(const QString &importID) const;
    // Asks the service for one import and keeps it with the history (the read cache).
    QCoro::Task<> fetchReceipt(QString importID);

    const QSet<QString> &expandedDays() const { return m_expandedDays; }
    // The report of an open day; none for a closed one.
    GuidedImportHistory *details(const QString &dayID) const;
    // The receipt is the loaded report of an open day.
    bool showsReceipt(const QString &receiptID) const;
    // Opens a closed day (loading its report) or closes an open one.
    void toggleDay(const QString &dayID, const QStringList &receiptIDs);
    void loadDay(const QString &dayID, const QStringList &receiptIDs);
    // Opens (and loads) the day that holds the import; its id, none when no day holds it.
    std::optional<QString> openDay(const QString &importID);

    // The import the history points at (a destination of it was not available).
    const std::optional<QString> &selectedID() const { return m_selectedID; }
    void setSelectedID(std::optional<QString> id);
    // Another window asks the page to show one import of the history.
    const std::optional<QString> &requestedBatchID() const { return m_requestedBatchID; }
    void setRequestedBatchID(std::optional<QString> id);

    // Another account signed in: nothing of the last one's history stays.
    void reset();

signals:
    void changed();

private:
    Scope m_scope;
    ReadCache *m_cache;
    Read m_read;
    Completion m_completion;
    QSet<QString> m_expandedDays;
    std::optional<QString> m_requestedBatchID;
    std::optional<QString> m_selectedID;
    std::map<QString, GuidedImportHistory *> m_details;
    // The service's import list, once it answered for this account.
    std::optional<std::vector<ImportReceipt>> m_serviceReceipts;
    // The cached receipts when it answered: those cached later show beside its list.
    QSet<QString> m_cachedAtAnswer;
};

} // namespace ostrel
