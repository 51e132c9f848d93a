#pragma once

// Reads a CSV file of notes and tasks into import candidates: the app's own template layout
// ("ostrel-csv") or a Todoist export ("todoist-csv"). Structural faults refuse the file; row
// faults become warnings on the row's candidate.

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Import/ImportCandidate.h"

#include <QtCore/QTimeZone>

#include <optional>
#include <stdexcept>
#include <vector>

namespace ostrel::ImportCSV {

// The one refusal of the import readers; the message is shown to the user as it stands.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString &message);
    QString message;
};

// The most rows (after the header) one CSV file, and the most candidates one selection, may give.
inline constexpr std::size_t maximumRows = 50'000;
inline constexpr std::size_t maximumCandidates = 50'000;

// Throws Failure past maximumRows records after the header, and CancelledError once `cancel` is.
std::vector<QStringList> records(const QString &text, const CancellationToken &cancel = {});
std::vector<ImportCandidate> candidates(const QString &text, const QString &file, const QTimeZone &timeZone,
                                        const CancellationToken &cancel = {});
// An internet date-time in UTC ("2026-12-01T22:59:00Z"), or none when the text is not one of the
// two accepted forms. A bare day means 23:59 of that day in the zone.
std::optional<QString> normalizedDate(const QString &text, const QTimeZone &timeZone);

} // namespace ostrel::ImportCSV
