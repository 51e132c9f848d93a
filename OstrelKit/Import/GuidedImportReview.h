#pragma once

// What the review of an import lists: the planned candidates searched, tasks under their parent
// tasks (the parents of a hit kept as context), split into what is still to import and what
// earlier imports brought in, with the warnings many rows share shown once. Pure functions.

#include "OstrelKit/Import/ImportCandidate.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace ostrel {

struct GuidedImportReviewEntry {
    std::size_t index = 0;  // into the candidate list the projection was made from
    int depth = 0;          // capped at 4
    std::optional<QString> parentTitle;
    bool isContext = false; // listed only for a matching task below it
    friend bool operator==(const GuidedImportReviewEntry &, const GuidedImportReviewEntry &) = default;
};

struct GuidedImportReviewProjection {
    std::vector<GuidedImportReviewEntry> rows;
    std::vector<char> matching; // per candidate: found by the query (all of them without one)

    // What a candidate is found by (title, list, file, folder, category, tags), folded as search
    // folds it; made once per list, searched on every keystroke.
    static QString searchText(const ImportCandidate &candidate);
    // `searchTexts` as searchText() gives them, one per candidate; the query as typed.
    static GuidedImportReviewProjection make(const std::vector<const ImportCandidate *> &candidates,
                                             const std::vector<QString> &searchTexts, const QString &query);
};

struct GuidedImportReviewSections {
    std::vector<GuidedImportReviewEntry> available;
    std::vector<GuidedImportReviewEntry> imported;
    QStringList sharedWarnings; // sorted

    // `existing`: per candidate, imported before. The shared warnings are counted over all the
    // candidates (so they stay put while searching); they are handed in, made once per list.
    static GuidedImportReviewSections make(const GuidedImportReviewProjection &projection, const std::vector<char> &existing,
                                           QStringList sharedWarnings);
    // The warnings of more than one candidate not imported before (and the attachment and
    // formatting notes whenever they occur), sorted.
    static QStringList sharedWarningsOf(const std::vector<const ImportCandidate *> &candidates, const std::vector<char> &existing);
    // A warning as the review shows it (the Notes attachment warning in its general words).
    static QString shownWarning(const QString &warning);
};

// What the review shows of its focused candidate: its text as plain prose (at most 20,000
// characters read, without a first line that repeats the title), when it is due and when the
// source made it. Unreadable dates give no line.
struct GuidedImportFocusSummary {
    QString previewText;
    std::optional<QString> dueSummary;        // "Due …"
    std::optional<QString> sourceDateSummary; // "Created …"

    static GuidedImportFocusSummary make(const ImportItem &item);
    static QString previewTextOf(const ImportItem &item);
    // The internet date-time form: date, time and zone, no fractional seconds.
    static std::optional<QDateTime> readInternetDate(const QString &text);
};

// What the preview of one review entry reads, top to bottom; the dates and the text are the
// focused candidate's summary.
struct GuidedImportNotePreview {
    QString title;
    std::optional<QString> created;   // "Created …", without time
    std::optional<QString> subtaskOf; // "Subtask of …"
    std::optional<QString> taskLine;  // state, due date, priority
    std::optional<QString> notice;    // in place of the text: title only, or nothing to show
    QString text;                     // the plain text, when there is one

    static GuidedImportNotePreview make(const ImportCandidate &candidate, const std::optional<QString> &parentTitle,
                                        const GuidedImportFocusSummary &focus);
};

// What one row of the review shows and says, colours aside. A row imported before or blocked is
// static: no checkbox, nothing to click but its preview.
struct GuidedImportReviewRow {
    bool interactive = false;
    bool enabled = false;  // the checkbox can be changed now
    bool included = false;
    double indent = 0;     // 22 points a level
    std::optional<QString> checkboxSymbol;
    std::optional<QString> kindSymbol; // none for notes
    QString title;
    QString context;       // kind, parent, context flag and place, joined with " · "
    bool titleOnly = false;
    bool cannotImport = false;
    QStringList warnings;  // those the row says itself
    QString includeText;   // the checkbox's name
    QString accessibleLabel;
    QString previewHelp;

    // `available`: the checkbox may change; `existing`: imported before; `hiddenWarnings`: said elsewhere.
    static GuidedImportReviewRow make(const GuidedImportReviewEntry &entry, const ImportCandidate &candidate, bool included,
                                      bool available, bool existing, const QSet<QString> &hiddenWarnings);
    static QString contextText(const GuidedImportReviewEntry &entry, const ImportCandidate &candidate);
};

} // namespace ostrel
