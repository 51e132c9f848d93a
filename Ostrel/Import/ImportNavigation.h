#pragma once

// The import page cannot show notes or tasks itself: it asks the main window, which owns the
// sections, to open where an import went or one imported item ("ostrelOpenImportedItem").

#include "OstrelKit/Import/ImportActivityStore.h"
#include "OstrelKit/Import/ImportReceipt.h"
#include "OstrelKit/Import/ImportReceiptReport.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

class ReadCache;

namespace ImportNavigation {
void postDestination(const QString &scope, const ImportActivityStore::Destination &destination);
// Only an item that is still there is asked for.
void postItem(const QString &scope, const ImportReceipt::Entry &entry);
} // namespace ImportNavigation

// Opens one destination of a finished import: works out what it means now (the one list that
// holds the tasks, the live category of that name), asking the service when what is known here is
// not enough, and asks the window to open it, unless the user moved on meanwhile (another
// account, a newer opening, the import no longer on screen). Main thread only.
class ImportDestinationOpener : public QObject {
    Q_OBJECT
public:
    struct Ports {
        std::function<std::optional<QString>()> scope;
        std::shared_ptr<ImportActivityReading> reader;
        ReadCache *cache = nullptr;
        // Whether the receipt of that id is still shown (the completed import or an open day).
        std::function<bool(const QString &receiptID)> onScreen;
        std::function<void(const QString &scope, const ImportActivityStore::Destination &destination)> open;
        // The destination is gone: say so and point at the import's history.
        std::function<void(const QString &receiptID)> unavailable;
    };
    explicit ImportDestinationOpener(Ports ports, QObject *parent = nullptr);

    QCoro::Task<> open(ImportReceiptReport::Destination destination, ImportReceipt receipt);
    // Silences every opening still waiting (the page went away or the account changed).
    void renew() { m_request = QUuid::createUuid(); }

private:
    Ports m_ports;
    QUuid m_request;
};

} // namespace ostrel
