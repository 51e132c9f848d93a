#pragma once

// The import model's connected sources (Notion, Todoist), read by the service: whether the
// service offers a connection for each, the connection made through the browser that lists the
// account's containers, the reading of the chosen ones, and a connection that expired and must be
// made again. Part of the model, which owns it; main thread only.

#include "OstrelKit/Import/GuidedImportPlan.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstdint>
#include <exception>
#include <map>

namespace ostrel {

class ImportViewModel;

class ImportConnectedSource {
public:
    explicit ImportConnectedSource(ImportViewModel &model) : m_model(model) {}

    // Whether the service offers a connection for the source; none recorded means export only.
    bool availability(GuidedImportSource source) const;
    // The same answer for every source, by raw name, as the source picker's captions take it.
    QHash<QString, bool> connectionAvailability() const;
    QCoro::Task<> loadSourceAvailability();
    // Connects through the service and the browser, then lists the account's containers (the
    // scope step); readConnected() then reads the chosen ones.
    void connectSource(GuidedImportSource source);
    QCoro::Task<> readConnected();
    // The last read found its connection expired: connect again first.
    bool connectionRecoveryRequired() const { return m_recoveryRequired; }
    void setRecoveryRequired(bool required) { m_recoveryRequired = required; }
    // Another account: no answer or expired connection of the last one stays.
    void reset();

private:
    QCoro::Task<> runConnection(GuidedImportSource source);
    // The text for a failed read (an expired connection asks for recovery).
    QString connectedFailureMessage(const std::exception_ptr &error);

    ImportViewModel &m_model;
    std::map<QString, bool> m_availability;
    // The latest ask for m_availability; an account reset counts as a newer one.
    std::uint64_t m_availabilityRequest = 0;
    bool m_recoveryRequired = false;
};

} // namespace ostrel
