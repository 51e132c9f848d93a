#pragma once

// What a person reads of finished imports: the summary sentence and headline of a receipt, the
// receipts of an import's parts merged into one, the history grouped into days per source, and
// the report that groups a receipt's entries by where they went. Pure functions; main thread.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Import/GuidedImportSource.h"
#include "OstrelKit/Import/ImportReceipt.h"

#include <QtCore/QSet>

namespace ostrel {

class GregorianCalendar;

namespace ImportReceiptReport {

// An internet date-time with or without fractional seconds; none for anything else.
std::optional<Date> creationDate(const ImportReceipt &receipt);
bool newestFirst(const ImportReceipt &a, const ImportReceipt &b);
// The entries of one state as "3 notes and 2 tasks and 1 item" ("" for none).
QString countPhrase(const QString &state, const ImportReceipt &receipt);
QString summary(const ImportReceipt &receipt);
QString headline(const ImportReceipt &receipt);
bool isAllDuplicates(const ImportReceipt &receipt);
std::int64_t handledCount(const std::optional<QString> &kind, const std::vector<ImportReceipt> &receipts);
// One receipt of several parts: newest part's label, state and time, one entry per kind and id
// (a duplicate gives way to a later other outcome), no counts. None for no receipts.
std::optional<ImportReceipt> merged(const std::vector<ImportReceipt> &receipts, const QString &id);

// The source the receipt's entries name ("import_app"), else the first source whose title its
// label holds.
std::optional<GuidedImportSource> receiptSource(const ImportReceipt &receipt);

struct HistoryDay {
    QString id;
    GuidedImportSource source = GuidedImportSource::files;
    std::optional<Date> date;
    std::vector<ImportReceipt> receipts; // newest first, never empty
};
std::vector<HistoryDay> days(const std::vector<ImportReceipt> &receipts, const GregorianCalendar &calendar);
QString dayTitle(const HistoryDay &day);
QString daySummary(const std::vector<ImportReceipt> &receipts);

struct ReportGroup {
    QString id;
    QString title;
    QString kind;
    std::optional<QString> category;
    std::vector<ImportReceipt::Entry> entries;
    // Some entry is still there, and (for tasks) they all sit in at most one list.
    bool canOpen() const;
};
std::vector<ReportGroup> groups(const ImportReceipt &receipt);

struct Destination {
    QString id;
    QString title;
    QString kind;
    std::optional<QString> category;
    QSet<QString> entryIDs;
    static Destination of(const ReportGroup &group);
    friend bool operator==(const Destination &, const Destination &) = default;
};
std::vector<Destination> destinations(const ImportReceipt &receipt);

// One item of a report: its title now (else at import, else "Untitled"), what became of it
// ("Import undone", "Already in Ostrel", ...; none when it is simply there), and whether it can
// be opened (still there and not undone).
QString entryTitle(const ImportReceipt::Entry &entry);
std::optional<QString> entryStatus(const ImportReceipt::Entry &entry);
bool entryOpenable(const ImportReceipt::Entry &entry);

} // namespace ImportReceiptReport
} // namespace ostrel
